// Abbreviations: the table, the tracking of the word being typed, its
// expansion, and the commands that define, list, save and restore them.
#include "commands/abbrev.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "display/window.h"
#include "files/nameprompt.h"
#include "terminal/terminal.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/mem.h"

// ---- the table ------------------------------------------------------------------

void abbrev_init() {
    // This frees whatever the list holds, so abbrev_list must already be null or a proper list.
    abbrev_free_all();
    ed->abbrev.typed_word[0] = 0;
    ed->abbrev.typed_len = 0;
    ed->set.abbell = FALSE;
    ed->set.abcap = FALSE;
    ed->set.abquick = FALSE;
}

void abbrev_free_all() {
    while (Abbrev* ap = ed->abbrev.abbrev_list) {
        // The head moves on before the record is freed, since next is read from that record.
        ed->abbrev.abbrev_list = ap->next;
        mem_free(ap);
    }
}

// A name as stored: at most ABBREV_NAME_MAX characters.
static void cut_name(const char* name, char* out) {
    // The cut counts bytes, and out must have room for ABBREV_NAME_MAX + 1 of them.
    size_t len = std::strlen(name);
    if (len > (size_t)ABBREV_NAME_MAX) len = ABBREV_NAME_MAX;
    std::memcpy(out, name, len);
    out[len] = 0;
}

// The name is cut just as add_abbreviation cuts it, so an overlong name still finds its record.
static Abbrev* find_record(const char* name) {
    char key[ABBREV_NAME_MAX + 1];
    cut_name(name, key);
    for (Abbrev* ap = ed->abbrev.abbrev_list; ap; ap = ap->next) {
        int d = std::strcmp(ap->name, key);
        if (d == 0) return ap;
        // The list is sorted by name, so the first greater one ends the search: looking for "cat"
        // among "bat" and "dog" stops at "dog".
        if (d > 0) break;
    }
    return nullptr;
}

// The result points into the record itself and is good only until that abbreviation is removed or
// defined again.
const char* find_abbreviation(const char* name) {
    Abbrev* ap = find_record(name);
    return ap ? ap->expansion() : nullptr;
}

int remove_abbreviation(const char* name) {
    char key[ABBREV_NAME_MAX + 1];
    cut_name(name, key);
    // Walking the links rather than the records lets the first record be unlinked like any other.
    for (Abbrev** pp = &ed->abbrev.abbrev_list; *pp; pp = &(*pp)->next) {
        if (std::strcmp((*pp)->name, key) == 0) {
            Abbrev* ap = *pp;
            *pp = ap->next;
            mem_free(ap);
            return TRUE;
        }
    }
    return FALSE;
}

int add_abbreviation(const char* name, const char* expansion) {
    char key[ABBREV_NAME_MAX + 1];
    cut_name(name, key);
    size_t len = std::strlen(expansion);
    // Record and expansion share one block, with a byte for the terminator, so a single mem_free
    // releases both.
    auto* ap = static_cast<Abbrev*>(mem_get(sizeof(Abbrev) + len + 1));
    if (!ap) {
        msg_write("%%Out of memory");
        return FALSE;
    }
    std::memcpy(ap->name, key, sizeof key);
    // Copied before the old record goes, so expansion may even point into that record.
    std::memcpy(ap->expansion(), expansion, len + 1);
    // the old one goes only once the new one exists
    remove_abbreviation(key);
    // Keeps the order find_record relies on: "cat" passes "bat" and is linked in before "dog".
    // With the old record gone, each name stands in the list once.
    Abbrev** pp = &ed->abbrev.abbrev_list;
    while (*pp && std::strcmp((*pp)->name, key) < 0) pp = &(*pp)->next;
    ap->next = *pp;
    *pp = ap;
    return TRUE;
}

// ---- the typed word -----------------------------------------------------------------

void forget_typed_word() {
    ed->abbrev.typed_len = 0;
    ed->abbrev.typed_word[0] = 0;
}

void note_typed_char(unsigned char c) {
    if (!(ed->cur_buffer->modes & ABBREV)) return;
    AbbrevState& st = ed->abbrev;
    // When full, the oldest byte is dropped to make room: with a limit of 4, "abcd" and then e
    // give "bcde". The terminator may land at index TYPED_WORD_MAX, so the array needs one byte
    // more than that.
    if (st.typed_len >= TYPED_WORD_MAX) {
        std::memmove(st.typed_word, st.typed_word + 1, TYPED_WORD_MAX - 1);
        st.typed_len = TYPED_WORD_MAX - 1;
    }
    st.typed_word[st.typed_len++] = (char)c;
    st.typed_word[st.typed_len] = 0;
}

// The typed word is still the text just before the dot (a hook or a
// procedure may have moved the dot or changed the text since).
static bool typed_word_before_dot() {
    const Window* wp = ed->cur_window;
    int len = ed->abbrev.typed_len;
    // A dot nearer the line start than the word is long cannot have the word before it, and the
    // comparison below would read ahead of the line's text.
    if (len == 0 || wp->dot_off < len) return false;
    return std::memcmp(wp->dot_line->text() + wp->dot_off - len, ed->abbrev.typed_word, len) == 0;
}

// Swaps the word before the dot for its expansion, typed in a character at a time so that wrapping
// can take place. With ABBREV off or in VIEW mode nothing changes, not even the typed word.
void expand_typed_word() {
    Buffer* bp = ed->cur_buffer;
    if (!(bp->modes & ABBREV) || (bp->modes & VIEW)) return;
    const char* found = ed->abbrev.typed_len > 0 ? find_abbreviation(ed->abbrev.typed_word) : nullptr;
    if (found && typed_word_before_dot()) {
        // a copy: the wrap hook may run a procedure that changes the table
        std::string text = found;
        int s = line_delete(-(long)ed->abbrev.typed_len, false);
        // The first step that fails ends the loop, and what was inserted up to then stays.
        for (size_t i = 0; s == TRUE && i < text.size(); ++i) {
            unsigned char c = (unsigned char)text[i];
            // Read anew for each character, since a procedure run by the wrap hook may have
            // switched buffers.
            Buffer* cb = ed->cur_buffer;
            // Wrapping is tried only at a space and before it goes in: with fillcol 72, a dot in
            // column 73 runs the hook and one in column 72 does not.
            if (c == ' ' && (cb->modes & WRAP) && ed->set.fillcol > 0 &&
                dot_column(false) > ed->set.fillcol)
                run_hook(HOOK_WRAP, FALSE, 1);
            // A carriage return in an expansion stands for a line break.
            s = c == '\r' ? line_split() : line_insert(1, c);
        }
        if (ed->set.abbell) ed->term->beep();
    }
    // Forgotten whether or not it was expanded, so the next word starts empty.
    forget_typed_word();
}

// The lookup comes first because expand_typed_word forgets a word it cannot find. With "abc"
// defined, "a" and "ab" are kept and grow until the c completes the name.
void abbrev_quick() {
    if (ed->abbrev.typed_len > 0 && find_abbreviation(ed->abbrev.typed_word)) expand_typed_word();
}

// ---- commands -------------------------------------------------------------------------

int add_abbrev(int f, int n) {
    char name[ABBREV_NAME_MAX + 1] = "";
    int s = get_reply("Abbreviation to set: ", name, sizeof name);
    if (s != TRUE) return s;
    char value[TYPED_WORD_MAX + 1] = "";
    // A numeric argument is itself the value, so 42 stores "42" without a second question.
    if (f) {
        std::snprintf(value, sizeof value, "%d", n);
    } else {
        s = get_reply("Value: ", value, sizeof value);
        // Aborting leaves the table as it was, while any other reply but TRUE defines the name
        // with an empty expansion.
        if (s == ABORTED) return ABORTED;
        if (s != TRUE) value[0] = 0;
    }
    return add_abbreviation(name, value);
}

int delete_abbrev(int, int) {
    char name[ABBREV_NAME_MAX + 1] = "";
    int s = get_reply("Abbreviation to delete: ", name, sizeof name);
    if (s != TRUE) return s;
    return remove_abbreviation(name);
}

int kill_abbrevs(int, int) {
    abbrev_free_all();
    return TRUE;
}

int describe_abbrevs(int, int) {
    Buffer* bp = prepare_list_buffer("Abbreviation list");
    if (!bp) {
        msg_write("%s", "Can not display abbreviation list");
        return FALSE;
    }
    msg_write("%s", "[Building Abbreviation list]");
    for (Abbrev* ap = ed->abbrev.abbrev_list; ap; ap = ap->next) {
        std::string line = ap->name;
        // Pads short names so that expansions line up: "teh" gets 17 spaces.
        if (line.size() < 20) line.append(20 - line.size(), ' ');
        line += ap->expansion();
        // Only the listing is cut, the stored expansion stays whole.
        if (line.size() > 127) line.resize(127);
        if (line_append(bp, line.c_str()) != TRUE) return FALSE;
    }
    show_list_buffer(bp);
    msg_erase();
    return TRUE;
}

// Writes two lines for each abbreviation, the name and then its expansion, which is the layout
// define_abbrevs reads back.
int insert_abbrevs(int, int) {
    Buffer* bp = ed->cur_buffer;
    if (bp->modes & VIEW) return refuse_in_view();
    int s = TRUE;
    bool added = false;
    for (Abbrev* ap = ed->abbrev.abbrev_list; ap && s == TRUE; ap = ap->next) {
        s = line_append(bp, ap->name);
        if (s == TRUE) s = line_append(bp, ap->expansion());
        // Set even when an append failed, as the name's line may already be in the buffer.
        added = true;
    }
    // appended lines are text like any other: the buffer must be saved
    if (added) line_mark_changed(W_FULL);
    return s;
}

// The first `most` bytes of a line as text.
static void line_head(const TextLine* lp, char* out, int most) {
    // out needs room for most + 1 bytes, and the terminator is added here.
    int len = lp->used_len < most ? lp->used_len : most;
    std::memcpy(out, lp->text(), len);
    out[len] = 0;
}

// Adds to the table without clearing it. A name already there takes the new expansion, so the
// later of two equal names in the buffer wins.
int define_abbrevs(int, int) {
    Buffer* next = next_visible_buffer();
    char name[NBUFN] = "";
    if (ask_name("Define Abbreviations in buffer", next ? next->buf_name : "main", name, sizeof name) != TRUE)
        return ABORTED;
    Buffer* bp = buffer_find(name, false, 0);
    if (!bp) return ABORTED;

    TextLine* hp = bp->header;
    // The lines form a ring closed by the header, so both lines of a pair are checked against it.
    // Of five lines, two pairs are read and the fifth is ignored.
    for (TextLine* lp = hp->succ(); lp != hp && lp->succ() != hp; lp = lp->succ()->succ()) {
        // expansions as long as add-abbrev makes them, so that what
        // insert-abbrevs saved comes back whole
        char key[ABBREV_NAME_MAX + 1], value[TYPED_WORD_MAX + 1];
        line_head(lp, key, ABBREV_NAME_MAX);
        line_head(lp->succ(), value, TYPED_WORD_MAX);
        // A failure stops the reading, but the pairs before it stay defined.
        if (add_abbreviation(key, value) != TRUE) return FALSE;
    }
    return TRUE;
}
