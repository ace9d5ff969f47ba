// Tags: the tags file of a directory, its index by first character, the
// lookup of a name, and the jump to its definition and back.
#include "files/tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "text/charclass.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "files/fileio.h"
#include "text/mem.h"

namespace {

constexpr size_t TAG_PATTERN_MAX = 64;       // characters of a defining line searched for
constexpr size_t TAG_LINE_KEEP = 1 << 20;    // bytes kept of one tags line
constexpr int64_t TAG_BISECT_STOP = 8192;    // bytes left to a plain scan
constexpr const char* SORTED_HEADER = "!_TAG_FILE_SORTED\t";

// Reads a tags file line by line from any offset, knowing the offset of
// every line; a NUL is a byte like any other.
class LineReader {
public:
    explicit LineReader(std::FILE* f) : f_(f) {}
    void seek(int64_t off) {
        if (fseeko(f_, (off_t)off, SEEK_SET) != 0) off = INT64_MAX;
        off_ = off;
        pos_ = end_ = 0;
        failed_ = off == INT64_MAX;
    }
    int64_t offset() const { return off_; }
    // The next line without its line end; false at the end of the file.
    bool next(std::string* line) {
        line->clear();
        if (failed_) return false;
        bool any = false;
        for (;;) {
            if (pos_ == end_) {
                end_ = std::fread(buf_, 1, sizeof buf_, f_);
                pos_ = 0;
                if (end_ == 0) break;
            }
            any = true;
            const char* start = buf_ + pos_;
            auto* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
            size_t take = nl ? (size_t)(nl - start) : end_ - pos_;
            if (line->size() < TAG_LINE_KEEP)
                line->append(start, std::min(take, TAG_LINE_KEEP - line->size()));
            size_t step = take + (nl ? 1 : 0);
            pos_ += step;
            off_ += (int64_t)step;
            if (nl) break;
        }
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return any;
    }

private:
    std::FILE* f_;
    char buf_[16384];
    size_t pos_ = 0, end_ = 0;
    int64_t off_ = 0;
    bool failed_ = false;
};

// The name of a tags line: up to its first tab (all of it without one).
size_t name_length(const std::string& line) {
    size_t t = line.find('\t');
    return t == std::string::npos ? line.size() : t;
}

// Byte order of a wanted name against the name of a line.
int compare_name(const std::string& want, const std::string& line, size_t len) {
    size_t n = std::min(want.size(), len);
    int c = std::memcmp(want.data(), line.data(), n);
    if (c != 0) return c;
    return want.size() < len ? -1 : want.size() > len ? 1 : 0;
}

int64_t mtime_ns(const struct stat& st) {
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

// First offset of the class range from which a plain scan finds the first
// line of want: every line before it has a smaller name.
int64_t bisect(LineReader& r, int64_t lo, int64_t hi, const std::string& want) {
    std::string line;
    while (hi - lo > TAG_BISECT_STOP) {
        int64_t mid = lo + (hi - lo) / 2;
        r.seek(mid - 1);
        r.next(&line);   // the rest of the line holding mid - 1
        int64_t s = r.offset();
        if (s >= hi || !r.next(&line)) {
            hi = mid;
            continue;
        }
        if (compare_name(want, line, name_length(line)) > 0)
            lo = s;
        else
            hi = mid;
    }
    return lo;
}

std::string tags_path(const TagsFile* tf) { return std::string(tf->dir_prefix) + "tags"; }

// Opens the tags file named by path as a plain file. The open does not
// wait: a FIFO of that name would block it until a writer came, with the
// abort key unheard.
std::FILE* open_tags(const std::string& path, struct stat* st) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "r");
    if (!f) close(fd);
    return f;
}

// The tags record of the current buffer's directory, made when needed;
// null when there is no tags file there (or no memory, said so).
TagsFile* find_tags_file(bool* no_memory) {
    TagsState& T = ed->files.tags;
    *no_memory = false;
    const char* fname = ed->cur_buffer->file_name;
    const char* slash = std::strrchr(fname, '/');
    std::string prefix = slash ? std::string(fname, (size_t)(slash + 1 - fname)) : "./";
    // every record is looked at: one directory, one record
    for (TagsFile* tf = T.tag_files; tf; tf = tf->link) {
        if (prefix == tf->dir_prefix) {
            T.cur_tags = tf;
            return tf;
        }
    }
    void* mem = mem_get(sizeof(TagsFile));
    if (!mem) {
        *no_memory = true;
        msg_write("%s", "[OUT OF MEMORY]");
        return nullptr;
    }
    auto* tf = new (mem) TagsFile{};
    struct stat st;
    if (prefix.size() >= sizeof tf->dir_prefix ||
        !(tf->file = open_tags(prefix + "tags", &st))) {
        tf->~TagsFile();
        mem_free(mem);
        return nullptr;
    }
    std::memcpy(tf->dir_prefix, prefix.c_str(), prefix.size() + 1);
    std::snprintf(tf->return_file, sizeof tf->return_file, "%s", fname);
    for (int c = 0; c < TAG_CLASSES; ++c) tf->index[c] = tf->class_end[c] = -1;
    tf->next_pos = -1;
    tf->link = T.tag_files;
    T.tag_files = tf;
    T.cur_tags = tf;
    return tf;
}

// A tags file replaced or rewritten since it was indexed is indexed again.
void refresh(TagsFile* tf) {
    if (!tf->indexed) return;
    struct stat st;
    if (stat(tags_path(tf).c_str(), &st) != 0) return;   // gone: the open one serves
    if (st.st_dev == tf->dev && st.st_ino == tf->ino && st.st_size == tf->size &&
        mtime_ns(st) == tf->mtime_ns)
        return;
    if (std::FILE* f = open_tags(tags_path(tf), &st)) {
        std::fclose(tf->file);
        tf->file = f;
    }
    tf->indexed = false;
    tf->next_pos = -1;
}

// The whole word around dot, or a prompt when dot is on no word: FALSE
// when there is none.
int wanted_word(std::string* word) {
    Window* wp = ed->cur_window;
    if (dot_in_word()) {
        const TextLine* lp = wp->dot_line;
        const unsigned char* p = lp->text();
        int s = wp->dot_off, e = wp->dot_off;
        while (s > 0 && word_char_at(p, lp->used_len, s - 1)) --s;
        while (e < lp->used_len && word_char_at(p, lp->used_len, e)) ++e;
        word->assign(reinterpret_cast<const char*>(p + s), (size_t)(e - s));
    } else {
        char reply[NTAG + 1];
        int st = get_reply("Word to tag: ", reply, sizeof reply);
        if (st != TRUE) return FALSE;
        *word = reply;
    }
    if (word->size() >= (size_t)NTAG) {
        msg_write("%%Tag name too long");
        return FALSE;
    }
    return word->empty() ? FALSE : TRUE;
}

// The line numbered n (from 1) of the current buffer, or null.
TextLine* line_numbered(long n) {
    TextLine* head = ed->cur_buffer->header;
    TextLine* lp = head->succ();
    for (long i = 1; i < n && lp != head; ++i) lp = lp->succ();
    return lp == head ? nullptr : lp;
}

// The first occurrence of text in the current buffer, by plain comparison
// of bytes (case counts, no character is special).
bool find_text(const std::string& text, TextLine** at, int* off) {
    TextLine* head = ed->cur_buffer->header;
    for (TextLine* lp = head->succ(); lp != head; lp = lp->succ()) {
        if ((size_t)lp->used_len < text.size()) continue;
        const void* hit = memmem(lp->text(), (size_t)lp->used_len, text.data(), text.size());
        if (hit) {
            *at = lp;
            *off = (int)(static_cast<const unsigned char*>(hit) - lp->text());
            return true;
        }
    }
    return false;
}

// The tags file's name of a file, as this editor names it.
std::string entry_file(const TagsFile* tf, std::string file) {
    if (file[0] == '/') return file;
    while (file.size() > 2 && file.compare(0, 2, "./") == 0) file.erase(0, 2);
    if (std::strcmp(tf->dir_prefix, "./") == 0) return file;
    return tf->dir_prefix + file;
}

void back_to_return_file(const TagsFile* tf) {
    if (tf->return_file[0] && std::strcmp(ed->cur_buffer->file_name, tf->return_file) != 0)
        file_visit(tf->return_file, true);
}

// Finds the line of the wanted tag (the next one when again) and puts dot
// on the definition.
int find_tag_line(const char* not_found, bool again) {
    TagsState& T = ed->files.tags;
    TagsFile* tf = T.cur_tags;
    const char* want = tf->wanted_tag;
    msg_write("[Tagging '%s'...]", want);
    std::string line;
    if (!tags_find(tf, want, again, &line)) {
        msg_write(not_found, want);
        return FALSE;
    }
    TagEntry e;
    std::string file;
    if (!parse_tag_line(line, &e) || (file = entry_file(tf, e.file)).size() >= NFILEN) {
        msg_write("[Failed to tag '%s']", want);
        return FALSE;
    }
    // The way back leads to where the first jump started: a further entry in
    // the file already shown keeps it, one in another file goes through the
    // return file.
    bool same = file == ed->cur_buffer->file_name;
    bool was_same = T.tag_same_file;
    if (!again || !same) T.tag_same_file = same;
    if (!same) {
        // a file that is not there would only become an empty new buffer
        if (!fio_exists(file.c_str())) {
            msg_write("[Failed to tag '%s': no file %s]", want, shown_text(file).c_str());
            return FALSE;
        }
        Window* wp = ed->cur_window;
        if (again && was_same && wp->mark_line[0]) {
            // the file is left where the jump started, to come back there
            wp->dot_line = wp->mark_line[0];
            wp->dot_off = wp->mark_off[0];
        }
        if (file_visit(file.c_str(), true) != TRUE) return FALSE;
    }
    Window* wp = ed->cur_window;
    if (T.tag_same_file && !again) {
        wp->mark_line[0] = wp->dot_line;
        wp->mark_off[0] = wp->dot_off;
    }
    TextLine* at = nullptr;
    int off = 0;
    bool found = e.line > 0 ? (at = line_numbered(e.line)) != nullptr : find_text(e.pattern, &at, &off);
    if (!found) {
        if (!T.tag_same_file || again) back_to_return_file(tf);
        msg_write("[Failed to tag '%s']", want);
        return FALSE;
    }
    // on the name within the defining line, when it is there
    size_t wlen = std::strlen(want);
    if ((size_t)(at->used_len - off) >= wlen) {
        const void* name = memmem(at->text() + off, (size_t)(at->used_len - off), want, wlen);
        if (name) off = (int)(static_cast<const unsigned char*>(name) - at->text());
    }
    wp->dot_line = at;
    wp->dot_off = off;
    wp->win_flags |= W_MOVED;
    msg_erase();
    return TRUE;
}

}  // namespace

int tag_class(unsigned char c) {
    if (c == '_') return 0;
    if (c >= 'A' && c <= 'Z') return c - 64;
    if (c >= 'a' && c <= 'z') return c - 70;
    return -1;
}

bool parse_tag_line(const std::string& line, TagEntry* e) {
    size_t t1 = line.find('\t');
    if (t1 == std::string::npos || t1 == 0) return false;
    e->name = line.substr(0, t1);
    size_t fstart = t1 + 1;
    // fields are split at tabs, so that a file name may hold spaces; a line
    // with blanks between file and address is read too
    size_t t2 = line.find('\t', fstart);
    if (t2 == std::string::npos) t2 = line.find(' ', fstart);
    if (t2 == std::string::npos || t2 == fstart) return false;
    e->file = line.substr(fstart, t2 - fstart);
    size_t a = line.find_first_not_of(" \t", t2);
    if (a == std::string::npos) return false;
    e->pattern.clear();
    e->line = 0;
    unsigned char first = (unsigned char)line[a];
    if (first >= '0' && first <= '9') {
        long n = 0;
        for (size_t i = a; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            if (n > 100000000) return false;
            n = n * 10 + (line[i] - '0');
        }
        e->line = n;
        return n > 0;
    }
    char delim = line[a];
    if (delim != '/' && delim != '?') return false;
    size_t i = a + 1;
    if (i < line.size() && line[i] == '^') ++i;
    std::string text;
    bool closed = false, last_quoted = false;
    for (; i < line.size(); ++i) {
        char ch = line[i];
        if (ch == '\\' && i + 1 < line.size()) {
            text += line[++i];
            last_quoted = true;
        } else if (ch == delim) {
            closed = true;
            break;
        } else {
            text += ch;
            last_quoted = false;
        }
    }
    if (!closed) return false;
    if (!text.empty() && text.back() == '$' && !last_quoted) text.pop_back();
    if (text.empty()) return false;
    if (text.size() > TAG_PATTERN_MAX) text.resize(TAG_PATTERN_MAX);
    e->pattern = text;
    return true;
}

void tags_index(TagsFile* tf) {
    msg_write("%s", "[Indexing 'tags' file, please wait...]");
    for (int c = 0; c < TAG_CLASSES; ++c) tf->index[c] = tf->class_end[c] = -1;
    tf->sorted = true;
    bool said_unsorted = false;
    LineReader r(tf->file);
    r.seek(0);
    std::string line, prev;
    bool have_prev = false;
    for (int64_t start = 0; r.next(&line); start = r.offset()) {
        if (line.compare(0, 6, "!_TAG_") == 0) {
            // 0: not sorted, 2: sorted without regard to case
            size_t h = std::strlen(SORTED_HEADER);
            if (line.compare(0, h, SORTED_HEADER) == 0 && line.size() > h && line[h] != '1')
                said_unsorted = true;
            continue;
        }
        if (line.empty()) continue;
        size_t len = name_length(line);
        if (have_prev && tf->sorted && compare_name(prev, line, len) > 0) tf->sorted = false;
        prev.assign(line, 0, len);
        have_prev = true;
        int c = tag_class((unsigned char)line[0]);
        if (c < 0) continue;
        if (tf->index[c] < 0) tf->index[c] = start;
        tf->class_end[c] = r.offset();
    }
    if (said_unsorted) tf->sorted = false;
    struct stat st;
    if (fstat(fileno(tf->file), &st) == 0) {
        tf->dev = st.st_dev;
        tf->ino = st.st_ino;
        tf->size = st.st_size;
        tf->mtime_ns = mtime_ns(st);
    }
    tf->next_pos = -1;
    tf->indexed = true;
}

bool tags_find(TagsFile* tf, const std::string& want, bool again, std::string* out) {
    if (want.empty()) return false;
    LineReader r(tf->file);
    int64_t from, end;
    if (again) {
        if (tf->next_pos < 0) return false;
        from = tf->next_pos;
        end = tf->scan_end;
    } else {
        int c = tag_class((unsigned char)want[0]);
        if (c < 0 || tf->index[c] < 0) return false;
        from = tf->index[c];
        end = tf->class_end[c];
        if (tf->sorted) from = bisect(r, from, end, want);
    }
    r.seek(from);
    std::string line;
    while (r.offset() < end && r.next(&line)) {
        size_t len = name_length(line);
        int cmp = compare_name(want, line, len);
        if (cmp == 0 && len < line.size()) {
            *out = line;
            tf->next_pos = r.offset();
            tf->scan_end = end;
            return true;
        }
        // sorted: past every line the name could have
        if (tf->sorted && cmp < 0) break;
    }
    return false;
}

void tags_free_all() {
    TagsState& T = ed->files.tags;
    while (TagsFile* tf = T.tag_files) {
        T.tag_files = tf->link;
        if (tf->file) std::fclose(tf->file);
        tf->~TagsFile();
        mem_free(tf);
    }
    T.cur_tags = nullptr;
}

int tag_word(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    TagsState& T = ed->files.tags;
    bool no_memory;
    TagsFile* tf = find_tags_file(&no_memory);
    if (!tf) {
        if (!no_memory) msg_write("%s", "[Sorry, can't find any 'tags']");
        return FALSE;
    }
    std::string word;
    if (wanted_word(&word) != TRUE) return FALSE;
    refresh(tf);
    if (!tf->indexed) tags_index(tf);
    std::memcpy(tf->wanted_tag, word.c_str(), word.size() + 1);
    T.last_tag_found = false;
    int c = tag_class((unsigned char)word[0]);
    if (c < 0 || tf->index[c] < 0) {
        msg_write("[No tag entry for '%s' found]", tf->wanted_tag);
        return FALSE;
    }
    std::snprintf(tf->return_file, sizeof tf->return_file, "%s", ed->cur_buffer->file_name);
    int s = find_tag_line("[No tag entry for '%s' found]", false);
    T.last_tag_found = s == TRUE;
    return s;
}

int re_tag_word(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    TagsState& T = ed->files.tags;
    TagsFile* tf = T.cur_tags;
    if (!tf || !tf->return_file[0] || !T.last_tag_found) return FALSE;
    refresh(tf);
    if (!tf->indexed) {
        // the file changed: its lines are not where they were
        tags_index(tf);
        msg_write("[No additional tag entry for '%s' found]", tf->wanted_tag);
        return FALSE;
    }
    return find_tag_line("[No additional tag entry for '%s' found]", true);
}

int back_from_tag_word(int, int) {
    if (ed->loop.restricted_mode) return refuse_restricted();
    TagsState& T = ed->files.tags;
    TagsFile* tf = T.cur_tags;
    if (!tf || !tf->return_file[0]) return TRUE;
    if (T.tag_same_file)
        exchange_point_and_mark(FALSE, 1);
    else
        back_to_return_file(tf);
    tf->return_file[0] = 0;
    return TRUE;
}
