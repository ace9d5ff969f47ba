// The function evaluator, called directly with its argument tokens.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/editor.h"
#include "macro/functions.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "support/harness.h"
#include "text/buffer.h"

namespace {

// Each test gets a fixture of its own, so variables, marks, seed and messages set through one
// editor do not carry into the next test. The tests call the evaluator directly, without a command
// line running, and read its outcome in two places: the returned text and the last message.
class Functions : public ::testing::Test {
protected:
    TestEditor te;

    // &name applied to the tokens of args, as a command line gives them.
    std::string fn(const char* name, const char* args) {
        // The name goes in as a modifiable array, cut to NSTRING - 1 characters if longer.
        char n[NSTRING];
        std::snprintf(n, sizeof n, "%s", name);
        // The evaluator takes its arguments from this cursor, and nested calls move the same one.
        // It is cleared after the call because args often points into a temporary string of the
        // caller.
        ed->macro.line_cursor = args;
        const char* r = eval_function(n);
        ed->macro.line_cursor = nullptr;
        // Returning std::string copies the text, so a later call cannot change a result already
        // held.
        return r;
    }
    std::string message() { return te.message(); }
};

TEST_F(Functions, Table) {
    struct Case {
        // Three letters are enough to pick a function and case is ignored, so "additive" and "ADD"
        // both run add.
        const char* name;
        // Raw line text, cut into tokens by the evaluator. A lone quote is the way to write an
        // empty argument, since a token keeps its opening quote.
        const char* args;
        // Some results need working out. Byte 0xe9 is 233, which as a signed char is 233 - 256 =
        // -23; chr 321 keeps the low byte, 321 - 256 = 65, "A". Division truncates toward zero, so
        // -7 by 2 gives -3 with remainder -1. A mid start past the end falls back to the last
        // character.
        const char* result;
    } cases[] = {
        {"abs", "-5", "5"},            {"abs", "5", "5"},
        {"add", "2 3", "5"},           {"additive", "2 3", "5"},
        {"ADD", "2 3", "5"},           {"subtract", "2 7", "-5"},
        {"times", "-4 5", "-20"},      {"divide", "7 2", "3"},
        {"divide", "-7 2", "-3"},      {"modulo", "-7 2", "-1"},
        {"modulo", "7 -2", "1"},       {"negate", "3", "-3"},
        {"and", "TRUE FALSE", "FALSE"}, {"and", "T 1", "TRUE"},
        {"or", "FALSE 0", "FALSE"},    {"or", "0 T", "TRUE"},
        {"not", "FALSE", "TRUE"},      {"not", "7", "FALSE"},
        {"ascii", "A", "65"},          {"ascii", "\"", "0"},
        {"ascii", "\xe9", "-23"},      {"chr", "65", "A"},
        {"chr", "321", "A"},           {"chr", "0", ""},
        {"band", "12 10", "8"},        {"bor", "12 10", "14"},
        {"bxor", "12 10", "6"},        {"bnot", "0", "-1"},
        {"cat", "ab cd", "abcd"},      {"cat", "\"a b\" \" c\"", "a b c"},
        {"equal", "5 05", "TRUE"},     {"equal", "5 6", "FALSE"},
        {"greater", "6 5", "TRUE"},    {"less", "6 5", "FALSE"},
        {"sequal", "abc abc", "TRUE"}, {"sequal", "abc ABC", "FALSE"},
        {"sgreater", "b a", "TRUE"},   {"sless", "a b", "TRUE"},
        {"sless", "\xe9 a", "FALSE"},
        {"sindex", "Hello LL", "3"},   {"sindex", "Hello z", "0"},
        {"isnum", "\"", "TRUE"},       {"isnum", "\"   ", "TRUE"},
        {"isnum", "1.2.3", "FALSE"},   {"isnum", "-4.5", "TRUE"},
        {"true", "42", "TRUE"},        {"true", "1", "FALSE"},
        {"length", "hello", "5"},      {"length", "\"", "0"},
        {"left", "abc 2", "ab"},       {"left", "abc 0", ""},
        {"left", "abc 9", "abc"},      {"left", "abc -1", ""},
        {"right", "abc 2", "bc"},      {"right", "abc 5", "abc"},
        {"right", "abc -1", "abc"},    {"right", "abc 0", ""},
        {"mid", "abcdef 3 2", "cd"},   {"mid", "abc 9 2", "c"},
        {"mid", "abcdef 5 9", "ef"},   {"mid", "abc -1 2", "c"},
        {"mid", "abc 0 2", "ab"},      {"mid", "abc 2 0", ""},
        {"mid", "\" 1 1", ""},
        {"lower", "AbC1", "abc1"},     {"upper", "aBc1", "ABC1"},
        {"reverse", "abc", "cba"},     {"reverse", "\"", ""},
        {"trim", "\"ab  \t\"", "ab"},  {"trim", "\"  ab\"", "  ab"},
        {"xlate", "hello el ip", "hippo"},
        {"xlate", "hello el i", "hillo"},   // l has no counterpart: kept
        {"indirect", "\"plain", "plain"},
        {"group", "10", "ERROR"},      {"group", "-1", "ERROR"},
        {"group", "0", ""},
        {"call", "nosuch", "ERROR"},
        {"exist", ORMLE_SOURCE_DIR "/CMakeLists.txt", "TRUE"},
        {"exist", "/no/such/file/here", "FALSE"},
    };
    // All rows share one editor, so a row must not change state that later rows read, such as the
    // case maps.
    for (const Case& c : cases) EXPECT_EQ(fn(c.name, c.args), c.result) << "&" << c.name << " " << c.args;
}

TEST_F(Functions, UnknownNames) {
    // "ab" begins both "abs" and "abbrev", yet a name shorter than three letters is not accepted
    // as an abbreviation.
    EXPECT_EQ(fn("ab", "1"), "ERROR");
    EXPECT_EQ(message(), "%No such function as 'ab'");
    EXPECT_EQ(fn("zzz", ""), "ERROR");
    EXPECT_EQ(fn("", ""), "ERROR");
    // a two-letter name must match up to its end
    EXPECT_EQ(fn("or", "0 1"), "TRUE");
    EXPECT_EQ(fn("OR", "0 1"), "TRUE");
}

TEST_F(Functions, DivisionByZero) {
    for (const char* name : {"divide", "modulo"}) {
        // Without clearing the message, the second pass could succeed on the text left by the
        // first.
        te.editor().disp.last_message[0] = 0;
        EXPECT_EQ(fn(name, "5 0"), "ERROR") << name;
        EXPECT_EQ(message(), "%Division by Zero is illegal") << name;
    }
}

// Results wrap modulo 2^32. The smallest integer has no positive counterpart, so abs and negate
// return it unchanged, and dividing it by -1 would be undefined in plain C++ arithmetic.
TEST_F(Functions, SmallestIntegerWrapsWithoutTrapping) {
    EXPECT_EQ(fn("divide", "-2147483648 -1"), "-2147483648");
    EXPECT_EQ(fn("modulo", "-2147483648 -1"), "0");
    EXPECT_EQ(fn("abs", "-2147483648"), "-2147483648");
    EXPECT_EQ(fn("negate", "-2147483648"), "-2147483648");
    EXPECT_EQ(fn("add", "2147483647 1"), "-2147483648");
    EXPECT_EQ(fn("subtract", "-2147483648 1"), "2147483647");
    // (2^31 - 1)^2 is 2^62 - 2^32 + 1, which leaves 1 modulo 2^32.
    EXPECT_EQ(fn("times", "2147483647 2147483647"), "1");
    EXPECT_EQ(fn("times", "-2147483648 -1"), "-2147483648");
}

TEST_F(Functions, CatIsCutTo127) {
    std::string a(100, 'a'), b(100, 'b');
    std::string args = a + " " + b;
    std::string r = fn("cat", args.c_str());
    EXPECT_EQ(r.size(), 127u);
    // The first argument survives whole and the second fills what is left: 100 + 27 = 127. The cut
    // gives no ERROR.
    EXPECT_EQ(r, a + std::string(27, 'b'));
}

TEST_F(Functions, NestedCallsUseTheirOwnArguments) {
    // The inner add consumes "1 2" and leaves the cursor at &times, which consumes "3 4", so the
    // outer add sees 3 and 12.
    EXPECT_EQ(fn("add", "&add 1 2 &times 3 4"), "15");
    EXPECT_EQ(fn("cat", "&upper ab &lower CD"), "ABcd");
    // missing arguments read as empty
    EXPECT_EQ(fn("add", "5"), "5");
    EXPECT_EQ(fn("cat", ""), "");
}

TEST_F(Functions, DeepNestingIsRefusedNotOverflowed) {
    std::string line;
    for (int i = 0; i < 5000; ++i) line += "&abs ";
    line += "-3";
    // the innermost call fails; the calls around it see "ERROR" as 0
    EXPECT_EQ(fn("abs", line.c_str()), "0");
    EXPECT_EQ(message(), "%Expression nested too deeply");
    // The depth must be back at zero after a refusal too, or later expressions would start with
    // part of the limit already used.
    EXPECT_EQ(ed->macro.eval_depth, 0);
    // a moderate nesting works
    std::string ok;
    // With the outer abs from fn this makes 51 nested calls, against 5001 above.
    for (int i = 0; i < 50; ++i) ok += "&abs ";
    ok += "-3";
    EXPECT_EQ(fn("abs", ok.c_str()), "3");
}

TEST_F(Functions, IndirectReadsTheNamedVariable) {
    char a[NSTRING] = "%a", b[NSTRING] = "%b";
    assign_variable(locate_variable(a, sizeof a, SCOPE_GLOBAL), "%b");
    assign_variable(locate_variable(b, sizeof b, SCOPE_GLOBAL), "deep");
    // The argument %a yields the text "%b", which is then evaluated as a token itself and yields
    // "deep".
    EXPECT_EQ(fn("indirect", "%a"), "deep");
    char c[NSTRING] = "%c";
    assign_variable(locate_variable(c, sizeof c, SCOPE_GLOBAL), "*label");
    // Here the argument does have a value, the text "*label"; only the second evaluation finds
    // nothing, and that reads as empty instead of failing.
    EXPECT_EQ(fn("indirect", "%c"), "");
    // an argument that gives no value fails the function
    EXPECT_EQ(fn("indirect", "*label"), "ERROR");
}

TEST_F(Functions, RandomNumbers) {
    ed->set.seed = 1;
    // the minimal standard generator from state 1
    EXPECT_EQ(next_random(), 16807);
    EXPECT_EQ(next_random(), 282475249);
    // The first product larger than the modulus 2^31 - 1, so this step also checks the reduction.
    EXPECT_EQ(next_random(), 1622650073);
    ed->set.seed = 1;
    EXPECT_EQ(fn("rnd", "10"), std::to_string(16807 % 10 + 1));
    // The sign of the range is dropped: 282475249 % 10 + 1 = 10, just as for a range of 10.
    EXPECT_EQ(fn("rnd", "-10"), std::to_string(282475249 % 10 + 1));
    for (int i = 0; i < 200; ++i) {
        int32_t r = text_to_int(fn("rnd", "6").c_str());
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 6);
    }
    // an empty range is a division by zero: reported, never a trap
    int32_t seed = ed->set.seed;
    EXPECT_EQ(fn("rnd", "0"), "ERROR");
    EXPECT_EQ(message(), "%Division by Zero is illegal");
    // A refused call must not advance the generator.
    EXPECT_EQ(ed->set.seed, seed);
    // extreme states stay defined
    for (int32_t s : {0, INT_MAX, INT_MIN, -1}) {
        ed->set.seed = s;
        int32_t r = next_random();
        // Zero is the critical state, because multiplying it would give zero for ever.
        EXPECT_GE(r, 1) << s;
        std::string v = fn("rnd", "-2147483648");
        EXPECT_NE(v, "ERROR");
    }
}

TEST_F(Functions, CaseMapDeclarations) {
    // declare '[' a lower-case letter whose upper form is '{'
    EXPECT_EQ(fn("slower", "[ {"), "");
    // The first argument of slower is the lower-case form and the second the upper-case one;
    // supper takes them the other way round.
    EXPECT_EQ(fn("upper", "a[b"), "A{B");
    EXPECT_EQ(fn("supper", "} ]"), "");
    EXPECT_EQ(fn("lower", "A}B"), "a]b");
    // empty first argument changes nothing
    EXPECT_EQ(fn("slower", "\" x"), "");
    // Entry 0 belongs to the terminating NUL, which an empty argument must not map to 'x'.
    EXPECT_EQ(ed->cmds.case_upper_map[0], 0);
}

TEST_F(Functions, Marks) {
    te.set_text("ab\tc" + MARK + "d\nline two\n");
    Window* wp = ed->cur_window;
    EXPECT_EQ(fn("mkline", "0"), "1");
    // mkcol gives a screen column, not an offset: the tab after "ab" reaches column 8, "c" fills
    // it, and the mark at offset 4 is at column 9.
    EXPECT_EQ(fn("mkcol", "0"), "9");
    // Failure is -1 here but 0 for mkline, since column 0 is valid while lines count from 1.
    EXPECT_EQ(fn("mkcol", "3"), "-1");
    EXPECT_EQ(message(), "No mark 3 in this window");
    EXPECT_EQ(fn("mkline", "16"), "0");
    EXPECT_EQ(message(), "No mark 16 in this window");
    EXPECT_EQ(fn("mkline", "-1"), "0");
    wp->mark_line[5] = wp->dot_line->succ();
    wp->mark_off[5] = 4;
    EXPECT_EQ(fn("mkline", "5"), "2");
    EXPECT_EQ(fn("mkcol", "5"), "4");
}

TEST_F(Functions, Env) {
    setenv("ORMLE_TEST_VAR", "hello", 1);
    EXPECT_EQ(fn("env", "ORMLE_TEST_VAR"), "hello");
    unsetenv("ORMLE_TEST_VAR");
    EXPECT_EQ(fn("env", "ORMLE_TEST_VAR"), "");
    // a value too long for the result is refused, not cut
    std::string big(400, 'p');
    setenv("ORMLE_TEST_VAR", big.c_str(), 1);
    EXPECT_EQ(fn("env", "ORMLE_TEST_VAR"), "ERROR");
    EXPECT_EQ(message(), "%Value of ORMLE_TEST_VAR is too long");
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("ORMLE_TEST_VAR");
}

TEST_F(Functions, CallOfOverlongNameIsUnknown) {
    // a procedure name that cannot fit "[" name "]" must not be cut into
    // the name of another buffer
    std::string name(126, 'p');
    // This buffer is the trap: cutting the 126-letter name to 125 letters would find it, and the
    // call would no longer be an error.
    buffer_find(("[" + name.substr(0, 125) + "]").c_str(), true, B_INVISIBLE);
    EXPECT_EQ(fn("call", name.c_str()), "ERROR");
}

TEST(FunctionTable, SortedAndComplete) {
    TestEditor te;
    // Comparing neighbours is enough for both checks, as sorting puts names that share their first
    // three letters side by side.
    for (int i = 1; i < NFUNCS; ++i)
        EXPECT_LT(std::strcmp(function_name(i - 1), function_name(i)), 0) << function_name(i);
    // the first three letters select a function: they must be unique
    for (int i = 1; i < NFUNCS; ++i)
        EXPECT_NE(std::strncmp(function_name(i - 1), function_name(i), 3), 0) << function_name(i);
    EXPECT_STREQ(function_name(0), "abbrev");
    EXPECT_STREQ(function_name(NFUNCS - 1), "xlate");
}

}  // namespace
