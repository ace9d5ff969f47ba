// The command table of the help file and of the manual page: made from the
// command list (its names and purposes) and the default bindings, and kept
// in the shipped files between markers. The test fails when a shipped
// table differs from the one made now; `make command-table` writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "support/harness.h"

namespace {

const std::string HELP_FILE = ORMLE_SOURCE_DIR "/docs/ormle.hlp";
const std::string MAN_PAGE = ORMLE_SOURCE_DIR "/docs/ormle.1";

// The help file's table sits under this heading and its rule, up to the
// next rule; the manual page's between two comment lines.
const std::string HELP_HEADING = " EVERY COMMAND: ITS NAME, ITS DEFAULT KEYS AND WHAT IT DOES";
const std::string HELP_RULE(69, '-');
const std::string MAN_BEGIN = ".\\\" command table begins (made from the command list)";
const std::string MAN_END = ".\\\" command table ends";

struct Row {
    std::string name, purpose;
    std::vector<std::string> keys;
};

// Every command in name order with the keys bound to it by default, in
// the order of the binding table.
std::vector<Row> command_rows() {
    TestEditor t;
    std::vector<Row> rows;
    for (int i = 0; i < NCOMMANDS; ++i) {
        Row r{command_table[i].name, command_purposes[i], {}};
        for (int b = 0; b < binding_count(); ++b) {
            const KeyBinding& kb = ed->bind.table[b];
            if (kb.kind != 1 || kb.fn != command_table[i].fn) continue;
            char text[KEYTEXT_LEN];
            std::string key = key_to_text(kb.key_code, text);
            // a space is hard to see at the end of a key's text
            if (!key.empty() && key.back() == ' ') key.replace(key.size() - 1, 1, "space");
            r.keys.push_back(key);
        }
        rows.push_back(r);
    }
    return rows;
}

std::string help_table(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& r : rows) {
        std::string line = "  " + r.name;
        if (!r.keys.empty()) {
            line.resize(30, ' ');
            for (size_t k = 0; k < r.keys.size(); ++k) line += (k ? "  " : "") + r.keys[k];
        }
        out += line + "\n      " + r.purpose + "\n";
    }
    return out;
}

// Text as the manual page's roff reads it.
std::string roff(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

std::string man_table(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& r : rows) {
        out += ".TP\n.B " + roff(r.name) + "\n";
        if (!r.keys.empty()) {
            out += "(";
            for (size_t k = 0; k < r.keys.size(); ++k) out += (k ? ", " : "") + std::string("\\fB") + roff(r.keys[k]) + "\\fP";
            out += ") ";
        }
        out += roff(r.purpose) + ".\n";
    }
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Where the table of text lies: [begin, end) after the begin marker's
// line(s), before the end marker's line; npos when a marker is missing.
struct Span {
    size_t begin = std::string::npos, end = std::string::npos;
};

Span find_span(const std::string& text, const std::string& begin_marker, const std::string& end_marker) {
    Span s;
    size_t b = text.find("\n" + begin_marker + "\n");
    if (b == std::string::npos) return s;
    b += begin_marker.size() + 2;
    size_t e = text.find("\n" + end_marker + "\n", b - 1);
    if (e == std::string::npos) return s;
    s.begin = b;
    s.end = e + 1;
    return s;
}

Span help_span(const std::string& text) {
    // the heading, then its rule; the table runs to the next rule
    return find_span(text, HELP_HEADING + "\n" + HELP_RULE, HELP_RULE);
}

// Compares the shipped table with the one made now; with
// ORMLE_WRITE_COMMAND_TABLE set, writes the one made now instead.
void check_table(const std::string& path, Span (*span_of)(const std::string&), const std::string& made) {
    std::string text = read_file(path);
    Span s = span_of(text);
    ASSERT_NE(s.begin, std::string::npos) << path << ": the command table's markers are missing";
    if (std::getenv("ORMLE_WRITE_COMMAND_TABLE")) {
        text.replace(s.begin, s.end - s.begin, made);
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text.substr(s.begin, s.end - s.begin), made)
        << path << " holds another command table than the command list makes: run `make command-table`";
}

Span man_span(const std::string& text) { return find_span(text, MAN_BEGIN, MAN_END); }

}  // namespace

TEST(CommandTable, EveryCommandHasAPurposeAndTheDefaultKeysAreFound) {
    std::vector<Row> rows = command_rows();
    ASSERT_EQ(rows.size(), (size_t)NCOMMANDS);
    for (const Row& r : rows) {
        EXPECT_FALSE(r.purpose.empty()) << r.name;
        EXPECT_NE(r.purpose.back(), '.') << r.name << ": no final stop";
        EXPECT_LE(r.purpose.size(), 70u) << r.name << ": one line of the help file";
    }
    auto keys_of = [&](const std::string& name) {
        for (const Row& r : rows)
            if (r.name == name) return r.keys;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(keys_of("find-file"), std::vector<std::string>{"^X^F"});
    EXPECT_EQ(keys_of("nop"), std::vector<std::string>{});
}

TEST(CommandTable, TheHelpFileAndTheManualPageHoldTheTableMadeNow) {
    std::vector<Row> rows = command_rows();
    check_table(HELP_FILE, help_span, help_table(rows));
    check_table(MAN_PAGE, man_span, man_table(rows));
}
