// The buffer list: finding, creating, selecting, clearing and deleting
// buffers, the buffer commands, the buffer listing and the list buffers
// that the listing commands fill.
#include "text/buffer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/loop.h"
#include "text/charindex.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "files/diskstate.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/nameprompt.h"
#include "macro/procs.h"
#include "system/complete.h"
#include "text/line.h"
#include "text/mem.h"
#include "text/region.h"
#include "text/undo.h"
#include "text/utf8.h"

Buffer* buffer_find(const char* name, bool create, int flags) {
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (std::strcmp(bp->buf_name, name) == 0) return bp;
    if (!create) return nullptr;
    size_t len = std::strlen(name);
    if (len >= NBUFN) return nullptr;
    auto* bp = static_cast<Buffer*>(mem_get(sizeof(Buffer)));
    if (!bp) return nullptr;
    std::memset(bp, 0, sizeof(Buffer));
    TextLine* hp = line_alloc(0);
    if (!hp) {
        mem_free(bp);
        return nullptr;
    }
    hp->succ = hp->pred = hp;
    bp->header = hp;
    char_index_note_change();  // a new buffer may take a freed one's place

    Buffer** pp = &ed->buffer_list;
    while (*pp && std::strcmp((*pp)->buf_name, name) <= 0) pp = &(*pp)->buf_next;
    bp->buf_next = *pp;
    *pp = bp;

    bp->last_used = ed->use_counter;
    bp->is_active = 1;
    bp->saved_dot_line = hp;
    bp->buf_flags = flags;
    bp->modes = ed->global_modes;
    std::memcpy(bp->buf_name, name, len + 1);
    bp->param_count = -1;
    return bp;
}

// ---- positions -------------------------------------------------------------------

void save_window_into(Buffer* bp, const Window* wp) {
    bp->saved_dot_line = wp->dot_line;
    bp->saved_dot_off = wp->dot_off;
    for (int i = 0; i < NMARKS; ++i) {
        bp->saved_mark_line[i] = wp->mark_line[i];
        bp->saved_mark_off[i] = wp->mark_off[i];
    }
    bp->saved_first_col = wp->first_col;
}

void restore_window_from(Window* wp, const Buffer* bp) {
    wp->dot_line = bp->saved_dot_line;
    wp->dot_off = bp->saved_dot_off;
    for (int i = 0; i < NMARKS; ++i) {
        wp->mark_line[i] = bp->saved_mark_line[i];
        wp->mark_off[i] = bp->saved_mark_off[i];
    }
    wp->first_col = bp->saved_first_col;
}

void copy_window_position(Window* to, const Window* from) {
    to->dot_line = from->dot_line;
    to->dot_off = from->dot_off;
    for (int i = 0; i < NMARKS; ++i) {
        to->mark_line[i] = from->mark_line[i];
        to->mark_off[i] = from->mark_off[i];
    }
    to->first_col = from->first_col;
}

int buffer_switch(Buffer* bp) {
    run_hook(HOOK_EXB, FALSE, 1);

    Window* wp = ed->cur_window;
    Buffer* old = wp->buffer;
    if (old && --old->window_count == 0) save_window_into(old, wp);

    ++ed->use_counter;
    ed->cur_buffer = bp;
    bp->last_used = ed->use_counter;

    wp->buffer = bp;
    wp->top_line = bp->header;
    wp->win_flags |= W_REFRAME | W_FULL | W_MODELINE;

    if (bp->window_count++ > 0) {
        // shown elsewhere: take that window's position (a later screen wins)
        for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
            for (Window* w = sp->first_window; w; w = w->win_next)
                if (w != wp && w->buffer == bp) {
                    copy_window_position(wp, w);
                    break;
                }
    } else {
        restore_window_from(wp, bp);
    }

    if (bp->is_active != 1) {
        // Its file is read on first selection (the status is only shown),
        // once the window shows it: the read hook edits at the window's dot.
        bp->is_active = 1;
        file_read_into(bp, bp->file_name, !(bp->modes & VIEW));
        bp->saved_dot_line = bp->header->succ;
        bp->saved_dot_off = 0;
        if (!journal_offer_recovery(bp)) show_recovery_hint(bp->file_name);
    } else {
        warn_if_changed_on_disk(bp);
    }

    run_hook(HOOK_BUF, FALSE, 1);
    return TRUE;
}

int buffer_clear(Buffer* bp) {
    // a running procedure reads these lines
    if (bp->exec_count > 0) {
        msg_write("%%Can not clear an executing buffer");
        return FALSE;
    }
    if (buffer_is_modified(bp)) {
        int s = yes_no("Discard changes");
        if (s != TRUE) return s;
    }
    bp->buf_flags &= ~B_CHANGED;
    TextLine* hp = bp->header;
    line_free_all(bp);
    // All text goes, the lines hidden by narrowing too: they would come back
    // around the next text on widening.
    free_cut_lines(bp);
    bp->buf_flags &= ~B_NARROWED;
    lnum_forget(bp);
    bp->line_count = 0;
    bp->saved_dot_line = hp;
    bp->saved_dot_off = 0;
    for (int i = 0; i < NMARKS; ++i) {
        bp->saved_mark_line[i] = nullptr;
        bp->saved_mark_off[i] = 0;
    }
    bp->saved_first_col = 0;
    undo_free_all(bp);
    journal_read(bp, nullptr, false, 0);
    return TRUE;
}

// Frees the records of bp that nothing else refers to any more.
static void free_buffer_record(Buffer* bp) {
    while (ParamNode* p = bp->param_list) {
        bp->param_list = p->next;
        mem_free(p);
    }
    bp->param_count = -1;
    undo_free_all(bp);
    journal_buffer_gone(bp);
    char_index_note_change();
    lnum_free(bp);
    TextLine* hp = bp->header;
    linepool_free_chain(hp->succ, hp);
    hp->succ = hp->pred = hp;
    free_cut_lines(bp);
    mem_free(hp);
    forget_buffer_file_state(bp);
    mem_free(bp);
}

int buffer_delete(Buffer* bp) {
    if (bp->window_count > 0 || bp == ed->cur_buffer) {
        msg_write("%s", "Buffer is being displayed");
        return FALSE;
    }
    if (bp->exec_count > 0) {
        msg_write("%%Can not kill an executing buffer");
        return FALSE;
    }
    // asked before anything is given up: a kept buffer stays whole
    if (buffer_is_modified(bp)) {
        int s = yes_no("Discard changes");
        if (s != TRUE) return s;
    }
    unbind_procedure(bp);
    macro_forget_buffer(bp);
    for (KeyBinding& h : ed->loop.hooks)
        if (h.kind == BIND_PROCEDURE && h.proc == bp) {
            h.kind = BIND_NONE;
            h.fn = nullptr;
            h.proc = nullptr;
        }
    for (Buffer** pp = &ed->buffer_list; *pp; pp = &(*pp)->buf_next)
        if (*pp == bp) {
            *pp = bp->buf_next;
            break;
        }
    free_buffer_record(bp);
    return TRUE;
}

Buffer* next_visible_buffer() {
    Buffer* cur = ed->cur_buffer;
    Buffer* start = cur ? cur->buf_next : ed->buffer_list;
    for (Buffer* bp = start; bp; bp = bp->buf_next)
        if (!(bp->buf_flags & B_INVISIBLE)) return bp;
    for (Buffer* bp = ed->buffer_list; bp && bp != cur; bp = bp->buf_next)
        if (!(bp->buf_flags & B_INVISIBLE)) return bp;
    return nullptr;
}

Buffer* prepare_list_buffer(const char* name) {
    Buffer* bp = buffer_find(name, true, B_INVISIBLE);
    if (!bp) return nullptr;
    if (buffer_clear(bp) != TRUE) return nullptr;
    return bp;
}

Buffer* reset_list_buffer(const char* name, int* status) {
    *status = FALSE;
    Buffer* lb = buffer_find(name, true, B_INVISIBLE);
    if (!lb) return nullptr;
    lb->buf_flags &= ~B_CHANGED;
    *status = buffer_clear(lb);
    if (*status != TRUE) return nullptr;
    lb->file_name[0] = 0;
    return lb;
}

void buffer_free_all() {
    while (Buffer* bp = ed->buffer_list) {
        ed->buffer_list = bp->buf_next;
        free_buffer_record(bp);
    }
    ed->files.line_ends.clear();
}

// ---- the buffer commands ------------------------------------------------------------

// Asks for a buffer name, offering the next visible buffer; the buffer is
// found or created. ABORTED on an abort, FALSE when none results.
static int ask_buffer(const char* prompt, Buffer** out) {
    *out = nullptr;
    Buffer* dflt = next_visible_buffer();
    char name[NBUFN];
    int s = ask_completed_name(prompt, dflt ? dflt->buf_name : "main", CMPL_BUFFER, name,
                               sizeof name);
    if (s != TRUE) return s;
    Buffer* bp = buffer_find(name, true, 0);
    if (!bp) {
        msg_write("%s", "Cannot create buffer");
        return FALSE;
    }
    *out = bp;
    return TRUE;
}

int select_buffer(int f, int) {
    Buffer* bp;
    int s = ask_buffer("Use buffer", &bp);
    if (s != TRUE) return s;
    if (f) bp->buf_flags |= B_INVISIBLE;
    return buffer_switch(bp);
}

int next_buffer(int f, int n) {
    int count = f ? n : 1;
    if (count <= 0) return FALSE;
    // After the first step the steps go round the visible buffers (with
    // one alone the second step fails): a count past one round is reduced
    // instead of walked.
    int visible = 0;
    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next)
        if (!(bp->buf_flags & B_INVISIBLE)) ++visible;
    if (visible >= 2 && count > visible) count = 1 + (count - 1) % visible;
    while (count-- > 0) {
        Buffer* bp = next_visible_buffer();
        if (!bp) return FALSE;
        int s = buffer_switch(bp);
        if (s != TRUE) return s;
    }
    return TRUE;
}

int pop_buffer(int f, int) {
    Buffer* bp;
    int s = ask_buffer("Pop buffer", &bp);
    if (s != TRUE) return s;
    if (f) bp->buf_flags |= B_INVISIBLE;
    return show_popup(bp);
}

int delete_buffer(int, int) {
    Buffer* bp;
    int s = ask_buffer("Kill buffer", &bp);
    if (s != TRUE) return s;
    return buffer_delete(bp);
}

int name_buffer(int, int) {
    char name[NBUFN];
    for (;;) {
        int s = get_reply("Change buffer name to: ", name, sizeof name);
        if (s != TRUE) return FALSE;
        Buffer* other = buffer_find(name, false, 0);
        if (!other || other == ed->cur_buffer) break;
    }
    std::strcpy(ed->cur_buffer->buf_name, name);
    mark_all_modelines();
    msg_erase();
    return TRUE;
}

int unmark_buffer(int, int) {
    ed->cur_buffer->buf_flags &= ~B_CHANGED;
    mark_all_modelines();
    return TRUE;
}

static void append_modes(std::string& s, int modes) {
    for (int i = 0; i < NUM_MODES; ++i) s += (modes & (1 << i)) ? mode_letters[i] : '.';
}

// Blanks up to screen column col (a UTF-8 name takes its cells).
static void pad_to(std::string& s, int col) {
    int at = text_cells(s.data(), (int)s.size());
    if (at < col) s.append((size_t)(col - at), ' ');
}

static void append_number(std::string& s, long v, int width) {
    char num[32];
    std::snprintf(num, sizeof num, "%*ld", width, v);
    s += num;
}

// One line of the listing for bp.
static std::string buffer_list_line(const Buffer* bp) {
    std::string s;
    s += bp->is_active == 1 ? '@' : ' ';
    s += (bp->buf_flags & B_CHANGED) ? '*' : ' ';
    s += (bp->buf_flags & B_TRUNCATED) ? '#' : ' ';
    s += (bp->buf_flags & B_NARROWED) ? '<' : ' ';
    s += ' ';
    append_modes(s, bp->modes);
    s += ' ';
    long size = 0;
    for (const TextLine* lp = bp->header->succ; lp != bp->header; lp = lp->succ)
        size += (long)lp->used_len + 1;
    append_number(s, size, 7);
    s += ' ';
    s += bp->buf_name;
    s += ' ';
    if (bp->file_name[0]) {
        pad_to(s, 41);
        s += bp->file_name;
    }
    if (ed->set.dispundo) {
        pad_to(s, 50);
        append_number(s, bp->last_used, 5);
        append_number(s, bp->undo_count, 7);
    }
    return s;
}

int list_buffers(int f, int) {
    int s;
    Buffer* lb = reset_list_buffer("[Buffers]", &s);
    if (!lb) return s;

    if (line_append(lb, "ACTN   Modes        Size Buffer          File") != TRUE) return FALSE;
    if (line_append(lb, "---- ----------- ------- --------------- ----") != TRUE) return FALSE;
    std::string g = "     ";
    append_modes(g, ed->global_modes);
    g += "         Global Modes";
    if (line_append(lb, g.c_str()) != TRUE) return FALSE;

    for (Buffer* bp = ed->buffer_list; bp; bp = bp->buf_next) {
        if ((bp->buf_flags & B_INVISIBLE) && !f) continue;
        std::string line = buffer_list_line(bp);
        if (line_append_bytes(lb, reinterpret_cast<const unsigned char*>(line.data()),
                              (int)line.size()) != TRUE)
            return FALSE;
    }
    return show_list_buffer(lb);
}
