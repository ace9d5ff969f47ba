// Colouring on the real terminal: a C file's cells carry their classes'
// colours, a comment over many lines is followed by paging and by edits,
// a terminal without colours shows the file as it always did, and a
// language written in a start-up file colours its files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/pty.h"
#include "support/tempdir.h"

namespace {

// The colour of each cell of a row, one letter a class as the shipped
// colours give them: c comment, s string, k keyword, t type, n number,
// p preprocessor, f function, '.' the terminal's own; ' ' a blank, '?'
// any other colour.
std::string classes(PtySession& s, int r, int n) {
    std::string out;
    for (int c = 0; c < n; ++c) {
        uint32_t ch = s.char_at(r, c);
        if (ch == 0 || ch == ' ') {
            out += ' ';
            continue;
        }
        switch (s.fg_at(r, c)) {
        case -1: out += '.'; break;
        case 6: out += 'c'; break;
        case 2: out += 's'; break;
        case 3: out += 'k'; break;
        case 10: out += 't'; break;
        case 5: out += 'n'; break;
        case 13: out += 'p'; break;
        case 12: out += 'f'; break;
        default: out += '?'; break;
        }
    }
    return out;
}

// Waits until row r's first n cells read want; true when they do.
bool wait_for_classes(PtySession& s, int r, const std::string& want, int timeout_ms = 5000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (classes(s, r, (int)want.size()) == want) return true;
        s.pump(20);
    }
    return classes(s, r, (int)want.size()) == want;
}

const char* const c_text =
    "int main(void) { return 42; } /* done */\n"
    "#include <stdio.h>\n"
    "char *s = \"a\\\"b\"; // end\n";

// A comment opened on line 2 and closed 60 lines on, with C before and
// after it.
std::string long_comment() {
    std::string text = "int a;\n/* open\n";
    for (int i = 0; i < 60; ++i) text += "int x" + std::to_string(i) + ";\n";
    text += "*/ int b;\n";
    for (int i = 0; i < 60; ++i) text += "int y" + std::to_string(i) + ";\n";
    return text;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Reads the program's output until it has been quiet for a moment.
void settle(PtySession& s) {
    for (int i = 0; i < 100; ++i) {
        size_t had = s.raw_output().size();
        s.pump(50);
        if (s.raw_output().size() == had) return;
    }
}

PtyOptions in_dir(const TempDir& d, const std::string& term, const std::string& file) {
    PtyOptions o = pty_options(ORMLE_BINARY, term, 24, 80);
    o.dir = d.path();
    o.args = {file};
    return o;
}

TEST(PtySyntax, CellsOfACFileCarryTheirClassesColours) {
    TempDir d("ormle-syntax-");
    ASSERT_TRUE(d.ok());
    d.put("t.c", c_text);
    PtySession s(in_dir(d, "xterm-256color", "t.c"));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(0, "int main(void) { return 42; } /* done */")) << s.screen();
    EXPECT_TRUE(wait_for_classes(s, 0, "ttt ffff.tttt. . kkkkkk nn. . cc cccc cc")) << classes(s, 0, 40);
    EXPECT_EQ(classes(s, 1, 18), "pppppppp ppppppppp");
    EXPECT_EQ(classes(s, 2, 24), "tttt .. . ssssss. cc ccc");
    EXPECT_NE(s.row(22).find("[C]"), std::string::npos) << s.row(22);
    // the empty rows below the text and the mode line keep the terminal's
    // own colours
    EXPECT_EQ(s.fg_at(5, 0), -1);
    EXPECT_EQ(s.fg_at(22, 0), -1);
    EXPECT_TRUE(s.reverse_at(22, 0));

    // a word typed becomes a keyword as it is completed
    s.send("\x1b>whil");
    ASSERT_TRUE(s.wait_for_row(3, "whil")) << s.screen();
    EXPECT_TRUE(wait_for_classes(s, 3, "....")) << classes(s, 3, 4);
    s.send("e");
    EXPECT_TRUE(wait_for_classes(s, 3, "kkkkk")) << classes(s, 3, 5);
}

TEST(PtySyntax, AMultiLineCommentIsFollowedByPagingAndByEdits) {
    TempDir d("ormle-syntax-");
    ASSERT_TRUE(d.ok());
    d.put("long.c", long_comment());
    PtySession s(in_dir(d, "xterm-256color", "long.c"));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(0, "int a;")) << s.screen();
    EXPECT_TRUE(wait_for_classes(s, 0, "ttt .."));
    EXPECT_EQ(classes(s, 5, 7), "ccc ccc") << "inside the comment";

    // pages further the comment goes on to its end; past it, C again
    int end_row = -1;
    for (int page = 0; page < 5 && end_row < 0; ++page) {
        std::string top = s.row(0);
        s.send("\x16");   // ^V
        for (int i = 0; i < 250 && s.row(0) == top; ++i) s.pump(20);
        settle(s);
        for (int r = 0; r < 22; ++r)
            if (s.row(r).rfind("*/ int b;", 0) == 0) end_row = r;
    }
    ASSERT_GE(end_row, 0) << s.screen();
    EXPECT_TRUE(wait_for_classes(s, end_row, "cc ttt ..")) << classes(s, end_row, 9);
    if (end_row > 0) {
        EXPECT_EQ(classes(s, end_row - 1, 3), "ccc");
    }
    if (end_row < 21) {
        EXPECT_EQ(classes(s, end_row + 1, 3), "ttt");
    }

    // back at the top, the comment closed on its own line: the rows below
    // lose its colour
    s.send("\x1b<\x0e\x05 */");
    ASSERT_TRUE(s.wait_for_row(1, "/* open */")) << s.screen();
    EXPECT_TRUE(wait_for_classes(s, 2, "ttt")) << classes(s, 2, 3);
    EXPECT_TRUE(wait_for_classes(s, 21, "ttt")) << classes(s, 21, 3);
    EXPECT_EQ(classes(s, 1, 10), "cc cccc cc");
    // and opened again
    s.send("\x08\x08\x08");
    for (int i = 0; i < 250 && s.row(1) != "/* open"; ++i) s.pump(20);
    ASSERT_EQ(s.row(1), "/* open") << s.screen();
    EXPECT_TRUE(wait_for_classes(s, 2, "ccc")) << classes(s, 2, 3);
    EXPECT_TRUE(wait_for_classes(s, 21, "ccc")) << classes(s, 21, 3);
}

// An entry with the cursor, erasing and standout but no colours.
const char* const mono_entry =
    "monoterm|test terminal without colours,\n"
    "\tam, cols#80, lines#24,\n"
    "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K, bel=^G,\n"
    "\tcuu1=\\E[A, cud1=^J, cub1=^H, cuf1=\\E[C, home=\\E[H, cr=^M,\n"
    "\tsmso=\\E[7m, rmso=\\E[m, rev=\\E[7m, sgr0=\\E[m,\n"
    "\tkcuu1=\\E[A, kcud1=\\E[B, kcub1=\\E[D, kcuf1=\\E[C,\n";

TEST(PtySyntax, AMonochromeTerminalShowsTheFileAsPlainText) {
    std::string info = compile_terminfo(mono_entry);
    ASSERT_FALSE(info.empty());
    {
        TempDir d("ormle-syntax-");
        ASSERT_TRUE(d.ok());
        d.put("t.c", c_text);
        d.put("t.x", c_text);
        // the same text as a C file and as a plain one: the screens match
        // but for the name
        std::string screens[2];
        std::string sgr;
        const char* const names[2] = {"t.c", "t.x"};
        for (int k = 0; k < 2; ++k) {
            PtyOptions o = in_dir(d, "monoterm", names[k]);
            o.env = {{"TERMINFO", info}};
            PtySession s(o);
            ASSERT_TRUE(s.started());
            ASSERT_TRUE(s.wait_for_row(2, "char *s = \"a\\\"b\"; // end")) << s.screen();
            s.send("\x0c");   // ^L: the whole screen drawn again
            s.send("\x1b>");
            settle(s);
            for (int r = 0; r < 24; ++r)
                for (int c = 0; c < 80; ++c) {
                    ASSERT_EQ(s.fg_at(r, c), -1) << names[k] << " " << r << "," << c;
                    ASSERT_EQ(s.bg_at(r, c), -1) << names[k] << " " << r << "," << c;
                }
            EXPECT_EQ(s.row(22).find("[C]"), std::string::npos) << s.row(22);
            screens[k] = replace_all(s.screen(), names[k], "NAME");
            if (k == 0) sgr = s.raw_output();
        }
        EXPECT_EQ(screens[0], screens[1]);
        // nothing but standout and its end was asked of the terminal
        for (size_t at = sgr.find("\033["); at != std::string::npos; at = sgr.find("\033[", at + 1)) {
            size_t e = sgr.find_first_not_of("0123456789;", at + 2);
            if (e == std::string::npos || sgr[e] != 'm') continue;
            std::string seq = sgr.substr(at, e + 1 - at);
            EXPECT_TRUE(seq == "\033[7m" || seq == "\033[m") << "sent " << seq.substr(1);
        }
    }
    remove_tree(info);
}

TEST(PtySyntax, ALanguageOfTheUsersOwnFromTheStartUpFile) {
    TempDir d("ormle-syntax-");
    ASSERT_TRUE(d.ok());
    d.put(".ormlerc",
          "; notes: keywords, numbers, quoted text and remarks\n"
          "define-language notes\n"
          "language-files \"*.notes\"\n"
          "language-mode wrap\n"
          "language-keywords keyword \"TODO DONE\"\n"
          "language-pattern number \"[0-9]+\"\n"
          "language-region string \"~\"\" \"~\"\" \"\"\n"
          "language-region comment \"^--\" \"$\" \"\"\n"
          "set-class-colour keyword lred\n");
    d.put("plan.notes", "TODO buy 12 eggs \"fresh\"\n-- a remark\nDONE\n");
    PtySession s(in_dir(d, "xterm-256color", "plan.notes"));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(0, "TODO buy 12 eggs \"fresh\"")) << s.screen();
    // the keyword colour the file chose (light red, 9) replaces the shipped one
    ASSERT_TRUE(wait_for_classes(s, 0, "???? ... nn .... sssssss")) << classes(s, 0, 24);
    EXPECT_EQ(s.fg_at(0, 0), 9);
    EXPECT_EQ(classes(s, 1, 11), "cc c cccccc");
    EXPECT_EQ(s.fg_at(2, 0), 9);
    EXPECT_NE(s.row(22).find("(WRAP) [notes]"), std::string::npos) << s.row(22);
}

// The worked language of the help file, taken from it as it stands.
TEST(PtySyntax, TheHelpFilesWorkedLanguageColoursItsFiles) {
    std::ifstream help(ORMLE_SOURCE_DIR "/docs/ormle.hlp");
    ASSERT_TRUE(help.good());
    std::string line, rules;
    bool in = false;
    while (std::getline(help, line)) {
        if (line.find("A worked language") != std::string::npos) {
            in = true;
            continue;
        }
        if (in && line.rfind("      ", 0) != 0) break;
        if (in) rules += line.substr(6) + "\n";
    }
    ASSERT_NE(rules.find("define-language"), std::string::npos) << rules;
    TempDir d("ormle-syntax-");
    ASSERT_TRUE(d.ok());
    d.put(".ormlerc", rules);
    d.put("settings.ini", "; a remark\n[server]\nport = 8080\nname = \"main one\"\ndebug = true\n");
    PtySession s(in_dir(d, "xterm-256color", "settings.ini"));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_row(4, "debug = true")) << s.screen();
    EXPECT_NE(s.row(22).find("[ini]"), std::string::npos) << s.row(22);
    settle(s);
    // comment, heading (light blue), variable (light cyan), number,
    // string and constant cells
    struct Cell {
        int r, c, fg;
    } const cells[] = {
        {0, 0, 6},  {0, 9, 6},  {1, 0, 12}, {1, 7, 12}, {2, 0, 14}, {2, 3, 14}, {2, 5, -1},
        {2, 7, 5},  {2, 10, 5}, {3, 7, 2},  {3, 16, 2}, {4, 0, 14}, {4, 8, 5},  {4, 11, 5},
    };
    for (const Cell& c : cells) EXPECT_EQ(s.fg_at(c.r, c.c), c.fg) << c.r << "," << c.c << "\n" << s.screen();
}

}  // namespace
