// Finding a readable file along the search path.
#include "files/findfile.h"

#include <cstdlib>
#include <cstring>

#include "core/editor.h"
#include "files/fileio.h"

namespace {

// Searched after the path; the empty prefix is the name alone.
const char* const fixed_dirs[] = {"/usr/local/", "/usr/lib/", ""};

// Asks the file system only: opening a FIFO would wait for a writer.
bool can_read(const char* path) { return fio_exists(path); }

}  // namespace

// A failed try also overwrites the shared result buffer, so a path returned earlier is lost at the
// next call that fits.
const char* try_file_path(const char* dir, size_t dlen, const char* sep, const char* name) {
    char* out = ed->bind.path_result;
    size_t slen = std::strlen(sep), nlen = std::strlen(name);
    // The sum leaves out the terminating NUL, hence >=: "/bin", "/" and "a.rc" add up to 9 and
    // need 10 bytes.
    if (dlen + slen + nlen >= sizeof ed->bind.path_result) return nullptr;
    std::memcpy(out, dir, dlen);
    std::memcpy(out + dlen, sep, slen);
    std::memcpy(out + dlen + slen, name, nlen + 1);
    return can_read(out) ? out : nullptr;
}


const char* find_file_on_path(const char* name, bool home_first) {
    // A name holding a separator or colon is tried only as given, and the caller's own pointer
    // comes back, not the result buffer.
    if (std::strpbrk(name, "/\\:")) return can_read(name) ? name : nullptr;
    if (home_first) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            if (const char* p = try_file_path(home, std::strlen(home), "/", name)) return p;
    }
    if (can_read(name)) return name;
    if (const char* path = std::getenv("PATH")) {
        for (const char* el = path;;) {
            const char* end = std::strchr(el, ':');
            size_t len = end ? static_cast<size_t>(end - el) : std::strlen(el);
            // An empty PATH element means the current directory: adding "/" would look in the root
            // instead. "/bin/" gets no second slash.
            const char* sep = (len == 0 || el[len - 1] == '/') ? "" : "/";
            if (const char* p = try_file_path(el, len, sep, name)) return p;
            if (!end) break;
            el = end + 1;
        }
    }
    // These prefixes carry their own trailing slash, so the separator is empty.
    for (const char* dir : fixed_dirs) {
        if (!*dir) {
            if (can_read(name)) return name;
        } else if (const char* p = try_file_path(dir, std::strlen(dir), "", name)) {
            return p;
        }
    }
    return nullptr;
}
