// Setting and clearing modes, choosing colours, and the small informational
// commands: where the dot is, clearing the message line, showing a message.
#include "commands/modes.h"

#include <cstring>

#include "text/charclass.h"
#include "commands/motion.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "text/charindex.h"

// Turns a typed name into a colour number or a mode bit and applies it to the current window or
// buffer, or to the global settings. The four mode commands differ only in the two flags they hand
// to change_mode, which tries the reply as a colour before it tries it as a mode. The position
// report is split so that measure_position gathers the numbers and buffer_position only prints
// them. A colour's number is its index in this table, so reordering the names renumbers the
// colours.
const char* const color_names[NUM_COLORS] = {
    "BLACK", "RED",  "GREEN",  "YELLOW",  "BLUE",  "MAGENTA",  "CYAN",  "GREY",
    "GRAY",  "LRED", "LGREEN", "LYELLOW", "LBLUE", "LMAGENTA", "LCYAN", "WHITE",
};

int color_number(const char* name) {
    for (int i = 0; i < NUM_COLORS; ++i)
        if (std::strcmp(name, color_names[i]) == 0) return i;
    return -1;
}

// A name's index in mode_names is its bit number, so index 2 gives 4, and that table must keep the
// order of the mode constants. A match is never 0, which leaves 0 free to mean unknown.
int mode_bit(const char* name) {
    for (int i = 0; i < NUM_MODES; ++i)
        if (std::strcmp(name, mode_names[i]) == 0) return 1 << i;
    return 0;
}

// ---- modes and colours ------------------------------------------------------------

static int change_mode(bool global, bool add) {
    char reply[128] = "";
    const char* prompt = global ? (add ? "Global mode to add: " : "Global mode to delete: ")
                                : (add ? "Mode to add: " : "Mode to delete: ");
    int s = get_reply(prompt, reply, sizeof reply);
    if (s != TRUE) return s;

    // Must be read before the loop below folds the case away: "Red" sets the foreground, "red" the
    // background.
    bool foreground = reply[0] >= 'A' && reply[0] <= 'Z';
    for (char* p = reply; *p; ++p) *p = (char)to_upper((unsigned char)*p);

    Window* wp = ed->cur_window;
    // The add flag plays no part for a colour, so naming one at a delete prompt sets it just the
    // same.
    int colour = color_number(reply);
    if (colour >= 0) {
        if (global)
            (foreground ? ed->global_fg : ed->global_bg) = colour;
        else
            (foreground ? wp->fg_color : wp->bg_color) = colour;
        wp->win_flags |= W_COLOR;
        msg_erase();
        return TRUE;
    }

    int bit = mode_bit(reply);
    if (!bit) {
        msg_write("%s", "No such mode!");
        return FALSE;
    }
    int32_t& modes = global ? ed->global_modes : ed->cur_buffer->modes;
    if (add) {
        modes |= bit;
        // OVER and REP exclude each other, so adding one clears the other; deleting one does not
        // bring the other back.
        if (bit == OVER) modes &= ~REP;
        if (bit == REP) modes &= ~OVER;
    } else {
        modes &= ~bit;
    }
    if (!global) mark_all_modelines();
    msg_erase();
    return TRUE;
}

int add_mode(int, int) { return change_mode(false, true); }
int delete_mode(int, int) { return change_mode(false, false); }
int add_global_mode(int, int) { return change_mode(true, true); }
int delete_global_mode(int, int) { return change_mode(true, false); }

// ---- the position report ------------------------------------------------------------

BufferPosition measure_position() {
    const Window* wp = ed->cur_window;
    const Buffer* bp = wp->buffer;
    const TextLine* hp = bp->header;
    const TextLine* dot = wp->dot_line;
    BufferPosition p{};

    // the counts of a walk over every line, from the index when it holds
    LinePlace place = line_place(bp, dot);
    p.line = place.line + 1;
    p.lines = place.lines + 1;
    p.chars = place.chars;
    // With 40 characters on the lines above and the dot at offset 10, this gives 50; out of 200
    // that is 25 percent.
    p.chars_before = place.chars_before + (dot != hp ? wp->dot_off : 0);
    // wide: 100 times a count of characters does not fit 32 bits
    p.percent = p.chars > 0 ? (int)(p.chars_before * 100 / p.chars) : 0;
    p.col = dot_column(false);
    p.end_col = dot != hp ? display_column(dot, dot->used_len) : 0;
    // The offset is tested first, since at a line end or on the header there is no byte to read.
    p.code = dot != hp && wp->dot_off < dot->used_len ? dot->text()[wp->dot_off] : 13;
    return p;
}

int buffer_position(int, int) {
    BufferPosition p = measure_position();
    msg_write("Line %D/%D Col %d/%d Char %D/%D (%d%%) char = 0x%x", (long)p.line, (long)p.lines,
              p.col, p.end_col, (long)p.chars_before, (long)p.chars, p.percent, p.code);
    return TRUE;
}

// ---- the message line ---------------------------------------------------------------

int clear_message_line(int, int) {
    msg_force("");
    return TRUE;
}

int write_message(int, int) {
    char text[128] = "";
    int s = get_reply("Message to write: ", text, sizeof text);
    if (s != TRUE) return s;
    msg_force(text);
    return TRUE;
}
