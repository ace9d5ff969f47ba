// The pattern compiler and the matcher, as tables: pattern, text with the
// dot, modes, direction; the match, its groups and where the dot ends, or
// the compile message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/pattern.h"
#include "search/scan.h"
#include "text/charclass.h"
#include "support/harness.h"

namespace {

// '@' in test text marks the dot.
std::string D(const std::string& s) {
    // Every '@' is replaced, so a row cannot put a literal '@' in its text or in its expected
    // text. The same function prepares the text to search and the text to compare with, which
    // keeps the two forms alike.
    std::string out;
    for (char c : s) {
        if (c == '@') out += DOT;
        else out += c;
    }
    return out;
}

// One row type serves all the tables, and each test reads only the fields it needs. The fields
// from status on have defaults, so a Case written inside a test can stop at the count or the
// status.
struct Case {
    const char* name;
    // A line break is '\r' in the pattern and in the expected match, but '\n' in the text: "x\ry"
    // finds the end of "ax" and the start of "yb" in "ax\nyb\n". The string is handed on with
    // c_str(), so it would end at a null byte.
    std::string pattern;
    std::string text;     // '@' is the dot
    // These flags are stored in the buffer's modes. MAGIC also decides whether run_search compiles
    // the pattern before scanning.
    int modes;            // MAGIC, EXACT
    bool reverse;
    // Matches are counted without overlap: "ab" with count 2 in "ababxab" ends after the fourth
    // character. Zero acts as one, and a count above the number of matches makes the search fail.
    int count;
    int status = TRUE;    // what scan returns (or FALSE for a failed compile)
    std::string match = "";    // $match when found
    // Entry 0 is compared with group 1, entry 1 with group 2, and so on. An empty list checks no
    // groups, even if the pattern has some.
    std::vector<std::string> groups = {};
    std::string after = "";    // the text with '@' where the dot ends ("" = not checked)
    std::string message = "";  // the compile message, when the compile fails
};

// Prepares the editor from a row and searches once. When at_end is left at -1, it follows the
// direction: a forward search leaves the dot after the match and a reverse one before it, so "bc"
// searched backward in "abc@d" gives "a@bcd". Passing true or false overrides this.
int run_search(TestEditor& te, const Case& c, int at_end = -1) {
    if (at_end < 0) at_end = !c.reverse;
    te.set_text(D(c.text));
    te.editor().cur_buffer->modes = c.modes;
    // Setting the string drops any compiled pattern, as a test further down checks, so this has to
    // come before compile_pattern.
    set_search_string(c.pattern.c_str());
    // Without MAGIC nothing is compiled and the string is searched as it stands, which is why
    // "a.c" passes over "abc" and finds "a.c".
    if (c.modes & MAGIC) {
        // A failed compile ends here with -1 and no scan. CompileErrors expects this number and
        // does not look at the status of its rows.
        if (compile_pattern() != TRUE) return -1;
    }
    // The direction is used twice, to pick the list and to steer the scan. Both must come from the
    // same flag, since forward and reverse searches have separate lists.
    return scan(search_list(c.reverse), c.reverse, at_end != 0, c.count);
}

// The flags can be joined: with M | E, "[a-c]" is compiled and keeps case, so in "xxBb" it passes
// over "B" and takes "b".
const int M = MAGIC;
const int E = EXACT;

// Some rows pin down choices that are easy to break. A closure tries its longest run first, so
// "a.*b" takes all of "axxbyyb". '.' stops at a line break but "[^x]" crosses it. In "[z-a]" the
// dash is a member and 'b' is not. In "aabcbcd", "a*bcd" fails from the first 'a' and then matches
// "bcd" with an empty closure. The nested closures without a 'b' must rule out every way to split
// the run, work that grows steeply if each split is tried anew.
const std::vector<Case> cases = {
    {"plain_dot_is_literal", "a.c", "@abc a.c\n", 0, false, 1, TRUE, "a.c", {}, "abc a.c@\n"},
    {"magic_without_specials_is_plain", "a-c", "@xa-cx\n", M, false, 1, TRUE, "a-c", {}, "xa-c@x\n"},
    {"case_folds", "hello", "@say HeLLo\n", 0, false, 1, TRUE, "HeLLo", {}, ""},
    {"exact_keeps_case", "hello", "@say HeLLo\n", E, false, 1, FALSE, "", {}, "@say HeLLo\n"},
    {"class_folds", "[a-c]", "@xxB\n", M, false, 1, TRUE, "B", {}, ""},
    {"class_exact", "[a-c]", "@xxBb\n", M | E, false, 1, TRUE, "b", {}, ""},
    {"break_in_string", "x\ry", "@ax\nyb\n", 0, false, 1, TRUE, "x\ry", {}, "ax\ny@b\n"},
    {"break_in_string_magic", "x\ry", "@ax\nyb\n", M, false, 1, TRUE, "x\ry", {}, ""},
    {"line_start", "^abc", "@xabc\nabc\n", M, false, 1, TRUE, "abc", {}, "xabc\nabc@\n"},
    {"line_end", "abc$", "@abcx abc\n", M, false, 1, TRUE, "abc", {}, "abcx abc@\n"},
    {"dollar_inside_is_literal", "a$b", "@ab a$b\n", M, false, 1, TRUE, "a$b", {}, ""},
    {"caret_inside_is_literal", "a^b", "@a^b\n", M, false, 1, TRUE, "a^b", {}, ""},
    {"star_none", "ab*c", "@xacx\n", M, false, 1, TRUE, "ac", {}, ""},
    {"star_one", "ab*c", "@xabcx\n", M, false, 1, TRUE, "abc", {}, ""},
    {"star_many", "ab*c", "@xabbbcx\n", M, false, 1, TRUE, "abbbc", {}, ""},
    {"plus_needs_one", "ab+c", "@ac\n", M, false, 1, FALSE, "", {}, ""},
    {"plus_many", "ab+c", "@ac abbc\n", M, false, 1, TRUE, "abbc", {}, ""},
    {"question_none", "ab?c", "@ac\n", M, false, 1, TRUE, "ac", {}, ""},
    {"question_one", "ab?c", "@abc\n", M, false, 1, TRUE, "abc", {}, ""},
    {"question_not_two", "ab?c", "@abbc\n", M, false, 1, FALSE, "", {}, ""},
    {"star_longest_first", "a.*b", "@axxbyyb\n", M, false, 1, TRUE, "axxbyyb", {}, "axxbyyb@\n"},
    {"any_stops_at_line_end", "a.*b", "@axx\nb\n", M, false, 1, FALSE, "", {}, ""},
    {"not_class_crosses_lines", "a[^x]*b", "@a1\n2b\n", M, false, 1, TRUE, "a1\r2b", {}, ""},
    {"leading_star", "[^x]*", "@abc\nde\n", M, false, 1, TRUE, "abc\rde\r", {}, ""},
    {"two_groups", "\\(foo\\)\\(bar\\)", "@xfoobar\n", M, false, 1, TRUE, "foobar", {"foo", "bar"}, ""},
    {"groups_in_reverse", "\\(ab\\)c", "abc@\n", M, true, 1, TRUE, "abc", {"ab"}, "@abc\n"},
    {"groups_reverse_two", "\\(a\\)\\(b*\\)c", "xabbc@\n", M, true, 1, TRUE, "abbc", {"a", "bb"}, ""},
    {"group_with_break", "\\(a\rb\\)", "@a\nb\n", M, false, 1, TRUE, "a\rb", {"a\rb"}, ""},
    {"literal_close_paren", "abc\\)", "@abc)\n", M, false, 1, TRUE, "abc)", {}, ""},
    {"escaped_special", "a\\.c", "@abc a.c\n", M, false, 1, TRUE, "a.c", {}, ""},
    {"escaped_then_closure", "x\\.*y", "@x...y\n", M, false, 1, TRUE, "x...y", {}, ""},
    {"last_backslash_literal", "a\\", "@xa\\\n", M, false, 1, TRUE, "a\\", {}, ""},
    {"lone_backslash", "\\", "@x\\y\n", M, false, 1, TRUE, "\\", {}, ""},
    {"class_dash_first", "[-a]", "@xx-\n", M, false, 1, TRUE, "-", {}, ""},
    {"class_dash_last", "[a-]", "@xx-\n", M | E, false, 1, TRUE, "-", {}, ""},
    {"class_dash_backward_range", "[z-a]", "@xx-\n", M, false, 1, TRUE, "-", {}, ""},
    {"class_backward_range_no_b", "[z-a]", "@bb\n", M | E, false, 1, FALSE, "", {}, ""},
    {"class_escaped_bracket", "[\\]]", "@ab]\n", M, false, 1, TRUE, "]", {}, ""},
    {"class_high_range", "[\xE0-\xFD]", "@abc\xE9z\n", M | E, false, 1, TRUE, "\xE9", {}, ""},
    {"class_range_to_ff", "[\xF0-\xFF]+", "@a\xFE\xFF\n", M, false, 1, TRUE, "\xFE\xFF", {}, ""},
    {"class_high_folds", "[\xE9]", "@a\xC9\n", M, false, 1, TRUE, "\xC9", {}, ""},
    {"high_bytes_fold_plain", "\xE9t\xE9", "@\xC9T\xC9\n", 0, false, 1, TRUE, "\xC9T\xC9", {}, ""},
    {"not_class_folds", "[^a]", "@Ab\n", M, false, 1, TRUE, "b", {}, ""},
    {"word_edges", "\\<the\\>", "@other them the\n", M, false, 1, TRUE, "the", {}, "other them the@\n"},
    {"word_start_at_line_start", "\\<ab", "@ab\n", M, false, 1, TRUE, "ab", {}, ""},
    {"not_class_to_buffer_end", "[^x]*", "abc@\n", M, false, 1, FALSE, "", {}, ""},
    {"end_of_last_line_finds_nothing", "$", "abc@\n", M, false, 1, FALSE, "", {}, ""},
    {"end_of_buffer_finds_nothing", "a", "a\n@", 0, false, 1, FALSE, "", {}, ""},
    {"reverse_ending_at_dot", "bc", "abc@d\n", 0, true, 1, TRUE, "bc", {}, "a@bcd\n"},
    {"reverse_magic_string", "b.c", "ab.cxb-c@\n", M, true, 1, TRUE, "b-c", {}, "ab.cx@b-c\n"},
    {"reverse_break", "x\ry", "ax\nyb@\n", 0, true, 1, TRUE, "x\ry", {}, "a@x\nyb\n"},
    {"reverse_from_buffer_end", "b\r", "ab\n@", 0, true, 1, TRUE, "b\r", {}, "a@b\n"},
    {"reverse_at_start_finds_nothing", "a", "@abc\n", 0, true, 1, FALSE, "", {}, ""},
    {"count_skips_adjacent", "ab", "@ababxab\n", 0, false, 2, TRUE, "ab", {}, "ababxab@\n"},
    {"count_zero_is_one", "ab", "@xab\n", 0, false, 0, TRUE, "ab", {}, "xab@\n"},
    {"count_too_high", "ab", "@ab ab\n", 0, false, 2000000000, FALSE, "", {}, "@ab ab\n"},
    {"empty_buffer", "a", "@", 0, false, 1, FALSE, "", {}, ""},
    {"empty_buffer_reverse", "a", "@", 0, true, 1, FALSE, "", {}, ""},
    {"empty_string_finds_nothing", "", "@abc\n", 0, false, 1, FALSE, "", {}, ""},
    {"empty_string_reverse", "", "abc@\n", 0, true, 1, FALSE, "", {}, ""},
    {"nested_closures_fail", "a*a*a*a*a*b", "@aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", M, false, 1, FALSE, "", {}, ""},
    {"nested_closures_match", "a*a*a*b", "@xaaaab\n", M, false, 1, TRUE, "aaaab", {}, ""},
    {"closure_then_string", "a*bcd", "@aabcbcd\n", M, false, 1, TRUE, "bcd", {}, ""},
    {"closure_memo_keeps_rule", "x*\\(y*\\)z", "@xxyyqxyz\n", M, false, 1, TRUE, "xyz", {"y"}, ""},
    {"reverse_closure", "a+b", "xaab@c\n", M, true, 1, TRUE, "aab", {}, "x@aabc\n"},
    {"reverse_star_longest", "ba*", "baaa@\n", M, true, 1, TRUE, "baaa", {}, "@baaa\n"},
    {"line_start_reverse", "^a", "xa\nab@\n", M, true, 1, TRUE, "a", {}, "xa\n@ab\n"},
};

// A ']' straight after '[' closes the class, so "[]abc]" is an empty class; a member ']' has to be
// written "\\]". A "\\(" without its end is an error, whereas the table above takes a lone "\\)"
// as a literal. The messages are compared whole, including a leading '%'.
const std::vector<Case> compile_errors = {
    {"ten_groups", "\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)", "@x\n", M, false, 1,
     FALSE, "", {}, "", "Too many groups"},
    {"group_not_ended", "\\(abc", "@x\n", M, false, 1, FALSE, "", {}, "", "Group not ended"},
    {"open_at_end", "ab\\(", "@x\n", M, false, 1, FALSE, "", {}, "", "Group not ended"},
    {"empty_class", "[]abc]", "@x\n", M, false, 1, FALSE, "", {}, "", "%No characters in character class"},
    {"class_not_ended", "[abc", "@x\n", M, false, 1, FALSE, "", {}, "", "%Character class not ended"},
    {"class_backslash_at_end", "[ab\\", "@x\n", M, false, 1, FALSE, "", {}, "", "%Character class not ended"},
};

// Runs a case and checks its status, match, groups and resulting text.
void expect_case(TestEditor& te, const Case& c) {
    int st = run_search(te, c);
    // ASSERT leaves this function at once on a mismatch, so match and groups are not compared
    // after a wrong status. It needs a function that returns void. The message is printed because
    // it explains a -1 from a failed compile.
    ASSERT_EQ(st, c.status) << te.message();
    if (st == TRUE) {
        // Checked only after a find, so the empty match in a FALSE row asserts nothing.
        EXPECT_EQ(match_text(), c.match);
        for (size_t i = 0; i < c.groups.size(); ++i) EXPECT_EQ(group_text((int)i + 1), c.groups[i]) << i + 1;
    }
    // This runs after a failed search too. Rows such as count_too_high repeat their starting text
    // here to require that the dot has not moved.
    if (!c.after.empty()) {
        EXPECT_EQ(te.text(), D(c.after));
    }
}

class MatcherTable : public ::testing::TestWithParam<Case> {};

// Each row is a test of its own with a new editor, so no pattern, match or mark carries over from
// another row. The locale flag stays as TestEditor leaves it, unlike in the two locale tables.
TEST_P(MatcherTable, Matches) {
    const Case& c = GetParam();
    TestEditor te;
    expect_case(te, c);
}

// The row's name becomes part of the test name, so it must be unique within its table and use only
// letters, digits and underscores. Different tables may share a name, as with class_exact, because
// their suites differ.
INSTANTIATE_TEST_SUITE_P(Search, MatcherTable, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

class CompileErrors : public ::testing::TestWithParam<Case> {};

TEST_P(CompileErrors, FailWithMessage) {
    const Case& c = GetParam();
    TestEditor te;
    EXPECT_EQ(run_search(te, c), -1);
    EXPECT_EQ(te.message(), c.message);
    // A failed compile must leave both lists empty, with the end marker first, so that no
    // half-built pattern can be run.
    EXPECT_EQ(te.editor().search.forward_list[0].kind, PE_END);
    EXPECT_EQ(te.editor().search.reverse_list[0].kind, PE_END);
    // The count has to be zero even where groups were opened before the error, as in "\\(abc".
    EXPECT_EQ(te.editor().search.group_count, 0);
}

INSTANTIATE_TEST_SUITE_P(Search, CompileErrors, ::testing::ValuesIn(compile_errors),
                         [](const auto& info) { return std::string(info.param.name); });

// UTF-8 text: characters, not bytes, with simple case folding.
const std::vector<Case> utf8_cases = {
    {"folds_latin", "café", "@le CAFÉ\n", 0, false, 1, TRUE, "CAFÉ", {}, "le CAFÉ@\n"},
    {"folds_latin_reverse", "CAFÉ", "un café@\n", 0, true, 1, TRUE, "café", {}, "un @café\n"},
    {"folds_every_letter", "äöü", "@xÄÖÜ\n", 0, false, 1, TRUE, "ÄÖÜ", {}, ""},
    {"folds_cyrillic_magic", "привет.", "@ПРИВЕТ!\n", M, false, 1, TRUE, "ПРИВЕТ!", {}, ""},
    {"exact_keeps_case", "café", "@CAFÉ café\n", E, false, 1, TRUE, "café", {}, "CAFÉ café@\n"},
    {"exact_misses_other_case", "é", "@CAFÉ\n", E, false, 1, FALSE, "", {}, "@CAFÉ\n"},
    {"exact_reverse", "é", "éÉ@\n", E, true, 1, TRUE, "é", {}, "@éÉ\n"},
    {"longer_fold", "straße", "@STRAẞE\n", 0, false, 1, TRUE, "STRAẞE", {}, "STRAẞE@\n"},
    {"longer_fold_first", "ßx", "@aẞX\n", 0, false, 1, TRUE, "ẞX", {}, "aẞX@\n"},
    {"longer_fold_reverse", "aẞ", "Aß b@\n", 0, true, 1, TRUE, "Aß", {}, "@Aß b\n"},
    // a literal whose first character has case forms of other byte lengths
    {"longer_fold_then_key", "ßmark", "@aSSmark ẞMARK\n", 0, false, 1, TRUE, "ẞMARK", {}, "aSSmark ẞMARK@\n"},
    {"longer_fold_then_key_reverse", "ßmark", "ßmark xẞMARK y@\n", 0, true, 1, TRUE, "ẞMARK", {}, "ßmark x@ẞMARK y\n"},
    {"key_between_longer_folds", "ßxyzß", "@ẞxyZ ẞXYZß\n", 0, false, 1, TRUE, "ẞXYZß", {}, "ẞxyZ ẞXYZß@\n"},
    {"key_between_longer_folds_reverse", "ßxyzß", "aßxyzẞ ßxyz@\n", 0, true, 1, TRUE, "ßxyzẞ", {}, "a@ßxyzẞ ßxyz\n"},
    {"key_after_count", "ωab", "@Ωab ωAB Ωab\n", 0, false, 2, TRUE, "ωAB", {}, "Ωab ωAB@ Ωab\n"},
    {"key_after_count_reverse", "ωab", "Ωab ωAB Ωab@\n", 0, true, 2, TRUE, "ωAB", {}, "Ωab @ωAB Ωab\n"},
    {"key_after_overlapping", "ßaa", "@xßaaa\n", 0, false, 1, TRUE, "ßaa", {}, "xßaa@a\n"},
    {"key_after_start_before_dot", "ßaß", "@ßaßaß\n", 0, false, 2, FALSE, "", {}, "@ßaßaß\n"},
    {"key_after_start_before_dot_reverse", "ßaß", "ßaßaß@\n", 0, true, 2, FALSE, "", {}, "ßaßaß@\n"},
    {"key_after_dot_in_prefix", "ßaß", "ß@aßaßaß\n", 0, false, 1, TRUE, "ßaß", {}, "ßaßaß@aß\n"},
    {"key_after_longest_run", "ßabẞcdef", "@ßabẞcde ẞABßCDEF\n", 0, false, 1, TRUE, "ẞABßCDEF", {}, ""},
    {"key_after_at_buffer_start", "ßab", "@ab ßab\n", 0, false, 1, TRUE, "ßab", {}, "ab ßab@\n"},
    {"key_after_line_end", "ß\rab", "@xẞ\nAB\n", 0, false, 1, TRUE, "ẞ\rAB", {}, ""},
    {"key_after_reverse_misses", "ßxyzß", "aßxyzẞ ßxyz ẞXYZß@\n", E, true, 1, FALSE, "", {}, "aßxyzẞ ßxyz ẞXYZß@\n"},
    {"key_after_exact", "ßmark", "@ẞmark ßMARK ßmark\n", E, false, 1, TRUE, "ßmark", {}, "ẞmark ßMARK ßmark@\n"},
    {"final_sigma_folds", "σ", "@aς\n", 0, false, 1, TRUE, "ς", {}, ""},
    {"count_of_characters", "é", "@éaÉaé\n", 0, false, 3, TRUE, "é", {}, "éaÉaé@\n"},
    {"count_reverse", "ü", "üxüxü@\n", 0, true, 2, TRUE, "ü", {}, "üx@üxü\n"},
    {"kelvin_sign_is_not_k", "k", "@\u212A\n", 0, false, 1, FALSE, "", {}, ""},
    {"k_is_not_kelvin_sign", "\u212A", "@kK\n", 0, false, 1, FALSE, "", {}, ""},
    {"long_s_is_not_s", "ſ", "@sS\n", 0, false, 1, FALSE, "", {}, ""},
    {"kelvin_sign_finds_itself", "\u212A", "@k\u212A\n", 0, false, 1, TRUE, "\u212A", {}, ""},
    {"dot_is_one_character", "caf.", "@café!\n", M, false, 1, TRUE, "café", {}, "café@!\n"},
    {"dot_reverse", ".é", "aüé@\n", M, true, 1, TRUE, "üé", {}, "a@üé\n"},
    {"dot_takes_a_stray_byte", "a.b", "@a\xC3" "b\n", M, false, 1, TRUE, "a\xC3" "b", {}, ""},
    {"stray_byte_not_inside_character", "\xA9", "@é\xA9\n", E, false, 1, TRUE, "\xA9", {}, "é\xA9@\n"},
    {"stray_lead_not_inside_character", "\xC3", "@é\n", E, false, 1, FALSE, "", {}, ""},
    {"class_of_characters", "[äöü]+", "@xÖäÜy\n", M, false, 1, TRUE, "ÖäÜ", {}, ""},
    {"class_exact", "[äöü]+", "@xÖäÜy\n", M | E, false, 1, TRUE, "ä", {}, ""},
    {"class_code_point_range", "[à-ÿ]+", "@abéèz\n", M, false, 1, TRUE, "éè", {}, ""},
    {"class_range_folds", "[à-ÿ]", "@aÉ\n", M, false, 1, TRUE, "É", {}, ""},
    {"class_range_exact", "[à-ÿ]", "@aÉ\n", M | E, false, 1, FALSE, "", {}, ""},
    {"not_class_of_characters", "[^ä]", "@Äb\n", M, false, 1, TRUE, "b", {}, ""},
    {"not_class_whole_character", "x[^a]y", "@x€y\n", M, false, 1, TRUE, "x€y", {}, ""},
    {"class_mixed_ascii_and_greek", "[a-cα-γ]+", "@zΑbΓd\n", M, false, 1, TRUE, "ΑbΓ", {}, ""},
    {"star_gives_back_whole_character", "xé*é", "@xééé\n", M, false, 1, TRUE, "xééé", {}, ""},
    {"question_whole_character", "aü?b", "@aüb\n", M, false, 1, TRUE, "aüb", {}, ""},
    {"closure_reverse", "a.*é", "aüüéx@\n", M, true, 1, TRUE, "aüüé", {}, "@aüüéx\n"},
    {"closure_over_lines", "é[^x]*ü", "@é1\n€ü\n", M, false, 1, TRUE, "é1\r€ü", {}, ""},
    {"word_edges_any_script", "\\<λ", "@αλ λ\n", M, false, 1, TRUE, "λ", {}, "αλ λ@\n"},
    {"word_end_any_script", "été\\>", "@étéé été\n", M, false, 1, TRUE, "été", {}, "étéé été@\n"},
    {"groups_hold_characters", "\\(é+\\)\\(.\\)", "@xééü\n", M, false, 1, TRUE, "ééü", {"éé", "ü"}, ""},
    {"groups_reverse", "\\(ö\\)\\(.\\)", "aöü@\n", M, true, 1, TRUE, "öü", {"ö", "ü"}, ""},
    {"string_after_closure", "a*bé", "@aabÉ\n", M, false, 1, TRUE, "aabÉ", {}, ""},
    {"break_in_string", "é\rà", "@xé\nà\n", 0, false, 1, TRUE, "é\rà", {}, ""},
    {"escaped_lone_bytes_stay_apart", "\xCE\\\xBB", "@λ\xCE\xBB\n", M, false, 1, FALSE, "", {}, ""},
    {"ascii_fast_path_untouched", "abc", "@éabcé\n", 0, false, 1, TRUE, "abc", {}, "éabc@é\n"},
};

// The same kinds of pattern in the C locale: every byte is a character.
const std::vector<Case> c_locale_cases = {
    {"no_fold_past_latin1_bytes", "café", "@CAFÉ\n", 0, false, 1, FALSE, "", {}, ""},
    {"dot_is_one_byte", "caf.", "@café!\n", M, false, 1, TRUE, "caf\xC3", {}, ""},
    {"class_holds_bytes", "[ö]", "@\xB6\n", M | E, false, 1, TRUE, "\xB6", {}, ""},
    {"lead_byte_inside_character", "\xC3", "@é\n", E, false, 1, TRUE, "\xC3", {}, ""},
    {"star_takes_the_last_byte", "xé*", "@xé\xA9\xA9\n", M | E, false, 1, TRUE, "xé\xA9\xA9", {}, ""},
    {"count_of_bytes", "\xA9", "@éé\n", E, false, 2, TRUE, "\xA9", {}, "éé@\n"},
    {"reverse_bytes", ".", "é@\n", M, true, 1, TRUE, "\xA9", {}, ""},
};

// Matches here can differ from the pattern in byte length: 'ß' takes two bytes and 'ẞ' three, so
// "straße" with 7 bytes finds "STRAẞE" with 8. The end of a match therefore cannot be worked out
// from the pattern's length. Folding has exceptions: the Kelvin sign and 'k' do not find each
// other, and neither does 'ſ' find 's'.
class Utf8MatcherTable : public ::testing::TestWithParam<Case> {};

// Stray bytes count as characters of their own but are not found inside a valid one: "\xC3" misses
// in "é", though that is its first byte. Some rows split a literal after "\xC3" because a
// following 'b' would be read as another hex digit.
TEST_P(Utf8MatcherTable, Matches) {
    const Case& c = GetParam();
    TestEditor te;
    // The flag is set before charclass_init so that the set-up runs with the new value, and both
    // come before the pattern is compiled or searched.
    te.editor().set.utf8 = true;
    charclass_init();
    expect_case(te, c);
}

INSTANTIATE_TEST_SUITE_P(Search, Utf8MatcherTable, ::testing::ValuesIn(utf8_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same text gives other results when bytes count. 'é' is C3 A9 and 'É' is C3 89, and A9 and 89
// do not fold together, so "café" misses "CAFÉ". "caf." takes only the first byte of 'é', and in
// "xé*" the star repeats just A9.
class CLocaleMatcherTable : public ::testing::TestWithParam<Case> {};

TEST_P(CLocaleMatcherTable, MatchesBytes) {
    const Case& c = GetParam();
    TestEditor te;
    // Set explicitly rather than left to the editor's default, and again ahead of charclass_init.
    te.editor().set.utf8 = false;
    charclass_init();
    expect_case(te, c);
}

INSTANTIATE_TEST_SUITE_P(Search, CLocaleMatcherTable, ::testing::ValuesIn(c_locale_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two marks hold the edges of the match in search order, not text order. For "bc" in "abcd"
// the edges are offsets 1 and 3: forward gives 1 then 3, reverse gives 3 then 1.
TEST(Matcher, MarksTenAndElevenHoldTheMatch) {
    TestEditor te;
    Case c{"", "bc", "@abcd\n", 0, false, 1, TRUE};
    ASSERT_EQ(run_search(te, c), TRUE);
    Window* wp = te.editor().cur_window;
    EXPECT_EQ(wp->mark_off[10], 1);
    EXPECT_EQ(wp->mark_off[11], 3);
    Case r{"", "bc", "abcd@\n", 0, true, 1, TRUE};
    ASSERT_EQ(run_search(te, r), TRUE);
    EXPECT_EQ(wp->mark_off[10], 3);
    EXPECT_EQ(wp->mark_off[11], 1);
}

// Covers the two placements that run_search does not choose by itself: before the match going
// forward, and after it going back.
TEST(Matcher, DotAtStartWhenAsked) {
    TestEditor te;
    Case c{"", "cd", "@abcde\n", 0, false, 1, TRUE};
    // The false becomes 0, not -1, so the default for the direction is not applied.
    ASSERT_EQ(run_search(te, c, false), TRUE);
    EXPECT_EQ(te.text(), D("ab@cde\n"));
    Case r{"", "bc", "abcde@\n", 0, true, 1, TRUE};
    ASSERT_EQ(run_search(te, r, true), TRUE);
    EXPECT_EQ(te.text(), D("abc@de\n"));
}

TEST(Matcher, PlainMatchLeavesNoGroupsOfAnEarlierOne) {
    TestEditor te;
    Case c{"", "\\(a\\)b", "@xab\n", M, false, 1, TRUE};
    ASSERT_EQ(run_search(te, c), TRUE);
    EXPECT_STREQ(group_text(1), "a");
    // a later plain search: the old group records point at freed lines
    te.set_text(D("@yab\n"));
    // With MAGIC off there is no compile step that could reset the groups. The plain search has to
    // do without one and still leave group 1 empty.
    te.editor().cur_buffer->modes = 0;
    set_search_string("ab");
    ASSERT_EQ(scan(search_list(false), false, true, 1), TRUE);
    EXPECT_STREQ(match_text(), "ab");
    EXPECT_STREQ(group_text(1), "");
}

// A new string must clear everything that belonged to the old one: the compiled list and also the
// text of the last match.
TEST(Matcher, SettingTheStringDropsTheCompiledPattern) {
    TestEditor te;
    Case c{"", "a.c", "@abc\n", M, false, 1, TRUE};
    ASSERT_EQ(run_search(te, c), TRUE);
    EXPECT_NE(te.editor().search.forward_list[0].kind, PE_END);
    set_search_string("zz");
    EXPECT_EQ(te.editor().search.forward_list[0].kind, PE_END);
    EXPECT_STREQ(match_text(), "");
    // The skip table and the reversed pattern are ready as soon as the string is set, with no
    // compile or scan in between. The last index of "zz" is 2 - 1 = 1.
    EXPECT_EQ(te.editor().search.forward_table.last_index, 1);
    EXPECT_STREQ(te.editor().search.reversed_pattern, "zz");
}

TEST(Matcher, LongestPatternAndLongMatchKeptWhole) {
    TestEditor te;
    // 127 characters is the longest search string that is kept. The line is longer, so the plain
    // match must stop after 127 of its 500 characters.
    std::string pat(127, 'q');
    std::string line(500, 'q');
    Case c{"", pat, "@" + line + "\n", 0, false, 1, TRUE};
    ASSERT_EQ(run_search(te, c), TRUE);
    EXPECT_EQ(std::string(match_text()), pat);
    // a match far longer than any fixed buffer
    Case big{"", "q+", "@" + line + "\n" , M, false, 1, TRUE};
    // The closure takes the whole line, so a pattern of two characters yields a match of 500 that
    // must come back uncut.
    ASSERT_EQ(run_search(te, big), TRUE);
    EXPECT_EQ(std::string(match_text()), line);
    // a longer string is cut to 127 characters
    set_search_string(std::string(200, 'q').c_str());
    EXPECT_EQ(std::string(te.editor().search.search_pattern), pat);
}

TEST(Matcher, OutOfMemoryWhileSavingTheMatch) {
    TestEditor te;
    Case c{"", "bc", "@abcd\n", 0, false, 1, TRUE};
    te.set_text(D(c.text));
    set_search_string("bc");
    // Allocations are made to fail only after the text and string are in place, so the failure
    // falls within scan. This is why run_search is not used here: it would set up and scan in one
    // go.
    te.editor().mem.fail_count = 1000;
    int st = scan(search_list(false), false, true, 1);
    // Turned off before the checks, which may need memory themselves.
    te.editor().mem.fail_count = 0;
    // Running out of memory is reported as ABORTED, so a caller can tell it from a plain miss. The
    // text must be unchanged; it is read without the dot, so the dot's place is not checked.
    EXPECT_EQ(st, ABORTED);
    EXPECT_EQ(te.message(), "%Out of memory");
    EXPECT_EQ(te.text(false), "abcd\n");
}

TEST(Matcher, SkipTables) {
    TestEditor te;
    SkipTable t;
    // For each byte the table holds the distance from its last place in the pattern to the
    // pattern's end. In "abca", 'b' at index 1 gives 3 - 1 = 2 and 'c' at 2 gives 1, while a byte
    // that does not occur gives the full length, 4. Both cases of a letter get the same value.
    fill_skip_table(&t, reinterpret_cast<const unsigned char*>("abca"), 4);
    EXPECT_EQ(t.last_index, 3);
    EXPECT_EQ(t.skip['a'], 0);
    EXPECT_EQ(t.skip['A'], 0);
    EXPECT_EQ(t.skip['b'], 2);
    EXPECT_EQ(t.skip['C'], 1);
    EXPECT_EQ(t.skip['z'], 4);
    // The first 'a', at index 0, gave 3 - 0 = 3. That earlier distance is added to the last index,
    // 3, so the jump is 6.
    EXPECT_EQ(t.jump, 3 + 3);   // 'a' was 3 before it became 0
    // The same table is filled again, so the old last index must be replaced. With length 0 the
    // pointer may be null, and the last index becomes -1.
    fill_skip_table(&t, nullptr, 0);
    EXPECT_EQ(t.last_index, -1);
}

// The expected elements leave out the end marker, which the test checks separately. For a group
// the text is its digit, so "2" stands for group 2; for RE_MATCH the text is not read.
struct ReplCase {
    const char* name;
    std::string repl;
    int magic;
    std::vector<std::pair<int, std::string>> elems;   // kind, text or group digit
};

// An escaped character ends its string piece, so "a\\&b" gives "a&" and then "b". A backslash at
// the very end stays as a literal. Strings without specials leave the list empty and the magic
// flag at 0.
TEST(Replacement, Compiles) {
    const std::vector<ReplCase> table = {
        {"amp_wraps", "<&>", 1, {{RE_STRING, "<"}, {RE_MATCH, ""}, {RE_STRING, ">"}}},
        {"groups", "\\2-\\1", 1, {{RE_GROUP, "2"}, {RE_STRING, "-"}, {RE_GROUP, "1"}}},
        {"escaped_amp", "a\\&b", 1, {{RE_STRING, "a&"}, {RE_STRING, "b"}}},
        {"last_backslash", "ab\\", 1, {{RE_STRING, "ab\\"}}},
        {"plain", "abc", 0, {}},
        {"empty", "", 0, {}},
    };
    // One editor serves all rows, so each compile must also wipe the result before it. The plain
    // row would fail if the list left by last_backslash were still there.
    TestEditor te;
    for (const ReplCase& c : table) {
        set_replace_string(c.repl.c_str());
        ASSERT_EQ(compile_replacement(), TRUE) << c.name;
        const SearchState& s = te.editor().search;
        EXPECT_EQ(s.replace_is_magic, c.magic) << c.name;
        // Declared outside the loop because its final value is where the end marker is expected.
        size_t i = 0;
        for (; i < c.elems.size(); ++i) {
            const ReplaceElement& e = s.replace_list[i];
            // ASSERT stops at the first wrong kind, so a list that ends early is not read past its
            // end and a string is compared only in a string element.
            ASSERT_EQ(e.kind, c.elems[i].first) << c.name << " " << i;
            if (e.kind == RE_STRING) {
                EXPECT_STREQ(e.str, c.elems[i].second.c_str()) << c.name;
            }
            if (e.kind == RE_GROUP) {
                EXPECT_EQ(e.value, c.elems[i].second[0] - '0') << c.name;
            }
        }
        EXPECT_EQ(s.replace_list[i].kind, RE_END) << c.name;
    }
}

}  // namespace

// There is no 'y' in the text, so from each start the closure runs to the end of the buffer and
// then gives back characters in vain. That keeps the search busy long enough for the abort key to
// be noticed.
TEST(Matcher, AbortKeyStopsALongSearch) {
    TestEditor te;
    te.set_text(D("@" + std::string(300000, 'a') + "\n"));
    te.editor().cur_buffer->modes = MAGIC;
    set_search_string("[^x]*y");
    ASSERT_EQ(compile_pattern(), TRUE);
    // With no grace period, the search may look for keys from the start instead of first running
    // for a while.
    te.editor().search.abort_grace_ms = 0;
    // An ordinary key is queued ahead of the abort key, so the search has to look past it to find
    // the abort and must not lose it.
    te.term().add_key('q');
    te.term().add_key(te.editor().loop.abort_key);
    EXPECT_EQ(scan(search_list(false), false, true, 1), ABORTED);
    EXPECT_EQ(te.message(), "[Aborted]");
    // An aborted search leaves the dot where it was, as a failed one does.
    EXPECT_EQ(te.text(), D("@" + std::string(300000, 'a') + "\n"));
    // the other key typed is kept for later
    EXPECT_EQ(te.term().read_key(), 'q');
}
