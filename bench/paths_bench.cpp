// The paths that touch every line, timed on the scaling files (the medium
// benchmark file 1, 10 and 100 times over) and printed as a table with the
// growth from one size to the next: about 10 where a path is linear.
//
//   build-bench/paths_bench [--skip-1g] [--data DIR] [--only NAME,...] [--runs N]
//   (--runs N: each size N times, the sizes taken in turn round by round, so
//   that the machine's drift falls on all of them alike; the median is shown)
//   (PATHS_BENCH_VERBOSE=1: each path's last message, its processor time and
//   page faults on the standard error)
//
// The files are those of the shared benchmark harness (medium.txt,
// scale10.txt, scale100.txt); a missing one is left out. Every path starts
// from the file freshly read, in a process of its own; only the path itself
// is timed, up to its journal records written and synced (the setup's are
// written before the clock starts), so that every size pays for the whole
// of its journal and none finishes with records still queued.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_editor.h"
#include "core/editor.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "macro/cmdline.h"
#include "text/buffer.h"

namespace {

struct Path {
    const char* name;
    const char* setup;  // command lines before the timed part, ';'-separated
    const char* timed;  // the timed command lines
    const char* keys;   // keys the timed part answers its prompts with
    bool paragraph;     // on the file made one paragraph
    bool copy = false;  // on a copy of the file, which it may change
};

// Whole-buffer region: the mark at the top, the dot at the end.
#define ALL "beginning-of-file;set-mark;end-of-file"

const Path PATHS[] = {
    {"replace-all", "", "replace-string zqword zqreplacement", "", false},
    {"replace-all MAGIC", "add-mode magic", "replace-string \"zq[vw]o.d\" \"zqrep\"", "", false},
    {"query-replace, !", "", "query-replace-string zqword zqreplacement", "!", false},
    {"undo replace-all", "replace-string zqword zqreplacement", "undo", "", false},
    {"redo replace-all", "replace-string zqword zqreplacement;undo", "redo", "", false},
    {"fill a large paragraph", "set $fillcol 72;beginning-of-file", "fill-paragraph", "", true},
    {"undo fill", "set $fillcol 72;beginning-of-file;fill-paragraph", "undo", "", true},
    {"redo fill", "set $fillcol 72;beginning-of-file;fill-paragraph;undo", "redo", "", true},
    {"indent-region", ALL, "indent-region", "", false},
    {"undo indent-region", ALL ";indent-region", "undo", "", false},
    {"redo indent-region", ALL ";indent-region;undo", "redo", "", false},
    {"undent-region", ALL, "undent-region", "", false},
    {"case-region-upper", ALL, "case-region-upper", "", false},
    {"undo case-region-upper", ALL ";case-region-upper", "undo", "", false},
    {"redo case-region-upper", ALL ";case-region-upper;undo", "redo", "", false},
    {"entab-region", ALL, "entab-region", "", false},
    {"entab-region after detab", ALL ";detab-region;" ALL, "entab-region", "", false},
    {"undo entab-region", ALL ";detab-region;" ALL ";entab-region", "undo", "", false},
    {"redo entab-region", ALL ";detab-region;" ALL ";entab-region;undo", "redo", "", false},
    {"detab-region", ALL, "detab-region", "", false},
    {"undo detab-region", ALL ";detab-region", "undo", "", false},
    {"redo detab-region", ALL ";detab-region;undo", "redo", "", false},
    {"trim-region", ALL, "trim-region", "", false},
    {"filter-buffer (cat)", "", "filter-buffer cat", "", false},
    {"undo filter-buffer", "filter-buffer cat", "undo", "", false},
    {"redo filter-buffer", "filter-buffer cat;undo", "redo", "", false},
    {"kill whole buffer", ALL, "kill-region", "", false},
    {"undo kill", ALL ";kill-region", "undo", "", false},
    {"redo kill", ALL ";kill-region;undo", "redo", "", false},
    {"yank whole buffer", ALL ";kill-region", "yank", "", false},
    {"undo yank", ALL ";kill-region;yank", "undo", "", false},
    {"redo yank", ALL ";kill-region;yank;undo", "redo", "", false},
    {"narrow + widen", "beginning-of-file;next-line 1000;set-mark;end-of-file;previous-line 1000",
     "narrow-to-region;widen-from-region", "", false},
    {"count-words", ALL, "count-words", "", false},
    {"buffer-position after a change", "insert-string x;end-of-file", "buffer-position", "", false},
    {"insert-file", "end-of-file", "insert-file %FILE%", "", false},
    {"write-file", "", "write-file %OUT%", "", false},
    {"append-file", "", "append-file %OUT%", "", false},
    {"save-file after one change", "insert-string x", "save-file", "", false, true},
    {"save-file after replace-all", "replace-string zqword zqreplacement", "save-file", "", false, true},
};

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

// Runs ';'-separated command lines; false at the first that fails.
bool run_lines(const std::string& lines, const std::string& file, const std::string& out) {
    size_t at = 0;
    while (at <= lines.size()) {
        size_t end = lines.find(';', at);
        if (end == std::string::npos) end = lines.size();
        std::string one = lines.substr(at, end - at);
        at = end + 1;
        if (one.empty()) continue;
        one = replace_all(replace_all(one, "%FILE%", file), "%OUT%", out);
        if (run_command_line(one.c_str()) != TRUE) {
            std::fprintf(stderr, "paths_bench: \"%s\" failed\n", one.c_str());
            return false;
        }
    }
    return true;
}

// The file without its empty lines and indents: one paragraph.
std::string paragraph_copy(const std::string& file, size_t k) {
    std::string out = "/tmp/paths_bench_paragraph_" + std::to_string(getpid()) + "_" + std::to_string(k) + ".txt";
    std::ifstream in(file);
    std::ofstream o(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t lead = line.find_first_not_of(" \t");
        if (lead != std::string::npos) o << line.substr(lead) << '\n';  // no indent starts a paragraph
    }
    return out;
}

// The time of one path on file, in ms; negative when it failed.
double time_path(const Path& p, const std::string& file, const std::string& out) {
    std::string copy = out + ".copy";
    if (p.copy) {
        std::ifstream in(file, std::ios::binary);
        std::ofstream o(copy, std::ios::binary);
        o << in.rdbuf();
    }
    BenchEditor be;
    EditorScope use(be.e);
    Buffer* bp = ed->cur_buffer;
    const std::string& name = p.copy ? copy : file;
    if (p.copy) {
        if (name.size() >= sizeof bp->file_name) return -1;  // would not fit whole
        std::memcpy(bp->file_name, name.c_str(), name.size() + 1);
    }
    if (file_read_into(bp, name.c_str(), false) != TRUE) return -1;
    ed->cur_window->dot_line = bp->header->succ();
    ed->cur_window->dot_off = 0;
    if (!run_lines(p.setup, file, out)) return -1;
    journal_flush();
    for (const char* k = p.keys; *k; ++k) be.term.push_back_key(static_cast<unsigned char>(*k));
    rusage r0, r1;
    getrusage(RUSAGE_SELF, &r0);
    double t0 = now_ms();
    bool ok = run_lines(p.timed, file, out);
    journal_flush();
    double t = now_ms() - t0;
    getrusage(RUSAGE_SELF, &r1);
    if (std::getenv("PATHS_BENCH_VERBOSE")) {
        auto ms = [](const timeval& a, const timeval& b) {
            return (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_usec - a.tv_usec) / 1e3;
        };
        std::fprintf(stderr, "%s on %s: %ld lines after, \"%s\"; user %.0f ms, system %.0f ms, %ld page faults\n",
                     p.name, file.c_str(), (long)bp->line_count, ed->disp.last_message,
                     ms(r0.ru_utime, r1.ru_utime), ms(r0.ru_stime, r1.ru_stime), r1.ru_minflt - r0.ru_minflt);
    }
    std::remove(out.c_str());
    if (p.copy) std::remove(copy.c_str());
    return ok ? t : -1;
}

// time_path in a child process of its own, so that no run finds memory
// that an earlier one gave back and every size starts from the same heap;
// negative when it failed.
double time_path_alone(const Path& p, const std::string& file, const std::string& out) {
    std::fflush(stdout);
    std::fflush(stderr);
    int fd[2];
    if (pipe(fd) != 0) return -1;
    pid_t child = fork();
    if (child < 0) {
        close(fd[0]);
        close(fd[1]);
        return -1;
    }
    if (child == 0) {
        close(fd[0]);
        double t = time_path(p, file, out);
        std::fflush(stderr);
        ssize_t w = write(fd[1], &t, sizeof t);
        _exit(w == (ssize_t)sizeof t ? 0 : 1);  // the editor's memory goes with the process
    }
    close(fd[1]);
    double t = -1;
    if (read(fd[0], &t, sizeof t) != (ssize_t)sizeof t) t = -1;
    close(fd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = "/tmp/bench-data";
    bool skip_1g = false;
    std::string only;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--skip-1g")) skip_1g = true;
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc && std::atoi(argv[i + 1]) > 0) runs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: paths_bench [--skip-1g] [--data DIR] [--only NAME,...] [--runs N]\n");
            return 2;
        }
    }
    struct Size {
        const char* label;
        std::string file;
    };
    std::vector<Size> sizes;
    for (Size s : {Size{"11 MB", data + "/medium.txt"}, Size{"112 MB", data + "/scale10.txt"},
                   Size{"1.12 GB", data + "/scale100.txt"}}) {
        if (skip_1g && s.file.find("scale100") != std::string::npos) continue;
        if (access(s.file.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "paths_bench: %s is missing; left out\n", s.file.c_str());
            continue;
        }
        sizes.push_back(s);
    }
    if (sizes.empty()) {
        std::fprintf(stderr, "paths_bench: no files (make them with gen_data.py --scaling)\n");
        return 0;
    }
    std::string out = "/tmp/paths_bench_out_" + std::to_string(getpid()) + ".txt";
    auto chosen = [&only](const Path& p) {
        return only.empty() || ("," + only + ",").find(std::string(",") + p.name + ",") != std::string::npos;
    };
    // the paragraph files only when a chosen path fills
    bool fills = false;
    for (const Path& p : PATHS) fills = fills || (p.paragraph && chosen(p));
    std::vector<std::string> paragraphs;
    if (fills)
        for (const Size& s : sizes) paragraphs.push_back(paragraph_copy(s.file, paragraphs.size()));

    std::printf("| path |");
    for (const Size& s : sizes) std::printf(" %s (ms) |", s.label);
    for (size_t i = 1; i < sizes.size(); ++i) std::printf(" %s / %s |", sizes[i].label, sizes[i - 1].label);
    std::printf("\n|---|");
    for (size_t i = 0; i < 2 * sizes.size() - 1; ++i) std::printf("---:|");
    std::printf("\n");
    for (const Path& p : PATHS) {
        if (!chosen(p)) continue;
        std::vector<std::vector<double>> all(sizes.size());
        for (int r = 0; r < runs; ++r)
            for (size_t i = 0; i < sizes.size(); ++i)
                all[i].push_back(time_path_alone(p, p.paragraph ? paragraphs[i] : sizes[i].file, out));
        std::vector<double> t;
        for (std::vector<double>& v : all) {
            std::sort(v.begin(), v.end());
            t.push_back(v.front() < 0 ? -1 : v[v.size() / 2]);  // a failed run fails the size
        }
        std::printf("| %s |", p.name);
        for (double x : t) {
            if (x < 0) std::printf(" failed |");
            else std::printf(" %.1f |", x);
        }
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i] < 0 || t[i - 1] <= 0) std::printf(" - |");
            else std::printf(" %.1f |", t[i] / t[i - 1]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    for (const std::string& f : paragraphs) std::remove(f.c_str());
    return 0;
}
