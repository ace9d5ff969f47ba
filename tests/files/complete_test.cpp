// The completing name prompt: commands, buffers and files, the candidate
// list, the editing keys, "~" and "$" expansion, and the prompts of the
// commands that use it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/keys.h"
#include "core/commands.h"
#include "files/nameprompt.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "files/complete.h"
#include "terminal/terminal.h"
#include "text/buffer.h"

namespace fs = std::filesystem;

namespace {

const std::string DASHES(42, '-');

// An environment variable set for one test and restored after it.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    void set(const std::string& v) { setenv(name_.c_str(), v.c_str(), 1); }
    void unset() { unsetenv(name_.c_str()); }

private:
    std::string name_;
    std::optional<std::string> old_;
};

struct Complete : ::testing::Test {
    TestEditor t;
    Editor& e() { return t.editor(); }

    // The "[Completion list]" lines, without the pager's closing line.
    std::vector<std::string> list() {
        std::vector<std::string> out;
        Buffer* bp = buffer_find("[Completion list]", false, 0);
        if (!bp) return out;
        std::string text = t.text_of(bp), line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line != DASHES) out.push_back(line);
            line.clear();
        }
        return out;
    }

    // The reply to a prompt read with the keys given, or "<none>".
    std::string ask(const std::string& keys, int kind, const char* dflt = nullptr,
                    int max = NFILEN, int* status = nullptr) {
        t.term().add_text(keys);
        const char* r = complete_name(kind == CMPL_COMMAND ? ": cmd " : "Name", dflt, kind, max,
                                      status);
        return r ? r : "<none>";
    }
};

// A fresh directory to work in; the old directory and HOME come back after.
struct CompleteFiles : Complete {
    TempDir tmp{"complete_test"};
    std::string old_cwd;
    std::string dir;
    EnvGuard home{"HOME"};

    void SetUp() override {
        old_cwd = fs::current_path().string();
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (const char* f : {"foo.c", "foo.h", "bar.txt", "sub/inner.txt"}) make(f);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }
    void make(const std::string& rel) {
        fs::path p = fs::path(dir) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x\n";
    }
};

TEST_F(Complete, CommandNames) {
    struct Case {
        std::string keys, reply;
        std::vector<std::string> listed;  // empty: no list was made
        int beeps;
    } cases[] = {
        // unique: completes and returns at once
        {"delete-w ", "delete-window", {}, 0},
        {"next-l\t", "next-line", {}, 0},
        {"next-l\x1b", "next-line", {}, 0},  // the search terminator completes too
        {"yank-p ", "yank-pop", {}, 0},
        // a full name that begins others is not complete
        {"set \r", "set", {"set", "set-class-colour", "set-encryption-key", "set-language", "set-mark"}, 0},
        {"set-m\t", "set-mark", {}, 0},
        // nothing added: all candidates listed
        {"delete- \r",
         "delete-",
         {"delete-abbrev", "delete-blank-lines", "delete-buffer", "delete-global-mode",
          "delete-kill-ring", "delete-mode", "delete-next-character", "delete-next-word",
          "delete-other-windows", "delete-previous-character", "delete-previous-word",
          "delete-screen", "delete-undos", "delete-window"},
         0},
        // common part added, then listed
        {"describe-f\r", "describe-f", {}, 0},
        {"cycle-s ", "cycle-screens", {}, 0},
        {"exe\t\r",
         "execute-",
         {"execute-buffer", "execute-command-line", "execute-file", "execute-macro",
          "execute-named-command", "execute-procedure", "execute-program"},
         0},
        // no candidate: a beep, the reply unchanged
        {"zzz \r", "zzz", {}, 1},
        // '?' lists without completing
        {"delete-w?\r", "delete-w", {"delete-window"}, 0},
        // editing keys
        {"deletx\x7f" "e-w ", "delete-window", {}, 0},
        {"deletx\b" "e-w ", "delete-window", {}, 0},
        {"abc\x15" "find-f ", "find-file", {}, 0},
        {"\x7f\x7fnop\r", "nop", {}, 0},
        // blanks and control characters are never typed into a reply
        {std::string("n\x01o\x00p\r", 6), "nop", {}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        if (Buffer* bp = buffer_find("[Completion list]", false, 0)) buffer_delete(bp);
        int beeps = t.term().beeps();
        int status = FALSE;
        EXPECT_EQ(ask(c.keys, CMPL_COMMAND, nullptr, 128, &status), c.reply);
        EXPECT_EQ(status, TRUE);
        if (c.reply != "zzz") {
            EXPECT_EQ(list(), c.listed);
        }
        EXPECT_EQ(t.term().beeps() - beeps, c.beeps);
        EXPECT_EQ(t.term().keys_left(), 0u);
    }
}

TEST_F(Complete, NoCandidateListsNothing) {
    EXPECT_EQ(ask("zzz \r", CMPL_COMMAND), "zzz");
    EXPECT_TRUE(list().empty());
    ASSERT_NE(buffer_find("[Completion list]", false, 0), nullptr);
    EXPECT_TRUE(buffer_find("[Completion list]", false, 0)->buf_flags & B_INVISIBLE);
}

TEST_F(Complete, ThePromptAndTheTypedTextComeBackAfterAList) {
    EXPECT_EQ(ask("exe\t\r", CMPL_COMMAND), "execute-");
    EXPECT_EQ(t.row(23), ": cmd execute-");
    EXPECT_EQ(ask("b?\r", CMPL_BUFFER, "main"), "b");
    EXPECT_EQ(t.row(23), "Name[main]: b");
    EXPECT_EQ(ask("b?\r", CMPL_FILE), "b");
    EXPECT_EQ(t.row(23), "Name: b");
}

TEST_F(Complete, AbortGivesNone) {
    int status = TRUE;
    EXPECT_EQ(ask("abc\x07", CMPL_COMMAND, nullptr, 128, &status), "<none>");
    EXPECT_EQ(status, ABORTED);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_EQ(t.term().beeps(), 1);
}

TEST_F(Complete, AnAbortKeyOnAFunctionKeyAborts) {
    // the prompt passes over function keys it has no use for, but not the
    // abort key, wherever it is bound (else the end of the input, which
    // reads as the abort key, would never end the prompt either)
    ASSERT_EQ(bind_key_command(SPEC | 'V', abort_command), TRUE);
    ASSERT_EQ(t.editor().loop.abort_key, SPEC | 'V');
    int status = TRUE;
    t.term().add_text("abc");
    t.term().add_key(SPEC | 'N');  // passed over
    t.term().add_key(SPEC | 'V');
    t.term().add_text("d\r");
    EXPECT_EQ(ask("", CMPL_COMMAND, nullptr, 128, &status), "<none>");
    EXPECT_EQ(status, ABORTED);
    EXPECT_EQ(t.message(), "[Aborted]");
    EXPECT_EQ(ask("", CMPL_COMMAND), "d");
    // the input runs out: the prompt ends
    status = TRUE;
    EXPECT_EQ(ask("ab", CMPL_FILE, nullptr, NFILEN, &status), "<none>");
    EXPECT_EQ(status, ABORTED);
}

TEST_F(Complete, EnterTakesTheDefaultOnlyWhenNothingWasTyped) {
    const char* dflt = "main";
    int status = FALSE;
    t.term().add_text("\r");
    EXPECT_EQ(complete_name("Use buffer", dflt, CMPL_BUFFER, 128, &status), dflt);
    EXPECT_EQ(status, TRUE);
    EXPECT_EQ(t.row(23), "Use buffer[main]:");
    EXPECT_EQ(ask("ma\r", CMPL_BUFFER, dflt), "ma");
    // typed and erased again: nothing typed
    EXPECT_EQ(ask("x\x7f\r", CMPL_BUFFER, dflt), "main");
    // no default (an empty one is none): the empty reply
    EXPECT_EQ(ask("\r", CMPL_BUFFER, nullptr, 128, &status), "");
    EXPECT_EQ(status, FALSE);
    EXPECT_EQ(ask("\r", CMPL_FILE, "", NFILEN, &status), "");
    EXPECT_EQ(t.row(23), "Name:");
}

TEST_F(Complete, BufferNames) {
    for (const char* n : {"beta", "alpine", "alpha"}) ASSERT_NE(buffer_find(n, true, 0), nullptr);
    struct Case {
        std::string keys, reply;
        std::vector<std::string> listed;
        int beeps;
    } cases[] = {
        {"b\t", "beta", {}, 0},
        {"alph ", "alpha", {}, 0},
        {"al\t\r", "alp", {"alpha", "alpine"}, 0},
        {"m\t", "main", {}, 0},
        {"q\t\r", "q", {}, 1},
        {"[B\t", "[Buffers]", {}, 0},  // the list order includes the invisible ones
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        int beeps = t.term().beeps();
        EXPECT_EQ(ask(c.keys, CMPL_BUFFER, "main", 128), c.reply);
        if (!c.listed.empty()) {
            EXPECT_EQ(list(), c.listed);
        }
        EXPECT_EQ(t.term().beeps() - beeps, c.beeps);
    }
}

TEST_F(Complete, BufferCommandsComplete) {
    Buffer* beta = buffer_find("beta", true, 0);
    t.term().add_text("be\t");
    EXPECT_EQ(select_buffer(FALSE, 1), TRUE);
    EXPECT_EQ(e().cur_buffer, beta);
    // a new name is created
    t.term().add_text("gamma\r ");  // the space leaves the pop-up
    EXPECT_EQ(pop_buffer(FALSE, 1), TRUE);
    EXPECT_NE(buffer_find("gamma", false, 0), nullptr);
    t.term().add_text("gam\t");
    EXPECT_EQ(delete_buffer(FALSE, 1), TRUE);
    EXPECT_EQ(buffer_find("gamma", false, 0), nullptr);
    t.term().add_text("\x07");
    EXPECT_EQ(select_buffer(FALSE, 1), ABORTED);
    EXPECT_EQ(e().cur_buffer, beta);
}

TEST_F(Complete, BufferNamePrompt) {
    buffer_find("beta", true, 0);
    t.term().add_text("bet\t");
    EXPECT_EQ(ask_buffer_name("Use buffer", "main", false), buffer_find("beta", false, 0));
    t.term().add_text("new\r");
    EXPECT_EQ(ask_buffer_name("Use buffer", "main", false), nullptr);
    t.term().add_text("new\r");
    Buffer* bp = ask_buffer_name("Use buffer", "main", true);
    ASSERT_NE(bp, nullptr);
    EXPECT_STREQ(bp->buf_name, "new");
    int status = TRUE;
    t.term().add_text("\x07");
    EXPECT_EQ(ask_buffer_name("Use buffer", "main", true, &status), nullptr);
    EXPECT_EQ(status, ABORTED);
}

TEST_F(Complete, CommandNamePromptAndBindToKey) {
    t.term().add_text("goto-l ");
    EXPECT_EQ(ask_command_name(": execute-named-command "), goto_line);
    t.term().add_text("nosuch\r");
    EXPECT_EQ(ask_command_name(": execute-named-command "), nullptr);

    t.term().add_text("delete-w ");
    t.term().add_key(CTRL | 'A');
    EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
    KeyBinding* b = find_binding(CTRL | 'A');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fn, delete_window);
    EXPECT_EQ(t.row(23), ": bind-to-key delete-window ^A");

    t.term().add_text("nosuch\r");
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[No such function]");
}

// While a command line runs the reply is its next argument: nothing is
// completed or listed, and an argument too long for the reply is refused.
TEST_F(Complete, ACommandLineGivesTheReply) {
    Editor& E = e();
    E.macro.executing_line = true;
    struct Case {
        const char* line;
        int kind, max;
        std::string reply;
        int status;
    } cases[] = {
        {"\"no such\"", CMPL_COMMAND, 128, "no such", TRUE},
        {"delete-w", CMPL_COMMAND, 128, "delete-w", TRUE},
        {"fo", CMPL_FILE, NFILEN, "fo", TRUE},
        {"abcdefg", CMPL_BUFFER, 8, "abcdefg", TRUE},
        {"abcdefgh", CMPL_BUFFER, 8, "<none>", FALSE},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        E.macro.line_cursor = c.line;
        int status = -1;
        EXPECT_EQ(ask("", c.kind, nullptr, c.max, &status), c.reply);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(t.message(), "%Name too long");
    EXPECT_EQ(buffer_find("[Completion list]", false, 0), nullptr);
    EXPECT_EQ(t.term().beeps(), 0);

    // the buffer prompts take neither the cut name nor the default for it
    E.macro.line_cursor = "abcdefgh";
    char name[8];
    EXPECT_EQ(ask_completed_name("Use buffer", "main", CMPL_BUFFER, name, sizeof name), FALSE);
    E.macro.line_cursor = "\"\"";
    EXPECT_EQ(ask_completed_name("Use buffer", "main", CMPL_BUFFER, name, sizeof name), TRUE);
    EXPECT_STREQ(name, "main");
    E.macro.executing_line = false;
    E.macro.line_cursor = nullptr;

    // interactively a cut left over from a command line counts no more
    E.macro.arg_cut = true;
    t.term().add_text("ab\r");
    EXPECT_EQ(ask_completed_name("Use buffer", "main", CMPL_BUFFER, name, sizeof name), TRUE);
    EXPECT_STREQ(name, "ab");
}

TEST_F(CompleteFiles, FileNames) {
    struct Case {
        std::string keys, reply;
        std::vector<std::string> listed;
        int beeps;
    } cases[] = {
        {"fo\t\r", "foo.", {"foo.c", "foo.h"}, 0},
        {"foo.c\t", "foo.c", {}, 0},
        {"foo.h ", "foo.h", {}, 0},
        {"b\t", "bar.txt", {}, 0},
        {"./b\t", "./bar.txt", {}, 0},
        // a directory completes with its '/', and typing goes on inside it
        {"su\ti\t", "sub/inner.txt", {}, 0},
        {"sub/i\t", "sub/inner.txt", {}, 0},
        {"su\t\r", "sub/", {"sub/../", "sub/./", "sub/inner.txt"}, 0},
        {"sub/\t\r", "sub/", {"sub/../", "sub/./", "sub/inner.txt"}, 0},
        {"zz\t\r", "zz", {}, 1},
        {"nodir/x\t\r", "nodir/x", {}, 1},
        // a blank cannot be typed into a file name
        {"zz zz\r", "zzzz", {}, 1},
        {std::string("b\x01" "a\x00r.txt\r", 10), "bar.txt", {}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        int beeps = t.term().beeps();
        EXPECT_EQ(ask(c.keys, CMPL_FILE), c.reply);
        if (!c.listed.empty()) {
            std::vector<std::string> got = list();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.listed);
        }
        EXPECT_EQ(t.term().beeps() - beeps, c.beeps);
        EXPECT_EQ(t.term().keys_left(), 0u);
    }
}

TEST_F(CompleteFiles, FileCommandsComplete) {
    t.term().add_text("ba\t");
    EXPECT_EQ(find_file(FALSE, 1), TRUE);
    EXPECT_STREQ(e().cur_buffer->file_name, "bar.txt");
    EXPECT_STREQ(e().cur_buffer->buf_name, "bar.txt");
    // the current file is the default
    t.term().add_text("\r");
    EXPECT_STREQ(ask_file_name("Find file"), "bar.txt");
    EXPECT_EQ(t.row(23), "Find file[bar.txt]:");
    t.term().add_text("su\tin\t");
    EXPECT_EQ(insert_file(FALSE, 1), TRUE);
    EXPECT_EQ(t.text(false), "x\nx\n");
}

TEST_F(CompleteFiles, HomeExpansion) {
    home.set(dir);
    const struct passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    std::string my_name = me->pw_name, my_home = me->pw_dir;
    if (my_home.empty() || my_home.back() != '/') my_home += '/';
    std::string parent = fs::path(dir).parent_path().string();
    if (parent.back() != '/') parent += '/';
    struct Case {
        std::string keys, reply;
    } cases[] = {
        {"~/\r", dir + "/"},
        {"~/foo.c\r", dir + "/foo.c"},
        {"~/b\t", dir + "/bar.txt"},
        {"~" + my_name + "/\r", my_home},
        // a name the user database does not know: a directory beside HOME
        {"~no_such_user_q7/\r", parent + "no_such_user_q7/"},
        // a '/' after the first one is ordinary
        {"~/sub/\r", dir + "/sub/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(ask(c.keys, CMPL_FILE), c.reply);
    }
    // the reply is shown as expanded
    t.term().add_text("~/");
    EXPECT_EQ(ask("\r", CMPL_FILE), dir + "/");
    EXPECT_EQ(t.row(23), "Name: " + dir + "/");

    home.set(dir + "/");
    EXPECT_EQ(ask("~/\r", CMPL_FILE), dir + "/");
    EXPECT_EQ(ask("~zz/\r", CMPL_FILE), parent + "zz/");

    // only for file names
    EXPECT_EQ(ask("~/\r", CMPL_BUFFER), "~/");
    // without HOME the '/' is an ordinary character
    home.unset();
    EXPECT_EQ(ask("~/\r", CMPL_FILE), "~/");
}

TEST_F(CompleteFiles, VariableExpansion) {
    home.set(dir);
    EnvGuard var("COMPLETE_TEST_VAR");
    var.set("/tmp/");
    EnvGuard unset_var("COMPLETE_TEST_UNSET");
    unset_var.unset();
    struct Case {
        std::string keys, reply;
    } cases[] = {
        {"$HOME/\r", dir + "/"},
        {"$HOME/fo\t\r", dir + "/foo."},
        {"$COMPLETE_TEST_VAR/\r", "/tmp/"},
        {"$COMPLETE_TEST_UNSET/\r", "/"},
        {"$/\r", "$/"},  // no name: an ordinary '/'
        {"x$HOME/\r", "x$HOME/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(ask(c.keys, CMPL_FILE), c.reply);
    }
}

// An expansion that does not fit the reply beeps and leaves what was typed.
TEST_F(CompleteFiles, ExpansionTooLongStaysAsTyped) {
    std::string long_dir = "/" + std::string(300, 'h') + "/u";
    home.set(long_dir);
    EnvGuard var("COMPLETE_TEST_VAR");
    var.set(long_dir);
    struct Case {
        std::string keys, reply;
        int max;
    } cases[] = {
        {"~/\r", "~", NFILEN},
        {"~zz/\r", "~zz", NFILEN},
        {"$COMPLETE_TEST_VAR/\r", "$COMPLETE_TEST_VAR", NFILEN},
        {"$HOME/\r", "$HOME", NFILEN},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        int beeps = t.term().beeps();
        EXPECT_EQ(ask(c.keys, CMPL_FILE, nullptr, c.max), c.reply);
        EXPECT_EQ(t.term().beeps() - beeps, 1);
    }
    // exactly the reply's room fits: 254 characters and the '/'
    std::string fits = "/" + std::string(253, 'h');
    var.set(fits);
    EXPECT_EQ(ask("$COMPLETE_TEST_VAR/\r", CMPL_FILE), fits + "/");
    var.set(fits + "h");
    EXPECT_EQ(ask("$COMPLETE_TEST_VAR/\r", CMPL_FILE), "$COMPLETE_TEST_VAR");
}

// A completion longer than the reply may hold is refused, never cut short
// and returned as a complete name.
TEST_F(CompleteFiles, CompletionTooLongStaysAsTyped) {
    std::string long_name = "x" + std::string(140, 'y');
    make(long_name);
    make("longfilename_abcdef.txt");
    int beeps = t.term().beeps();
    EXPECT_EQ(ask("xy\t\r", CMPL_FILE), "xy");
    EXPECT_EQ(t.term().beeps() - beeps, 1);
    // up to 127 characters complete
    std::string longest = "w" + std::string(126, 'v');
    make(longest);
    make("u" + std::string(127, 'v'));
    EXPECT_EQ(ask("wv\t", CMPL_FILE), longest);
    beeps = t.term().beeps();
    EXPECT_EQ(ask("uv\t\r", CMPL_FILE), "uv");
    EXPECT_EQ(t.term().beeps() - beeps, 1);

    beeps = t.term().beeps();
    EXPECT_EQ(ask("long\t\r", CMPL_FILE, nullptr, 16), "long");
    EXPECT_EQ(t.term().beeps() - beeps, 1);
    EXPECT_EQ(ask("long\t", CMPL_FILE, nullptr, 24), "longfilename_abcdef.txt");

    // buffer names the same way
    ASSERT_NE(buffer_find("a_rather_long_buffer_name", true, 0), nullptr);
    beeps = t.term().beeps();
    EXPECT_EQ(ask("a_r\t\r", CMPL_BUFFER, nullptr, 10), "a_r");
    EXPECT_EQ(t.term().beeps() - beeps, 1);
}

// Typing past the reply's room beeps and keeps the reply.
TEST_F(Complete, AFullReplyIgnoresMoreCharacters) {
    int beeps = t.term().beeps();
    EXPECT_EQ(ask("abcdefghij\r", CMPL_FILE, nullptr, 8), "abcdefg");
    EXPECT_EQ(t.term().beeps() - beeps, 3);
    // the reply area bounds a caller's larger size
    std::string many(300, 'q');
    EXPECT_EQ(ask(many + "\r", CMPL_FILE, nullptr, 1000), std::string(255, 'q'));
}

// Everything echoed counts in term_col, so a reply past the right edge is
// cut like a message and erasing comes back over the same columns.
TEST(CompleteEcho, ReplyIsCutAtTheRightEdge) {
    TestEditor t(24, 20);  // 19 columns of the message line are used
    Editor& e = t.editor();
    const std::string b28(28, 'b');
    buffer_find((b28 + "x").c_str(), true, 0);
    buffer_find((b28 + "y").c_str(), true, 0);
    // the completion echo and the typed text after the list both count
    t.term().add_text("b\t");
    t.term().add_text(std::string(20, '\x7f'));
    t.term().add_text("\r");
    EXPECT_STREQ(complete_name("Use", nullptr, CMPL_BUFFER, 128), "bbbbbbbb");
    EXPECT_EQ(t.row(23), "Use: bbbbbbbb");
    EXPECT_EQ(e.disp.term_col, 13);
    EXPECT_EQ(t.term().cursor_col(), 13);

    t.term().add_text("bbb\t");
    t.term().add_text("x ");
    EXPECT_EQ(complete_name("Use", nullptr, CMPL_BUFFER, 128), b28 + "x");
    EXPECT_EQ(e.disp.term_col, 5 + 29);
    EXPECT_EQ(t.row(23), "Use: " + std::string(14, 'b'));
    EXPECT_EQ(t.term().cursor_col(), 19);
}

}  // namespace
