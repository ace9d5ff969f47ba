// The shipped colouring rules: one text per language, written in the
// command language a user writes rules in. A token holds at most 127 bytes,
// so long lists of words take several lines.
#include "app/rules.h"

#include <cstring>
#include <string>

#include "core/editor.h"
#include "display/syntax.h"
#include "macro/cmdline.h"

namespace {

// This text names no language itself. It goes to whichever language the head piece before it
// opened, so it must follow c_head or cpp_head. Inside a quoted word ~" stands for a plain quote,
// while backslashes reach the pattern as they are. The string regions also end at $, so an
// unclosed quote colours no further than its own line.
const char* const c_common = R"rules(language-region comment "/\*" "\*/" ""
language-region comment "//" "$" "\"
language-region string "~"" "~"|$" "\"
language-region string "'" "'|$" "\"
language-pattern preprocessor "^[ \t]*#[ \t]*include[ \t]*<[^>]*>"
language-pattern preprocessor "^[ \t]*#[ \t]*[A-Za-z_]+"
language-pattern number "0[xX][0-9a-fA-F']+[uUlL]*|0[bB][01']+[uUlL]*"
language-pattern number "[0-9][0-9']*(\.[0-9']*)?([eE][-+]?[0-9]+)?[uUlLfF]*|\.[0-9]+([eE][-+]?[0-9]+)?[fFlL]?"
language-pattern function "[A-Za-z_][A-Za-z_0-9]*\=[ \t]*\("
language-keywords keyword "auto break case const continue default do else enum extern for goto if inline register"
language-keywords keyword "restrict return sizeof static struct switch typedef union volatile while"
language-keywords keyword "_Alignas _Alignof _Atomic _Generic _Noreturn _Static_assert _Thread_local"
language-keywords type "char double float int long short signed unsigned void _Bool _Complex bool size_t ssize_t"
language-keywords type "ptrdiff_t intptr_t uintptr_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t"
language-keywords type "FILE va_list off_t wchar_t"
language-keywords constant "NULL true false EOF stdin stdout stderr"
)rules";

// Only the words C++ has beyond C. It has no define-language line, so it must come right after the
// C++ head and the shared rules.
const char* const cpp_extra = R"rules(language-keywords keyword "class namespace template typename public private protected virtual override final"
language-keywords keyword "new delete this operator friend using try catch throw noexcept constexpr consteval constinit"
language-keywords keyword "decltype explicit mutable static_cast dynamic_cast reinterpret_cast const_cast"
language-keywords keyword "co_await co_return co_yield concept requires export import module thread_local alignas alignof"
language-keywords type "std string string_view vector map unordered_map set unique_ptr shared_ptr char8_t char16_t char32_t"
language-keywords constant "nullptr"
)rules";

// The raw string needs its own delimiter: the function pattern ends in \)" and a plain R"( would
// stop there. Between single quotes the shell takes a backslash as an ordinary character, so that
// region has an empty last field where the double-quoted one has a backslash.
const char* const shell = R"rules(define-language shell
language-files "*.sh *.bash *.ksh *.zsh .bashrc .bash_profile .profile .zshrc .kshrc"
language-first-line "^#!.*[/ ](ba|da|k|z)?sh\b"
language-pattern variable "\$[A-Za-z_][A-Za-z_0-9]*|\$\{[^}]*\}|\$[0-9#?@*$!-]"
language-region string "<<-?[ \t]*[~"']?[A-Za-z_][A-Za-z_0-9]*[~"']?" "^\t*\1$" ""
language-region comment "#" "$" ""
language-region string "~"" "~"" "\"
language-region string "'" "'" ""
language-region string "`" "`" "\"
language-pattern number "[0-9]+\b"
language-pattern function "[A-Za-z_][A-Za-z_0-9]*\=[ \t]*\([ \t]*\)"
language-keywords keyword "if then else elif fi for while until do done case esac in function select return exit"
language-keywords keyword "break continue local export readonly shift set unset trap eval exec source alias declare typeset"
)rules";

// The triple-quoted regions stand ahead of the one-line ones, because """ also begins with the
// single quote sign those accept. Only the one-line regions end at $, since a triple-quoted string
// may span lines.
const char* const python = R"rules(define-language Python
language-files "*.py *.pyw *.pyi SConstruct SConscript"
language-first-line "^#!.*python"
language-region comment "#" "$" ""
language-region string "[rRbBuUfF]?[rRbBuUfF]?~"~"~"" "~"~"~"" "\"
language-region string "[rRbBuUfF]?[rRbBuUfF]?'''" "'''" "\"
language-region string "[rRbBuUfF]?[rRbBuUfF]?~"" "~"|$" "\"
language-region string "[rRbBuUfF]?[rRbBuUfF]?'" "'|$" "\"
language-pattern preprocessor "@[A-Za-z_][A-Za-z_0-9.]*"
language-pattern number "0[xXoObB][0-9a-fA-F_]+[lL]?"
language-pattern number "[0-9][0-9_]*(\.[0-9_]*)?([eE][-+]?[0-9]+)?[jJlL]?|\.[0-9]+([eE][-+]?[0-9]+)?[jJ]?"
language-pattern function "[A-Za-z_][A-Za-z_0-9]*\=[ \t]*\("
language-keywords keyword "and as assert async await break class continue def del elif else except finally for from"
language-keywords keyword "global if import in is lambda nonlocal not or pass raise return try while with yield match case"
language-keywords constant "True False None self cls NotImplemented Ellipsis __name__ __file__"
language-keywords type "int float str bytes bool list dict set tuple object complex frozenset bytearray type"
)rules";

// An underline heading needs two signs or more: ===* is two equals signs and then any number of
// them. Single-star emphasis wants a non-blank right after the opening star, so "2 * 3 * 4" has
// none.
const char* const markdown = R"rules(define-language Markdown
language-files "*.md *.markdown *.mkd *.mdown"
language-region string "^[ \t]*```" "^[ \t]*```" ""
language-region comment "<!--" "-->" ""
language-pattern heading "^#+([ \t].*)?$"
language-pattern heading "^(===*|---*)[ \t]*$"
language-pattern special "^[ \t]*>.*"
language-pattern keyword "^[ \t]*([-*+]|[0-9]+[.)])[ \t]"
language-pattern string "`[^`]+`"
language-pattern emphasis "\*\*[^*]+\*\*|__[^_]+__|\*[^* \t][^*]*\*|_[^_ \t][^_]*_"
language-pattern function "!?\[[^]]*\]\([^)]*\)|<https?:[^>]*>"
)rules";

// File headers such as "--- a/x" and "+++ b/x" also fit the removed and added patterns, so the
// heading pattern is placed before both. The < and > alternatives serve the plain diff format.
const char* const diff = R"rules(define-language diff
language-files "*.diff *.patch *.rej *.debdiff"
language-first-line "^(diff |--- |Index: |From [0-9a-f]+ )"
language-pattern heading "^(diff|index|Index:|\+\+\+|---)( .*)?$"
language-pattern special "^@@.*"
language-pattern added "^\+.*|^>.*"
language-pattern removed "^-.*|^<.*"
language-pattern comment "^(Only in|Binary files|\\ No newline).*"
)rules";

// A key differs from a string value only by the colon after it, with blanks allowed between. The
// \\. alternative steps over an escaped quote, so "a\"b": is matched as one key.
const char* const json = R"rules(define-language JSON
language-files "*.json *.jsonl *.geojson .babelrc .eslintrc"
language-pattern keyword "~"([^~"\\]|\\.)*~"\=[ \t]*:"
language-region string "~"" "~"|$" "\"
language-pattern number "-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?"
language-keywords constant "true false null"
)rules";

// A target's colon must not be followed by an equals sign: "all: main.o" and a bare "all:" are
// targets, but "CC := gcc" fits only the assignment pattern above it. A target may not begin with
// a blank either, which leaves out the tabbed recipe lines.
const char* const makefile = R"rules(define-language Makefile
language-files "Makefile makefile GNUmakefile Makefile.* *.mk *.mak"
language-region comment "#" "$" "\"
language-pattern variable "\$\([^)]*\)|\$\{[^}]*\}|\$[@<^*?%+|]|\$\$"
language-pattern type "^[A-Za-z_][A-Za-z_0-9.]*\=[ \t]*([:+?!]?=)"
language-pattern function "^[^ \t:=#][^:=#]*\=:([^=]|$)"
language-keywords keyword "ifeq ifneq ifdef ifndef else endif include sinclude define endef export unexport override vpath"
)rules";

// The command language escapes with a tilde, not a backslash, so the string region's last field is
// ~~, one tilde. The file names cover .ormlerc and the .cmd ending that run_startup_file adds to a
// name without a point. A command may have a count before it, as in "3 next-line".
const char* const commands = R"rules(define-language ormle
language-files ".ormlerc *.ormlerc *.cmd ormle.rc"
language-region comment "^[ \t]*;" "$" ""
language-pattern preprocessor "^[ \t]*![A-Za-z]+"
language-pattern constant "^[ \t]*\*[A-Za-z_0-9-]*"
language-region string "~"" "~"|$" "~~"
language-pattern variable "[$%][A-Za-z_0-9-]+"
language-pattern function "&[A-Za-z]+"
language-pattern keyword "^[ \t]*([0-9]+[ \t]+)?[a-z][a-z-]*"
language-pattern number "-?[0-9]+\b"
language-keywords constant "TRUE FALSE"
)rules";

// The heads are kept apart from c_common so that the same rules can follow two different names.
// Case matters in the endings: x.h is C, x.H is C++.
const char* const c_head = "define-language C\nlanguage-files \"*.c *.h\"\n";
const char* const cpp_head =
    "define-language C++\n"
    "language-files \"*.cpp *.cc *.cxx *.c++ *.hpp *.hh *.hxx *.h++ *.C *.H *.ipp *.tpp\"\n";

// The pieces of the rules in order: C and C++ share theirs, and C++ has
// words of its own.
const char* const pieces[] = {c_head,  c_common, cpp_head, c_common, cpp_extra, shell,
                              python,  markdown, diff,     json,     makefile,  commands};

}  // namespace

// The pointer is to constant text that lives as long as the program, so callers neither copy nor
// free it.
const char* builtin_rules_text(int i) {
    // The bound comes from the array itself, so a new piece needs only an entry in pieces.
    if (i < 0 || i >= (int)(sizeof pieces / sizeof pieces[0])) return nullptr;
    return pieces[i];
}

// Feeds the pieces line by line to the command interpreter. A define-language line holds for the
// lines after it, even across the end of a piece, which is how c_common serves C first and C++
// later. A failed line is counted and the rest still run.
int load_builtin_rules() {
    int failed = 0;
    // The null past the last piece ends the loop.
    for (int i = 0; const char* text = builtin_rules_text(i); ++i) {
        const char* p = text;
        while (*p) {
            const char* e = std::strchr(p, '\n');
            // Each line is copied because the command runner takes a terminated string and the
            // constant text has only newlines between lines.
            std::string line = e ? std::string(p, (size_t)(e - p)) : std::string(p);
            // Without a final newline p moves by the line's length and lands on the terminator,
            // which ends the inner loop.
            p = e ? e + 1 : p + line.size();
            if (line.empty()) continue;
            if (run_command_line(line.c_str()) != TRUE) ++failed;
        }
    }
    // The last piece has no line that closes its language, so it is closed here, before a user's
    // start-up file can run.
    syntax_end_language();
    return failed;
}
