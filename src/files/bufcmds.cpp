// The buffer commands: selecting, popping up, stepping through, deleting,
// renaming and unmarking buffers, and the buffer listing.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "display/window.h"
#include "files/bufswitch.h"
#include "files/complete.h"
#include "files/nameprompt.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/utf8.h"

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
        // an emptied reply (^K) names nothing, as an empty one does
        if (s != TRUE || !name[0]) return FALSE;
        Buffer* other = buffer_find(name, false, 0);
        if (!other || other == ed->cur_buffer) break;
        // a command line has no other answer to give: asking again would
        // take the same one for ever
        if (ed->macro.executing_line) {
            msg_write("%%Buffer name in use");
            return FALSE;
        }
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
    for (const TextLine* lp = bp->header->succ(); lp != bp->header; lp = lp->succ())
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
        append_number(s, bp->redo_count, 7);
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
