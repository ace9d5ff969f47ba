// The mouse and the clipboard on the real binary, under tmux's entry and
// xterm's: SGR reports typed into the pseudo-terminal, the modes the editor
// sets and resets, and the OSC 52 text it sends, decoded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/pty.h"

namespace {

const std::string MOUSE_ON = "\033[?1000h\033[?1002h\033[?1006h";
const std::string MOUSE_OFF = "\033[?1006l\033[?1002l\033[?1000l";

// An SGR report of button b at a 0-based cell; a release when up.
std::string report(int b, int col, int row, bool up = false) {
    return "\033[<" + std::to_string(b) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
           (up ? "m" : "M");
}
std::string click(int col, int row) { return report(0, col, row) + report(0, col, row, true); }

// The text of the last OSC 52 in out, decoded; "?" when there is none.
std::string last_clipboard(const std::string& out) {
    size_t at = out.rfind("\033]52;c;");
    if (at == std::string::npos) return "?";
    size_t end = out.find('\a', at);
    if (end == std::string::npos) return "?";
    std::string b64 = out.substr(at + 7, end - at - 7), text;
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned v = 0;
    int bits = 0;
    for (char c : b64) {
        if (c == '=') break;
        size_t d = digits.find(c);
        if (d == std::string::npos) return "?";
        v = (v << 6) | (unsigned)d;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            text += (char)((v >> bits) & 0xFF);
        }
    }
    return text;
}

}  // namespace

TEST(PtyMouse, ClicksDragsModesAndTheClipboard) {
    for (const char* term : {"tmux-256color", "xterm-256color"}) {
        PtySession probe(pty_options(ORMLE_BINARY, term));
        ASSERT_TRUE(probe.started());
        std::ofstream(probe.dir() + "/m.txt") << "hello world\nsecond\na\u6f22b\nlast\n";
        PtyOptions o = pty_options(ORMLE_BINARY, term);
        o.dir = probe.dir();
        o.args = {"m.txt"};
        o.utf8 = true;
        PtySession s(o);
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_row(22, "m.txt")) << term << "\n" << s.screen();
        ASSERT_TRUE(s.wait_for_output(MOUSE_ON)) << term;

        // a click, one past a line's end, one on a wide character's right half
        s.send(click(3, 0) + "X");
        EXPECT_TRUE(s.wait_for_row(0, "helXlo world")) << term << "\n" << s.screen();
        s.send(click(40, 1) + "Y");
        EXPECT_TRUE(s.wait_for_row(1, "secondY")) << term << "\n" << s.screen();
        s.send(click(2, 2) + "Z");
        EXPECT_TRUE(s.wait_for_row(2, "aZ\u6f22b")) << term << "\n" << s.screen();
        // a double click selects the word; ^W kills it
        s.send(click(9, 0) + click(9, 0) + "\x17");
        EXPECT_TRUE(s.wait_for_row(0, "helXlo")) << term << "\n" << s.screen();
        EXPECT_EQ(s.raw_output().find("\033]52;"), std::string::npos) << "the clipboard is off";

        // a drag: the region highlighted while it goes on
        s.send(report(0, 0, 3) + report(32, 3, 3));
        for (int i = 0; i < 100 && !s.reverse_at(3, 1); ++i) s.pump(20);
        EXPECT_TRUE(s.reverse_at(3, 0)) << term;
        EXPECT_TRUE(s.reverse_at(3, 2)) << term;
        EXPECT_FALSE(s.reverse_at(3, 3)) << term;
        s.send(report(0, 3, 3, true));

        // with the clipboard on, the copied region goes there
        s.send("\033\x18set $clipflag TRUE\r");
        s.send("\033w");
        EXPECT_TRUE(s.wait_for_output("\033]52;c;")) << term;
        for (int i = 0; i < 50 && last_clipboard(s.raw_output()) == "?"; ++i) s.pump(20);
        EXPECT_EQ(last_clipboard(s.raw_output()), "las") << term;
        s.send("\x01\x0b\x0b");   // ^A ^K ^K: the grown kill each time
        for (int i = 0; i < 50 && last_clipboard(s.raw_output()) != "last\n"; ++i) s.pump(20);
        EXPECT_EQ(last_clipboard(s.raw_output()), "last\n") << term;

        // $msflag off at once, on again
        size_t before = s.raw_output().size();
        s.send("\033\x18set $msflag FALSE\r");
        EXPECT_TRUE(s.wait_for_output(MOUSE_OFF)) << term;
        EXPECT_NE(s.raw_output().find(MOUSE_OFF, before), std::string::npos) << term;
        s.send("\033\x18set $msflag TRUE\r");
        for (int i = 0; i < 100 && s.raw_output().find(MOUSE_ON, before) == std::string::npos; ++i) s.pump(20);
        EXPECT_NE(s.raw_output().find(MOUSE_ON, before), std::string::npos) << term;

        // off around a shell command, on again after it
        before = s.raw_output().size();
        s.send("\x18!true\r");
        for (int i = 0; i < 100; ++i) {
            size_t off = s.raw_output().find(MOUSE_OFF, before);
            if (off != std::string::npos && s.raw_output().find(MOUSE_ON, off) != std::string::npos) break;
            s.pump(20);
        }
        size_t off = s.raw_output().find(MOUSE_OFF, before);
        ASSERT_NE(off, std::string::npos) << term;
        EXPECT_NE(s.raw_output().find(MOUSE_ON, off), std::string::npos) << term;
        ASSERT_TRUE(s.wait_for_row(23, "[End]")) << term << "\n" << s.screen();
        s.send("q");
        ASSERT_TRUE(s.wait_for_row(22, "m.txt")) << term << "\n" << s.screen();

        // a stray click is no answer to the question on leaving
        s.send("\x18\x03");
        ASSERT_TRUE(s.wait_for_text("Leave anyway")) << term << "\n" << s.screen();
        s.send(click(1, 1));
        s.pump(100);
        EXPECT_TRUE(s.wait_for_text("Leave anyway")) << term;
        s.send("y");
        int status = -1;
        ASSERT_TRUE(s.wait_exit(&status)) << term << "\n" << s.screen();
        const std::string& out = s.raw_output();
        EXPECT_GT(out.rfind(MOUSE_OFF), out.rfind(MOUSE_ON)) << term << ": off on the way out";
    }
}
