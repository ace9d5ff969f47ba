/*
 * Keeps a record per buffer of its file's identity, size and modification time, and compares it
 * with a fresh stat to tell whether another program touched the file. The records live in
 * ed->files.disk; one must be taken again after a read or save, or the editor's own write would
 * count as a change. Without a record both checks report no change. The recovery hint uses none of
 * this: it searches folders for leftover saves by name and time.
 */
#include "files/diskstate.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "core/editor.h"
#include "core/report.h"
#include "files/emergency_save.h"

namespace {

DiskState state_of(const struct stat& st) {
    DiskState d;
    d.dev = st.st_dev;
    d.ino = st.st_ino;
    d.size = st.st_size;
    d.mtime_sec = st.st_mtim.tv_sec;
    d.mtime_nsec = st.st_mtim.tv_nsec;
    return d;
}

// The inode matters as well as the time: a file replaced by renaming another over it differs here
// even with equal size and times.
bool same(const DiskState& a, const DiskState& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_sec == b.mtime_sec &&
           a.mtime_nsec == b.mtime_nsec;
}

bool is_link(const char* path) {
    struct stat lst;
    return lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode);
}

// Whether bp's file is no longer what was read or saved; false when nothing
// is known, or the file is gone (writing it then takes nobody's text). A
// name that has become a symbolic link since is changed, whatever it names:
// a save would write where the link points.
bool changed_on_disk(const Buffer* bp, DiskState** known) {
    auto it = ed->files.disk.find(bp);
    if (it == ed->files.disk.end() || !bp->file_name[0]) return false;
    *known = &it->second;
    // lstat also sees a link whose target is missing, where the stat below would fail and report
    // no change.
    if (!it->second.link && is_link(bp->file_name)) return true;
    if (it->second.absent) return false;
    struct stat st;
    if (stat(bp->file_name, &st) != 0) return false;
    return !same(it->second, state_of(st));
}

bool newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

void remember_disk_state(const Buffer* bp, const char* path) {
    struct stat st;
    // Anything but a regular file drops the old record, so later checks have nothing to compare.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        ed->files.disk.erase(bp);
        return;
    }
    DiskState d = state_of(st);
    // Taken from the buffer's own name, not path; a name that is already a link now does not count
    // as changed for being one later.
    d.link = is_link(bp->file_name);
    ed->files.disk[bp] = d;
}

void remember_no_file(const Buffer* bp) {
    DiskState d;
    d.absent = true;
    ed->files.disk[bp] = d;
}

void forget_disk_state(const Buffer* bp) { ed->files.disk.erase(bp); }

int confirm_unchanged_on_disk(Buffer* bp) {
    DiskState* known = nullptr;
    if (!changed_on_disk(bp, &known)) return TRUE;
    int s = yes_no("File changed on disk since it was read, write anyway");
    if (s == TRUE) return TRUE;
    msg_write("%s", "[Not written]");
    // An abort is passed on as such, so the caller can tell it from a plain no.
    return s == ABORTED ? ABORTED : FALSE;
}

void warn_if_changed_on_disk(Buffer* bp) {
    DiskState* known = nullptr;
    // known is set before changed_on_disk can return true, so it is not null when warned is read.
    if (!changed_on_disk(bp, &known) || known->warned) return;
    known->warned = true;
    msg_write("[%s changed on disk since it was read]", bp->file_name);
}

// Save files of base ("NAME.save", "NAME.save.N", "NAME.save.partial...")
// in folder that are newer than the file (fst, when it exists).
static void add_saves(const std::string& folder, const std::string& base, const struct stat* fst,
                      std::vector<std::string>* found) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::string prefix = base + ".save";
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (std::strncmp(n, prefix.c_str(), prefix.size()) != 0) continue;
        const char* rest = n + prefix.size();
        // For "a.txt", "a.txt.save", "a.txt.save.2" and "a.txt.save.partial.1" pass; "a.txt.saved"
        // and "a.txt.save.old" do not.
        if (*rest && std::strncmp(rest, ".partial", 8) != 0 && !(rest[0] == '.' && rest[1] >= '0' && rest[1] <= '9'))
            continue;
        std::string p = folder + n;
        struct stat sst;
        if (lstat(p.c_str(), &sst) != 0 || !S_ISREG(sst.st_mode)) continue;
        // A save with exactly the file's time is left out; without a file, every match counts.
        if (fst && !newer(sst.st_mtim, fst->st_mtim)) continue;
        found->push_back(p);
    }
    closedir(d);
}

void show_recovery_hint(const char* fname) {
    std::string path = fname;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat fst;
    bool there = stat(fname, &fst) == 0;
    std::vector<std::string> saves;
    add_saves(folder, base, there ? &fst : nullptr, &saves);
    // saves that fell back to another folder
    for (std::string dir : emergency_save_folders()) {
        // emergency_save_folders leaves out empty names, so back() has a character to read.
        if (dir.back() != '/') dir += '/';
        add_saves(dir, base, there ? &fst : nullptr, &saves);
    }
    if (!saves.empty()) {
        // readdir gives no fixed order; sorting is by text, so ".save.10" comes before ".save.2".
        std::sort(saves.begin(), saves.end());
        std::string whole, partial;
        int wholes = 0, partials = 0;
        for (const std::string& s : saves) {
            bool cut = s.find(".save.partial") != std::string::npos;
            std::string& list = cut ? partial : whole;
            ++(cut ? partials : wholes);
            list += (list.empty() ? "" : ", ") + s;
        }
        std::string text;
        if (wholes) text = whole + (wholes > 1 ? " hold" : " holds") + " unsaved text from an earlier session";
        if (partials)
            text += (text.empty() ? "" : "; ") + partial + (partials > 1 ? " hold" : " holds") +
                    " part of it (a save cut short)";
        msg_write("[%s]", text.c_str());
        return;
    }
    // a save killed half way leaves its temporary file, ".NAME.ormle-XXXXXX"
    std::string prefix = ".";
    // "src/a.c" gives ".a.c.ormle-", without the folder, since readdir returns bare names.
    prefix.append(path, slash == std::string::npos ? 0 : slash + 1).append(".ormle-");
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::string found;
    while (dirent* e = readdir(d)) {
        size_t len = std::strlen(e->d_name);
        // That prefix has 11 characters, so only names of exactly 17 match.
        if (len == prefix.size() + 6 && std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) {
            found = folder + e->d_name;
            break;
        }
    }
    closedir(d);
    if (!found.empty()) msg_write("[%s holds text of a save that did not finish]", found.c_str());
}
