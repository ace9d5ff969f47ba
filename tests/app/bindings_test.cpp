/*
 * Tests how keys reach commands: the sorted command table, the key table with its lookups and
 * changes, the commands that describe or alter bindings, the generated binding list, and the
 * search that finds start-up and help files. A TestEditor per test starts from the default 162
 * bindings, so the counts and slot numbers below are relative to that table and change when a
 * default binding is added or moved. Commands that prompt read from a simulated terminal, so their
 * keys are queued before the call and the outcome is read from the return value, the message line
 * and the table. The file tests also change the environment and working directory of the whole
 * process and put them back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/keys.h"
#include "files/findfile.h"
#include "core/commands.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "text/buffer.h"

namespace {

// A line counts only once its newline is met: "a\n\nb" gives "a" and "", and the unfinished "b" is
// dropped. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Builds a line of the binding list as expected: the key text starts at column 25. An empty name
// gives 25 spaces, the form of a second key's line, and a name of 25 or more characters is
// followed by its key with no space.
std::string pad(const std::string& name, const std::string& key) {
    std::string s = name;
    if (s.size() < 25) s.resize(25, ' ');
    return s + key;
}

}  // namespace

// ---- command names ---------------------------------------------------------------

TEST(CommandTable, SortedCompleteAndFound) {
    // The entry with a null fn ends the table; counting up to it must agree with the constant
    // NCOMMANDS, which the loops below rely on.
    int n = 0;
    while (command_table[n].fn) ++n;
    EXPECT_EQ(n, NCOMMANDS);
    EXPECT_EQ(command_table[NCOMMANDS].name, nullptr);
    EXPECT_STREQ(command_table[0].name, "abort-command");
    EXPECT_STREQ(command_table[NCOMMANDS - 1].name, "yank-pop");
    // The comparison is strict, so it rules out duplicate names as well as wrong order.
    for (int i = 1; i < NCOMMANDS; ++i)
        EXPECT_LT(std::strcmp(command_table[i - 1].name, command_table[i].name), 0)
            << command_table[i].name;
    for (int i = 0; i < NCOMMANDS; ++i) {
        EXPECT_EQ(find_command(command_table[i].name), command_table[i].fn)
            << command_table[i].name;
        // A name short of its last character must not find the same command, which shows that the
        // lookup matches whole names and does not complete prefixes.
        std::string prefix(command_table[i].name);
        prefix.pop_back();
        if (!find_command(prefix.c_str())) continue;  // "yank" is itself a name
        EXPECT_NE(find_command(prefix.c_str()), command_table[i].fn) << prefix;
    }
    // The misses cover a prefix, an empty name, a name past the end of the table, a capital letter
    // and a name with a character too many.
    for (const char* miss : {"yank-p", "", "abort", "zzz", "Yank", "yank-pop-"})
        EXPECT_EQ(find_command(miss), nullptr) << miss;
}

// Several names may lead to one function, but the way back gives a single name. "print" sorts
// before "write-message", so it is the one reported for write_message.
TEST(CommandTable, TwoNamedFunctions) {
    EXPECT_EQ(find_command("run"), execute_procedure);
    EXPECT_EQ(find_command("execute-procedure"), execute_procedure);
    EXPECT_EQ(find_command("source"), execute_file);
    EXPECT_EQ(find_command("print"), write_message);
    EXPECT_EQ(find_command("write-message"), write_message);
    // the first name in table order names the function
    EXPECT_STREQ(command_name_of(execute_procedure), "execute-procedure");
    EXPECT_STREQ(command_name_of(execute_file), "execute-file");
    EXPECT_STREQ(command_name_of(write_message), "print");
    EXPECT_STREQ(command_name_of(forward_character), "forward-character");
}

// ---- the default table -----------------------------------------------------------

TEST(DefaultBindings, CountOrderAndLookups) {
    TestEditor t;
    EXPECT_EQ(binding_count(), 162);
    const KeyBinding* tb = t.editor().bind.table;
    // Samples from the table, mostly at the edges of its key groups. Order matters beyond lookup,
    // since the binding list shows a command's keys in slot order.
    struct Slot {
        int index;
        KeyCode key;
        CommandFn fn;
    } slots[] = {
        {0, CTRL | 'A', beginning_of_line},
        {7, CTRL | 'H', delete_previous_character},
        {25, CTRL | '[', meta_prefix},
        {28, CTRL | '_', undo},
        {29, CTRL | 'X', ctlx_prefix},
        {30, CTLX | CTRL | 'A', append_file},
        {63, CTLX | ' ', remove_mark},
        {84, CTLX | 'Z', grow_window},
        {85, META | CTRL | 'C', count_words},
        {102, META | CTRL | '\\', execute_file},
        {103, META | ' ', set_mark},
        {112, META | '_', redo},
        {133, META | 'Z', quick_exit},
        {134, ALTD | 'B', list_screens},
        {141, SPEC | '<', beginning_of_file},
        {155, SPEC | CTRL | 'V', next_paragraph},
        {156, MOUS | 'a', mouse_press},
        {160, MOUS | 'v', mouse_scroll_down},
        {161, CTRL | '?', delete_previous_character},
    };
    for (const Slot& s : slots) {
        EXPECT_EQ(tb[s.index].key_code, s.key) << s.index;
        EXPECT_EQ(tb[s.index].kind, BIND_COMMAND) << s.index;
        EXPECT_EQ(tb[s.index].fn, s.fn) << s.index;
    }
    // The 162 bindings fill slots 0 to 161, and the slot after the last one is marked BIND_NONE.
    EXPECT_EQ(tb[162].kind, BIND_NONE);
    for (int i = 0; i < 162; ++i) {
        EXPECT_NE(command_name_of(tb[i].fn), nullptr) << i;
        // The address is compared, not just the key: if two slots held one key, the lookup could
        // return only one of them and the check would fail at the other.
        EXPECT_EQ(find_binding(tb[i].key_code), &tb[i]) << "duplicate key at " << i;
    }
    EXPECT_EQ(find_binding(ALTD | 'Z'), nullptr);
    EXPECT_STREQ(binding_name(find_binding(META | 'E')), "set-encryption-key");
    EXPECT_EQ(binding_name(nullptr), nullptr);

    // The key texts are writable arrays because key_binding_name takes no string literal here.
    // "M-k" finds its command in lower case, while "^a" is no valid key text and yields "ERROR".
    char a[] = "^X^F", b[] = "M-k", c[] = "^a", d[] = "FN^V";
    EXPECT_STREQ(key_binding_name(a), "find-file");
    EXPECT_STREQ(key_binding_name(b), "bind-to-key");
    EXPECT_STREQ(key_binding_name(c), "ERROR");
    EXPECT_STREQ(key_binding_name(d), "next-paragraph");
}

// ---- changing bindings -----------------------------------------------------------

TEST(Bindings, UnbindMovesTheLastEntryIntoTheSlot) {
    // Removal does not shift the table: slot 161 (^?) is copied into slot 0, slot 1 keeps ^B, and
    // slot 161 becomes the end marker. Unbinding the same key again reports false and leaves the
    // count at 161.
    TestEditor t;
    const KeyBinding* tb = t.editor().bind.table;
    EXPECT_TRUE(unbind_key_code(CTRL | 'A'));
    EXPECT_EQ(binding_count(), 161);
    EXPECT_EQ(tb[0].key_code, CTRL | '?');
    EXPECT_EQ(tb[0].fn, delete_previous_character);
    EXPECT_EQ(tb[1].key_code, CTRL | 'B');
    EXPECT_EQ(tb[155].key_code, SPEC | CTRL | 'V');
    EXPECT_EQ(tb[161].kind, BIND_NONE);
    EXPECT_FALSE(unbind_key_code(CTRL | 'A'));
    EXPECT_EQ(binding_count(), 161);
}

TEST(Bindings, RebindReplacesInPlace) {
    TestEditor t;
    // A key already in the table keeps its slot and the count stays at 162; a new key goes to the
    // end, in slot 162, and raises the count to 163.
    EXPECT_EQ(bind_key_command(CTRL | 'A', end_of_line), TRUE);
    EXPECT_EQ(binding_count(), 162);
    EXPECT_EQ(t.editor().bind.table[0].fn, end_of_line);
    EXPECT_EQ(bind_key_command(ALTD | 'Z', nop), TRUE);
    EXPECT_EQ(binding_count(), 163);
    EXPECT_EQ(t.editor().bind.table[162].key_code, ALTD | 'Z');
}

TEST(Bindings, TableFullAtThreeHundred) {
    TestEditor t;
    int added = 0;
    // The loop ends only when the count reaches 300, so the ASSERT is needed to leave the test if
    // a bind is refused. From 162 bindings it takes 138 new keys.
    for (int i = 0; binding_count() < 300; ++i, ++added)
        ASSERT_EQ(bind_key_command(SHFT | SPEC | i, nop), TRUE);
    EXPECT_EQ(added, 138);
    // Cleared so that the text checked below can only come from the refused bind.
    t.editor().disp.last_message[0] = 0;
    EXPECT_EQ(bind_key_command(ALTD | 'Z', nop), FALSE);
    EXPECT_EQ(t.message(), "Binding table FULL!");
    EXPECT_EQ(binding_count(), 300);
    EXPECT_EQ(find_binding(ALTD | 'Z'), nullptr);
    // The end marker is still there at index 300, so the array has one slot more than the 300
    // bindings it accepts.
    EXPECT_EQ(t.editor().bind.table[300].kind, BIND_NONE);

    Buffer* proc = buffer_find("[p]", true, B_INVISIBLE);
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(bind_key_procedure(ALTD | 'Z', proc), FALSE);
    EXPECT_EQ(binding_count(), 300);
    // a key that is bound already is still rebound
    EXPECT_EQ(bind_key_command(CTRL | 'A', nop), TRUE);
    EXPECT_EQ(bind_key_procedure(CTRL | 'B', proc), TRUE);
    EXPECT_EQ(binding_count(), 300);
    // a special key whose old bindings make room goes in
    EXPECT_EQ(bind_key_command(ALTD | 'Q', quote_character), TRUE);
    EXPECT_EQ(binding_count(), 299);
    EXPECT_EQ(t.editor().loop.quote_key, ALTD | 'Q');
}

TEST(Bindings, FullTableLeavesSpecialKeyAlone) {
    TestEditor t;
    // With its only key gone, universal-argument has no old binding whose removal could make room,
    // unlike quote-character in the test before.
    ASSERT_TRUE(unbind_key_code(CTRL | 'U'));  // universal-argument's only key
    for (int i = 0; binding_count() < 300; ++i) bind_key_command(SHFT | SPEC | i, nop);
    EXPECT_EQ(bind_key_command(ALTD | 'U', universal_argument), FALSE);
    EXPECT_EQ(t.message(), "Binding table FULL!");
    // uarg_key keeps ^U although that key is no longer bound: a refused bind must not change the
    // key the command loop uses.
    EXPECT_EQ(t.editor().loop.uarg_key, CTRL | 'U');
    EXPECT_EQ(binding_count(), 300);
}

TEST(Bindings, SpecialKeysFollowTheirCommands) {
    TestEditor t;
    // A reference, so each check below sees the loop's keys as the latest bind left them.
    LoopState& L = t.editor().loop;
    EXPECT_EQ(bind_key_command(CTRL | 'T', quote_character), TRUE);
    EXPECT_EQ(find_binding(CTRL | 'Q'), nullptr);
    EXPECT_EQ(find_binding(CTRL | '^'), nullptr);
    EXPECT_EQ(find_binding(CTRL | 'T')->fn, quote_character);
    EXPECT_EQ(L.quote_key, CTRL | 'T');
    // ^T was bound already and is replaced in place, while ^Q and ^^ are dropped: 162 - 2 = 160.
    EXPECT_EQ(binding_count(), 160);

    EXPECT_EQ(bind_key_command(ALTD | 'U', universal_argument), TRUE);
    EXPECT_EQ(find_binding(CTRL | 'U'), nullptr);
    EXPECT_EQ(L.uarg_key, ALTD | 'U');
    EXPECT_EQ(bind_key_command(ALTD | 'G', abort_command), TRUE);
    EXPECT_EQ(find_binding(CTRL | 'G'), nullptr);
    EXPECT_EQ(L.abort_key, ALTD | 'G');
    // binding a special command to its own key keeps one binding
    EXPECT_EQ(bind_key_command(ALTD | 'G', abort_command), TRUE);
    EXPECT_EQ(find_binding(ALTD | 'G')->fn, abort_command);

    // meta-prefix moves the search terminators and keeps its old key
    EXPECT_EQ(bind_key_command(ALTD | 'M', meta_prefix), TRUE);
    EXPECT_EQ(L.search_term_key, ALTD | 'M');
    EXPECT_EQ(L.isearch_term_key, ALTD | 'M');
    EXPECT_EQ(find_binding(CTRL | '[')->fn, meta_prefix);
    // other commands leave the special keys alone
    EXPECT_EQ(bind_key_command(CTRL | 'Q', nop), TRUE);
    EXPECT_EQ(L.quote_key, CTRL | 'T');
}

TEST(Bindings, ProcedureBindings) {
    TestEditor t;
    Buffer* p = buffer_find("[p]", true, B_INVISIBLE);
    Buffer* q = buffer_find("[q]", true, B_INVISIBLE);
    ASSERT_TRUE(p && q);
    EXPECT_EQ(bind_key_procedure(ALTD | '1', p), TRUE);
    EXPECT_EQ(bind_key_procedure(ALTD | '2', q), TRUE);
    EXPECT_EQ(bind_key_procedure(ALTD | '3', p), TRUE);
    EXPECT_EQ(bind_key_procedure(CTRL | 'A', p), TRUE);  // replaces a command
    // Three new keys are added and ^A is replaced in place: 162 + 3 = 165.
    EXPECT_EQ(binding_count(), 165);
    EXPECT_STREQ(binding_name(find_binding(CTRL | 'A')), "[p]");
    char text[] = "A-2";
    EXPECT_STREQ(key_binding_name(text), "[q]");

    // All three bindings of p go at once, 165 - 3 = 162. ^A ends up unbound; its former command
    // does not come back.
    unbind_procedure(p);
    EXPECT_EQ(binding_count(), 162);
    EXPECT_EQ(find_binding(ALTD | '1'), nullptr);
    EXPECT_EQ(find_binding(ALTD | '3'), nullptr);
    EXPECT_EQ(find_binding(CTRL | 'A'), nullptr);
    ASSERT_NE(find_binding(ALTD | '2'), nullptr);
    EXPECT_EQ(find_binding(ALTD | '2')->proc, q);
    // Goes through the slots themselves, so that a leftover reference to p is found under whatever
    // key it might sit.
    for (int i = 0; i < binding_count(); ++i) EXPECT_NE(t.editor().bind.table[i].proc, p);
}

// ---- the binding commands --------------------------------------------------------

TEST(BindingCommands, DescribeKey) {
    TestEditor t;
    // The command reads its key from the terminal, so the key has to be queued first. The message
    // then holds the prompt, the key's text and what it is bound to, in one line.
    t.term().add_key(ALTD | 'Z');
    EXPECT_EQ(describe_key(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), ": describe-key A-Z Not Bound");
    t.term().add_key(CTRL | 'A');
    EXPECT_EQ(describe_key(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), ": describe-key ^A beginning-of-line");
    // A key bound to a procedure is described by the name of the buffer, brackets included, where
    // a command would show its own name.
    Buffer* p = buffer_find("[p]", true, B_INVISIBLE);
    bind_key_procedure(SPEC | '1', p);
    t.term().add_key(SPEC | '1');
    EXPECT_EQ(describe_key(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), ": describe-key FN1 [p]");
}

TEST(BindingCommands, UnbindKey) {
    TestEditor t;
    t.term().add_key(ALTD | 'Z');
    EXPECT_EQ(unbind_key(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Key not bound]");
    EXPECT_EQ(binding_count(), 162);
    t.term().add_key(CTRL | 'A');
    EXPECT_EQ(unbind_key(FALSE, 1), TRUE);
    EXPECT_EQ(find_binding(CTRL | 'A'), nullptr);
    EXPECT_EQ(binding_count(), 161);
}

TEST(BindingCommands, BindToKeyUnknownName) {
    TestEditor t;
    // Only a name is queued: the refusal comes before any key is asked for.
    t.term().add_text("no-such-command\r");
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[No such function]");
    EXPECT_EQ(binding_count(), 162);
}

TEST(BindingCommands, BindToKeyReadsNameThenKey) {
    TestEditor t;
    // add_text supplies the name with its closing return, and add_key then a single key code that
    // has no plain character.
    t.term().add_text("insert-space\r");
    t.term().add_key(ALTD | 'Z');
    EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
    ASSERT_NE(find_binding(ALTD | 'Z'), nullptr);
    EXPECT_EQ(find_binding(ALTD | 'Z')->fn, insert_space);
    EXPECT_EQ(t.message(), ": bind-to-key insert-space A-Z");
    // a prefix typed at the key prompt combines with the next key
    t.keys("nop\r^Xf");
    EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
    EXPECT_EQ(find_binding(CTLX | 'F')->fn, nop);
    EXPECT_EQ(t.message(), ": bind-to-key nop ^XF");
}

TEST(BindingCommands, BindToKeyReadsPrefixKeysRaw) {
    TestEditor t;
    // For a prefix command the next key is taken as it comes. Otherwise ^X would combine with a
    // following key, and none is queued; keys_left at 0 shows that ^X itself was read.
    t.keys("ctlx-prefix\r^X");
    EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
    EXPECT_EQ(t.term().keys_left(), 0u);
    EXPECT_EQ(find_binding(CTRL | 'X')->fn, ctlx_prefix);
    EXPECT_EQ(binding_count(), 162);
    // Here ^G is the key to bind and does not abort the prompt, as it does when typed in the
    // middle of a name.
    t.keys("abort-command\r^G");
    EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
    EXPECT_EQ(find_binding(CTRL | 'G')->fn, abort_command);
    EXPECT_EQ(t.editor().loop.abort_key, CTRL | 'G');
}

TEST(BindingCommands, BindToKeyRefusals) {
    TestEditor t;
    t.keys("no-such-command\r");
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[No such function]");
    // An empty answer is refused like an unknown name.
    t.keys("\r");
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[No such function]");
    t.keys("yank-p\r");  // a prefix is no name
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
    // An abort at the name prompt returns ABORTED, which callers can tell from the FALSE of a
    // refusal. None of the refusals changes the table.
    t.keys("nop^G");
    EXPECT_EQ(bind_to_key(FALSE, 1), ABORTED);
    EXPECT_EQ(binding_count(), 162);
}

TEST(BindingCommands, MacroToKey) {
    TestEditor t;
    // The user types the name without brackets; the procedure's buffer is called "[mac]".
    t.keys("mac\r");
    EXPECT_EQ(macro_to_key(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "Macro not defined");
    EXPECT_EQ(buffer_find("[mac]", false, 0), nullptr);  // not created
    Buffer* mac = buffer_find("[mac]", true, B_INVISIBLE);
    ASSERT_NE(mac, nullptr);
    // The key is typed as its text here: the characters "A-1" arrive as the one key ALTD | '1'.
    t.keys("mac\rA-1");
    EXPECT_EQ(macro_to_key(FALSE, 1), TRUE);
    EXPECT_EQ(t.message(), ": macro-to-key mac A-1");
    ASSERT_NE(find_binding(ALTD | '1'), nullptr);
    EXPECT_EQ(find_binding(ALTD | '1')->kind, BIND_PROCEDURE);
    EXPECT_EQ(find_binding(ALTD | '1')->proc, mac);
    t.keys("mac\r^A");  // a command's key becomes the procedure's
    EXPECT_EQ(macro_to_key(FALSE, 1), TRUE);
    EXPECT_EQ(t.editor().bind.table[0].proc, mac);
    // Only A-1 added a slot. ^A kept slot 0 and changed from a command to a procedure, so the
    // count is 162 + 1.
    EXPECT_EQ(binding_count(), 163);
    t.keys("^G");
    EXPECT_EQ(macro_to_key(FALSE, 1), ABORTED);
}

// ---- the binding list ------------------------------------------------------------

class BindingList : public ::testing::Test {
protected:
    TestEditor t;
    Buffer* list = nullptr;
    void SetUp() override {
        // The list buffer is made by hand so that fill_binding_list can be tested without the
        // pager that the commands go through.
        list = buffer_find("Binding list", true, B_INVISIBLE);
        ASSERT_NE(list, nullptr);
    }
    // The pattern selects names only when all is false; the tests that want everything pass an
    // empty one. Each call replaces what the buffer held.
    std::vector<std::string> fill(bool all, const char* pattern) {
        EXPECT_EQ(fill_binding_list(list, all, pattern), TRUE);
        return lines_of(t.text_of(list));
    }
};

TEST_F(BindingList, EveryCommandInTableOrder) {
    auto lines = fill(true, "");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], pad("abort-command", "^G"));
    EXPECT_EQ(lines[1], "add-abbrev");
    EXPECT_EQ(lines[2], pad("add-global-mode", "M-M"));
    // Gives the index of the first line equal to the text. When there is none it records a failure
    // and returns the last index, so that the test goes on and reports the other lines too.
    auto at = [&](const std::string& first) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == first) return i;
        ADD_FAILURE() << "missing " << first;
        return lines.size() - 1;
    };
    size_t i = at(pad("beginning-of-file", "M-<"));
    // A command's further keys follow on lines with an empty name column, in table order: M-< sits
    // in an earlier slot than FN<.
    EXPECT_EQ(lines[i + 1], pad("", "FN<"));
    EXPECT_EQ(lines[i + 2], pad("beginning-of-line", "^A"));
    // a name of 25 characters runs straight into its key text
    i = at("delete-previous-character^H");
    EXPECT_EQ(lines[i + 1], pad("", "^?"));
    // both names of a two-named function list its keys
    at(pad("run", "M-^E"));
    i = at(pad("source", "M-^S"));
    EXPECT_EQ(lines[i + 1], pad("", "M-^\\"));
    // The very next line is another command, which shows that M-^E is the only key listed for
    // execute-procedure.
    EXPECT_EQ(lines[at(pad("execute-procedure", "M-^E")) + 1], pad("execute-program", "^X$"));
    at("print");
    at("write-message");
    // the system buffers in brackets are listed with the procedures
    EXPECT_EQ(lines.back(), "[Undos]");
}

TEST_F(BindingList, UnbindChangesTheListedOrder) {
    // Unbinding ^A moves ^? from slot 161 to slot 0, ahead of ^H in slot 7. The list follows the
    // slots, so the two keys of delete-previous-character change places.
    ASSERT_TRUE(unbind_key_code(CTRL | 'A'));
    auto lines = fill(true, "");
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind("delete-previous-character", 0) == 0) {
            EXPECT_EQ(lines[i], pad("delete-previous-character", "^?"));
            EXPECT_EQ(lines[i + 1], pad("", "^H"));
            return;
        }
    ADD_FAILURE() << "delete-previous-character not listed";
}

TEST_F(BindingList, AproposMatchesSubstrings) {
    // The whole list is compared: with no procedure matching "yank", neither a procedure nor the
    // empty line before them may appear.
    EXPECT_EQ(fill(false, "yank"),
              (std::vector<std::string>{pad("yank", "^Y"), pad("yank-pop", "M-Y")}));
}

TEST_F(BindingList, ProceduresFollowTheCommands) {
    Buffer* a = buffer_find("[A]", true, B_INVISIBLE);
    Buffer* z = buffer_find("[zz]", true, B_INVISIBLE);
    // The name has 28 characters with its brackets, more than the key column allows, so FN2 is
    // expected right behind it.
    Buffer* longname = buffer_find("[a-procedure-of-a-long-name]", true, B_INVISIBLE);
    ASSERT_TRUE(a && z && longname);
    bind_key_procedure(ALTD | '1', a);
    bind_key_procedure(ALTD | '2', a);
    bind_key_procedure(SPEC | '1', z);
    bind_key_procedure(SPEC | '2', longname);
    auto lines = fill(true, "");
    std::vector<std::string> tail(lines.end() - 8, lines.end());
    // Procedures are sorted by byte value, capitals before small letters. The empty line stands
    // before the first one without keys, so it comes after the two lines of [A] and not between
    // commands and procedures.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        pad("[A]", "A-1"), pad("", "A-2"), "", "[Buffers]", "[Screens]",
                        "[Undos]", "[a-procedure-of-a-long-name]FN2", pad("[zz]", "FN1")}));
    EXPECT_EQ(lines[lines.size() - 9], "yank-pop" + std::string(17, ' ') + "M-Y");

    // the first procedure listed without keys gets the empty line first
    EXPECT_EQ(fill_binding_list(list, false, "Undos"), TRUE);
    auto more = lines_of(t.text_of(list));
    std::vector<std::string> end(more.end() - 2, more.end());
    EXPECT_EQ(end, (std::vector<std::string>{"", "[Undos]"}));
}

// The list as built, without the closing line the pager adds to it.
std::vector<std::string> listed(TestEditor& t, Buffer* list) {
    // A last line made up of dashes alone is the pager's and is dropped, as an empty last line
    // would be.
    auto lines = lines_of(t.text_of(list));
    if (!lines.empty() && lines.back().find_first_not_of('-') == std::string::npos)
        lines.pop_back();
    return lines;
}

TEST(BindingListCommands, DescribeBindingsAndApropos) {
    TestEditor t;
    t.editor().set.popwait = FALSE;  // the pager takes no keys
    EXPECT_EQ(describe_bindings(FALSE, 1), TRUE);
    Buffer* list = buffer_find("Binding list", false, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->buf_flags & B_INVISIBLE);
    auto lines = listed(t, list);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], pad("abort-command", "^G"));
    EXPECT_EQ(lines.back(), "[Undos]");

    t.keys("yank\r");
    EXPECT_EQ(apropos(FALSE, 1), TRUE);
    // apropos fills the same buffer again, so the pointer found above still serves, and the lines
    // of the full list must be gone.
    EXPECT_EQ(listed(t, list),
              (std::vector<std::string>{pad("yank", "^Y"), pad("yank-pop", "M-Y")}));
    t.keys("^G");
    EXPECT_EQ(apropos(FALSE, 1), ABORTED);
}

// ---- the file search -------------------------------------------------------------

class FileSearch : public ::testing::Test {
protected:
    TestEditor t;
    TempDir tmp{"bindtest"};
    std::string root;
    std::string saved_home, saved_path, saved_cwd;
    // These tell a variable that was unset from one that was set to an empty string, so that
    // TearDown can restore either state.
    bool had_home = false, had_path = false;

    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        root = tmp.path();
        for (const char* d : {"home", "x", "y", "cwd"})
            ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0700), 0);
        if (const char* h = getenv("HOME")) had_home = true, saved_home = h;
        if (const char* p = getenv("PATH")) had_path = true, saved_path = p;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        saved_cwd = buf;
        ASSERT_EQ(chdir((root + "/cwd").c_str()), 0);
        setenv("HOME", (root + "/home").c_str(), 1);
        // PATH holds x, an empty entry and y with a trailing slash, so the search meets both odd
        // forms on its way to y.
        setenv("PATH", (root + "/x::" + root + "/y/").c_str(), 1);
    }
    // Runs before the members are destroyed, so the process has already left the temporary
    // directory when tmp goes.
    void TearDown() override {
        if (had_home) setenv("HOME", saved_home.c_str(), 1); else unsetenv("HOME");
        if (had_path) setenv("PATH", saved_path.c_str(), 1); else unsetenv("PATH");
        EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next search.
    void make(const std::string& rel) { std::ofstream(root + "/" + rel) << "x\n"; }
    // Turns a null result into a text that can be compared and printed; a std::string must not be
    // built from null.
    std::string found(const char* name, bool home_first) {
        const char* p = find_file_on_path(name, home_first);
        return p ? p : "(none)";
    }
};

// The files are made from the last place searched to the first, and each new one must win over
// those before it: y, x, the working directory, then home.
TEST_F(FileSearch, SearchOrder) {
    const char* name = "qvtest.rc";
    EXPECT_EQ(found(name, true), "(none)");
    make("y/qvtest.rc");
    EXPECT_EQ(found(name, true), root + "/y/qvtest.rc");  // no second '/'
    make("x/qvtest.rc");
    EXPECT_EQ(found(name, true), root + "/x/qvtest.rc");
    make("cwd/qvtest.rc");
    // Both sides are const char*, so this compares addresses: a hit in the working directory
    // returns the caller's own pointer, not a copy of the name.
    EXPECT_EQ(find_file_on_path(name, true), name);  // the name itself
    make("home/qvtest.rc");
    EXPECT_EQ(found(name, true), root + "/home/qvtest.rc");
    EXPECT_EQ(find_file_on_path(name, false), name);  // home skipped
    // a name with a directory part is the only candidate
    EXPECT_EQ(found("sub/qvtest.rc", true), "(none)");
    EXPECT_EQ(found("./qvtest.rc", true), "./qvtest.rc");
}

TEST_F(FileSearch, WithoutPathOrHome) {
    unsetenv("PATH");
    unsetenv("HOME");
    make("cwd/qvtest.rc");
    // With neither variable set, only the working directory is left to search, and a miss there
    // ends in null.
    EXPECT_EQ(std::string(find_file_on_path("qvtest.rc", true)), "qvtest.rc");
    EXPECT_EQ(find_file_on_path("qvnone.rc", true), nullptr);
}

TEST_F(FileSearch, OverlongCandidatesAreSkipped) {
    make("y/qvtest.rc");
    size_t cap = sizeof t.editor().bind.path_result;
    const std::string name = "qvtest.rc";
    // "<root>/y/////...///qvtest.rc": extra slashes name the same file
    std::string fits = root + "/y/";
    // The name has 9 characters, so the directory is padded to cap - 10. Joined they make cap - 1,
    // and the closing NUL fills the buffer exactly. It ends in a slash, so none is added. One
    // slash more is one byte too many.
    fits += std::string(cap - 1 - fits.size() - name.size(), '/');
    setenv("PATH", fits.c_str(), 1);
    EXPECT_EQ(found(name.c_str(), false), fits + name);
    std::string too_long = fits + "/";
    setenv("PATH", too_long.c_str(), 1);
    EXPECT_EQ(found(name.c_str(), false), "(none)");
    // An overlong candidate is passed over and the search goes on with the next entry; the last
    // check shows the same for an overlong HOME.
    setenv("PATH", (too_long + ":" + root + "/y").c_str(), 1);
    EXPECT_EQ(found(name.c_str(), false), root + "/y/qvtest.rc");
    setenv("HOME", too_long.c_str(), 1);
    EXPECT_EQ(found(name.c_str(), true), root + "/y/qvtest.rc");
}

// ---- help ------------------------------------------------------------------------

TEST_F(FileSearch, HelpNotOnline) {
    // A help file in one of these places would be found in spite of the fixture's PATH, so the
    // test cannot expect a failure there and is skipped.
    for (const std::string& p : {std::string(ORMLE_SOURCE_DIR "/docs/ormle.hlp"),
                                 std::string("/usr/local/share/ormle/ormle.hlp"),
                                 std::string("/usr/local/ormle.hlp"), std::string("/usr/lib/ormle.hlp")})
        if (access(p.c_str(), R_OK) == 0) GTEST_SKIP() << "a help file is installed: " << p;
    Window* before = t.editor().cur_window;
    EXPECT_EQ(help(FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "[Help file is not online]");
    EXPECT_EQ(t.editor().cur_window, before);
    // The search must fail before a window is split: there is still a single window, and it is the
    // same one.
    EXPECT_EQ(t.editor().cur_window->win_next, nullptr);
}

TEST_F(FileSearch, HelpShowsTheFileAndReusesItsBuffer) {
    // x is on the fixture's PATH, which is how help finds the file.
    std::ofstream(root + "/x/ormle.hlp") << "Help text\nsecond line\n";
    int s = help(FALSE, 1);
    ASSERT_EQ(s, TRUE) << t.message();
    Buffer* hb = t.editor().cur_buffer;
    EXPECT_STREQ(hb->buf_name, "ormle.hlp");
    EXPECT_EQ(t.text_of(hb), "Help text\nsecond line\n");
    EXPECT_TRUE(hb->modes & VIEW);
    EXPECT_TRUE(hb->buf_flags & B_INVISIBLE);
    // The help text got a window of its own beside the first.
    ASSERT_NE(t.editor().window_list->win_next, nullptr);
    // the second time the loaded buffer is used, even without the file
    ASSERT_EQ(unlink((root + "/x/ormle.hlp").c_str()), 0);
    EXPECT_EQ(help(FALSE, 1), TRUE);
    EXPECT_EQ(t.editor().cur_buffer, hb);
}
