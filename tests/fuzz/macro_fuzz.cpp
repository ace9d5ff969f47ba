// libFuzzer target for the macro language: the token splitter, token
// evaluation, command lines and whole procedures, on a fresh editor per
// input. Every input runs under a line budget and in restricted mode, in a
// scratch directory, so that nothing can loop for ever or touch real files.
//
// The first byte chooses what the rest of the input is fed to.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/editor.h"
#include "fuzz/fuzz_support.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "macro/cmdline.h"
#include "macro/evaluate.h"
#include "macro/procs.h"
#include "macro/tokens.h"
#include "terminal/script_terminal.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

void fuzz_split(const std::string& text, int size) {
    std::vector<char> dest((size_t)size + 1);
    const char* p = text.c_str();
    const char* end = p + std::strlen(p);
    for (int guard = 0; *p && guard < 100000; ++guard) {
        const char* next = split_token(p, dest.data(), size);
        if (size > 0 && std::strlen(dest.data()) >= (size_t)size) abort();
        if (next < p || next > end) abort();
        if (next == p) break;
        p = next;
    }
}

void fuzz_eval(const std::string& text) {
    char token[NSTRING];
    size_t cut = text.find(' ');
    std::string head = text.substr(0, cut);
    std::string rest = cut == std::string::npos ? "" : text.substr(cut + 1);
    std::memset(token, 0, sizeof token);
    std::memcpy(token, head.c_str(), head.size() < NSTRING - 1 ? head.size() : NSTRING - 1);
    ed->macro.executing_line = true;
    ed->macro.line_cursor = rest.c_str();
    const char* v = eval_token(token);
    if (v) (void)std::strlen(v);
    ed->macro.executing_line = false;
    ed->macro.line_cursor = nullptr;
}

void fuzz_lines(const std::string& text) {
    for (const std::string& l : lines_of(text)) {
        if (ed->loop.quit_requested) break;
        run_command_line(l.c_str());
    }
}

void fuzz_procedure(const std::string& text) {
    // the text is both a procedure "f" (so that it can call itself) and a
    // second one run by name after it
    Buffer* bp = buffer_find("[f]", true, B_INVISIBLE);
    if (!bp) return;
    for (const std::string& l : lines_of(text)) line_append(bp, l.c_str());
    run_procedure_buffer(bp);
    if (!ed->loop.quit_requested) run_command_line("f a b c");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    fuzz_prepare_process();
    FuzzEditor fe;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // a NUL ends a line of text as the editor sees it
    for (char& c : text)
        if (!c) c = '\n';
    switch (data[0] % 4) {
    case 0: fuzz_split(text, (data[0] >> 2) % 40); break;
    case 1: fuzz_eval(text); break;
    case 2: fuzz_lines(text); break;
    default: fuzz_procedure(text); break;
    }
    return 0;
}
