// The directory scan shared by file-name completion and show-files.
#include "files/dirlist.h"

#include <sys/stat.h>

#include <cstring>

#include "core/editor.h"

// The directory part keeps its slash: "src/ma" scans "src/" with dir_len 4, while a plain name
// leaves dir_len 0 and scans "./".
const char* dir_first(const char* path) {
    SystemState& S = ed->sys;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    size_t len = slash ? (size_t)(slash - path) + 1 : 0;
    S.dir.reset();
    S.dir_path.assign(path ? path : "", len);
    S.dir_len = len;
    S.dir.reset(opendir(len ? S.dir_path.c_str() : "./"));
    if (!S.dir) return nullptr;
    return dir_next();
}

const char* dir_next() {
    SystemState& S = ed->sys;
    if (!S.dir) return nullptr;
    while (struct dirent* e = readdir(S.dir.get())) {
        // Cuts the previous entry's name off, so the next one is joined to the bare directory
        // part.
        S.dir_path.resize(S.dir_len);
        S.dir_path += e->d_name;
        struct stat st;
        // stat follows links, so a link to a directory gets its '/', and a dangling link is
        // skipped.
        if (stat(S.dir_path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            S.dir_path += '/';
        else if (!S_ISREG(st.st_mode))
            continue;
        return S.dir_path.c_str();
    }
    return nullptr;
}
