// The line ends a file is read with, as a reference for the reader's tests:
// CR LF when every line end is CR LF, CR when every line end is a CR alone,
// else LF (a CR is then text); a file without a CR or LF reads by LF.
#pragma once

#include <string>
#include <vector>

#include "core/state/files_state.h"

inline int expected_line_end(const std::string& b) {
    bool cr = false, lf = false, lone = false;
    for (size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\n') {
            lf = true;
            if (i == 0 || b[i - 1] != '\r') lone = true;
        } else if (b[i] == '\r') {
            cr = true;
            if (i + 1 == b.size() || b[i + 1] != '\n') lone = true;
        }
    }
    if (!cr) return LINE_END_LF;
    if (!lf) return LINE_END_CR;
    return lone ? LINE_END_LF : LINE_END_CRLF;
}

// The lines of b by its line ends (a last line without one included).
inline std::vector<std::string> expected_lines(const std::string& b, int kind) {
    const std::string end = kind == LINE_END_CRLF ? "\r\n" : kind == LINE_END_CR ? "\r" : "\n";
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t k; (k = b.find(end, at)) != std::string::npos; at = k + end.size())
        lines.push_back(b.substr(at, k - at));
    if (at < b.size()) lines.push_back(b.substr(at));
    return lines;
}
