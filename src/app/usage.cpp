// The usage summary and the version text of the command line.
#include "app/usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/build_version.h"

namespace {

const char* const usage_text =
    "Usage: ormle [switches] [files]\n"
    "\n"
    "Edits each file named in a buffer of its own; the first one is shown.\n"
    "\n"
    "  @FILE         run FILE as the start-up file instead of .ormlerc\n"
    "  +N, -gN       go to line N of the first file\n"
    "  -pN           go to character N of that line\n"
    "  -sPATTERN     search the first file for PATTERN\n"
    "  -v            open the files that follow in VIEW mode (read only)\n"
    "  -c            open the files that follow for changing (ends -v)\n"
    "  -kKEY         open the files that follow enciphered with KEY\n"
    "  -e            run error.cmd as the start-up file\n"
    "  -iNAME VALUE  set the variable NAME (with its sign: $ or %) to VALUE\n"
    "  -r            restricted: no file or shell commands\n"
    "  -h, --help    show this summary and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Inside the editor: M-? (Esc then ?) shows help, ^X^C leaves.\n"
    "See ormle(1).\n";

// Writes all of text to standard output: 0, or 1 with a message when it
// cannot (a closed or full output).
int print(const char* text) {
    errno = 0;
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "ormle: cannot write to standard output: %s\n",
                     std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

}  // namespace

const char* version_text() { return "Quorvane 4.04 (build " ORMLE_BUILD_VERSION ")"; }

int info_switch_status(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "-H") == 0 || std::strcmp(a, "--help") == 0) return print(usage_text);
        if (std::strcmp(a, "--version") == 0) {
            char line[128];
            std::snprintf(line, sizeof line, "%s\n", version_text());
            return print(line);
        }
        // the value of -i is the argument after it, never a switch
        if ((a[0] == '-') && (a[1] == 'i' || a[1] == 'I')) ++i;
    }
    return -1;
}
