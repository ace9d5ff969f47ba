// The environment variables: views onto editor state, with a reader and a
// writer each. Logical values are written with text_to_bool and read with
// bool_to_text, integers with text_to_int / int_to_text.
#include "macro/envvars.h"

#include <cstring>
#include <ctime>

#include "text/charclass.h"
#include "commands/modes.h"
#include "commands/motion.h"
#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "core/lookup.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/redisplay.h"
#include "display/resize.h"
#include "display/syntax.h"
#include "display/window.h"
#include "macro/values.h"
#include "search/pattern.h"
#include "terminal/terminal.h"
#include "text/killring.h"
#include "text/line.h"
#include "text/region.h"
#include "text/buffer.h"
#include "text/undo.h"

// Points a hook at a command, a procedure or nothing. A command wins over a procedure of the same
// name. Of fn and proc only the one that kind calls for is set and the other is nulled. When the
// name is unknown, b is left untouched, so the old target stays in force.
int set_hook_target(KeyBinding* b, const char* name) {
    if (!name || !*name) {
        b->kind = BIND_NONE;
        b->fn = nullptr;
        b->proc = nullptr;
        return TRUE;
    }
    if (CommandFn fn = find_command(name)) {
        b->kind = BIND_COMMAND;
        b->fn = fn;
        b->proc = nullptr;
        return TRUE;
    }
    char bname[NBUFN];
    size_t len = std::strlen(name);
    Buffer* bp = nullptr;
    // Two brackets and the final null must fit: a name of 5 bytes takes 8. A longer name counts as
    // not found, since a cut one could match another procedure's buffer.
    if (len + 2 < sizeof bname) {
        bname[0] = '[';
        std::memcpy(bname + 1, name, len);
        bname[len + 1] = ']';
        bname[len + 2] = 0;
        bp = buffer_find(bname, false, 0);
    }
    if (!bp) {
        msg_write("%s", "[No such function]");
        return FALSE;
    }
    b->kind = BIND_PROCEDURE;
    b->fn = nullptr;
    b->proc = bp;
    return TRUE;
}

namespace {

enum : int { ENV_CUSTOM, ENV_BOOL, ENV_INT };


// What a stored setting changes on the screen.
enum : int { SHOWS_NONE, SHOWS_WINDOWS, SHOWS_MODELINES };

// One row of the table. The type decides which members count: field for ENV_BOOL and ENV_INT, read
// and write for ENV_CUSTOM. A custom writer returns from env_write before shows is looked at, so
// it has to mark its own redraws.
struct EnvVar {
    const char* name;
    int type;
    int Settings::* field;           // ENV_BOOL, ENV_INT
    const char* (*read)();           // ENV_CUSTOM
    int (*write)(const char* value); // ENV_CUSTOM; null: read-only
    int shows = SHOWS_NONE;          // ENV_BOOL, ENV_INT: redrawn after a write
};

// Several readers build their text in this one buffer, so such a result holds only until the next
// of them runs; a caller that needs it longer must copy it.
char* result() { return ed->macro.env_result; }

// Copies s into the shared buffer, cut to NRESULT, so that a reader may return text it built in a
// local array.
const char* text_result(const char* s) {
    copy_cut(result(), NRESULT, s);
    return result();
}

Window* cw() { return ed->cur_window; }
Buffer* cb() { return ed->cur_buffer; }

// Goes through the windows of every screen in the list, not just the current one, because a buffer
// may be shown in several. The flags are added to those already waiting for the next redraw.
void flag_buffer_windows(Buffer* bp, int flags) {
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next)
            if (wp->buffer == bp) wp->win_flags |= flags;
}

// Runs a command that reads one argument, giving it text as the command
// line would: as one quoted token, so that it is taken literally.
int run_with_argument(CommandFn fn, const char* text) {
    char line[2 * NSTRING + 2];
    size_t k = 0;
    line[k++] = '"';
    // The bound leaves room for an escaped character (two bytes), the closing quote and the null;
    // text beyond it is cut. The text a"b becomes "a~"b".
    for (const char* p = text; *p && k + 3 < sizeof line; ++p) {
        if (*p == '~' || *p == '"') line[k++] = '~';
        line[k++] = *p;
    }
    line[k++] = '"';
    line[k] = 0;
    MacroState& m = ed->macro;
    const char* saved_cursor = m.line_cursor;
    bool saved_exec = m.executing_line;
    m.line_cursor = line;
    m.executing_line = true;
    int s = fn(FALSE, 1);
    // The cursor points into the local line, so it must be put back before this returns; the outer
    // command line then goes on where it was.
    m.line_cursor = saved_cursor;
    m.executing_line = saved_exec;
    return s;
}

// ---- current buffer, window and screen -----------------------------------------------

const char* read_cbflags() { return int_to_text(cb()->buf_flags); }
// Only the invisible and changed bits can be set from a procedure; the other flags in buf_flags
// keep their values whatever number is written.
int write_cbflags(const char* v) {
    int bits = text_to_int(v) & (B_INVISIBLE | B_CHANGED);
    Buffer* bp = cb();
    bp->buf_flags = (bp->buf_flags & ~(B_INVISIBLE | B_CHANGED)) | bits;
    if (bits & B_CHANGED) line_mark_changed(W_MODELINE);
    return TRUE;
}

const char* read_cbufname() { return cb()->buf_name; }
// Both checks come before the copy, so a refused name leaves the buffer as it was. Too long a name
// is refused, not cut, since a cut one could equal another buffer's name. Writing the buffer's own
// name again is allowed.
int write_cbufname(const char* v) {
    Buffer* bp = cb();
    if (std::strlen(v) >= sizeof bp->buf_name) {
        msg_write("%%Buffer name too long");
        return FALSE;
    }
    // buffer names are unique: lookups by name must find one buffer
    for (Buffer* other = ed->buffer_list; other; other = other->buf_next) {
        if (other != bp && std::strcmp(other->buf_name, v) == 0) {
            msg_write("%%Buffer name in use");
            return FALSE;
        }
    }
    copy_whole(bp->buf_name, sizeof bp->buf_name, v);
    flag_buffer_windows(bp, W_MODELINE);
    return TRUE;
}

const char* read_cfname() { return cb()->file_name; }
int write_cfname(const char* v) {
    // The file name decides where the buffer is saved, so restricted mode refuses the change
    // before anything is touched.
    if (ed->loop.restricted_mode) return refuse_restricted();
    Buffer* bp = cb();
    if (!copy_whole(bp->file_name, sizeof bp->file_name, v)) {
        msg_write("%%File name too long");
        return FALSE;
    }
    flag_buffer_windows(bp, W_MODELINE);
    return TRUE;
}

const char* read_cmode() { return int_to_text(cb()->modes); }
int write_cmode(const char* v) {
    cb()->modes = text_to_int(v);
    flag_buffer_windows(cb(), W_MODELINE);
    return TRUE;
}

// At the end of a line, and on the header line that ends the buffer, the character reads as 13.
// Other bytes are read as signed, so byte 200 gives -56; write_curchar masks with 0xFF and turns
// -56 back into 200.
const char* read_curchar() {
    Window* wp = cw();
    const TextLine* lp = wp->dot_line;
    if (lp == cb()->header || wp->dot_off >= lp->used_len) return int_to_text(13);
    return int_to_text((signed char)lp->text()[wp->dot_off]);
}
// Replaces the character at the dot: delete one, insert the new one, then step back over it so
// that the dot is on the new character. The value 13 splits the line, matching what read_curchar
// gives at a line end.
int write_curchar(const char* v) {
    int c = text_to_int(v) & 0xFF;
    line_delete(1, false);   // nothing to delete at the end of the buffer
    int s = c == 13 ? line_split() : line_insert(1, c);
    if (s != TRUE) return s;
    backward_bytes(1);
    return TRUE;
}

const char* read_curcol() { return int_to_text(dot_column()); }
int write_curcol(const char* v) { return move_to_column(text_to_int(v)); }

const char* read_curline() { return int_to_text(line_number(cb(), cw()->dot_line)); }
int write_curline(const char* v) { return goto_line(TRUE, text_to_int(v)); }

const char* read_cwline() { return int_to_text(window_dot_row()); }
int write_cwline(const char* v) {
    // next_line takes a distance, not a row, so the current row is subtracted: from row 3, the
    // value 7 gives 4 and the value 1 gives -2.
    return next_line(TRUE, wrap_sub(text_to_int(v), window_dot_row()));
}

const char* read_curwind() { return int_to_text(window_number()); }
int write_curwind(const char* v) {
    // The status of the move is dropped: the assignment succeeds even when there is no such
    // window.
    next_window(TRUE, text_to_int(v));
    return TRUE;
}

const char* read_numwind() { return int_to_text(window_total()); }

const char* read_wline() { return int_to_text(cw()->text_rows); }
int write_wline(const char* v) { return resize_window(TRUE, text_to_int(v)); }

const char* read_fcol() { return int_to_text(cw()->first_col); }
int write_fcol(const char* v) {
    int32_t c = text_to_int(v);
    // A column left of the text makes no sense, so a negative value becomes 0. Moving the first
    // column shifts each row of the window, hence the full redraw.
    cw()->first_col = c < 0 ? 0 : c;
    cw()->win_flags |= W_FULL | W_MODELINE;
    return TRUE;
}

const char* read_lwidth() { return int_to_text(cw()->dot_line->used_len); }

const char* read_line() {
    const TextLine* lp = cw()->dot_line;
    // The text of a line is counted by used_len, so the copy ends it with a null of its own; a
    // line of NSTRING bytes or more is cut to NSTRING - 1.
    int len = lp->used_len < NSTRING - 1 ? lp->used_len : NSTRING - 1;
    std::memcpy(result(), lp->text(), len);
    result()[len] = 0;
    return result();
}
// Replaces the dot's line: kill from its start, insert the new text, end it with a fresh line end,
// then go back up onto it. Each step runs only if the one before gave TRUE, and the first failure
// is the result. The old text passes through the kill command.
int write_line(const char* v) {
    cw()->dot_off = 0;
    int s = kill_to_end_of_line(TRUE, 1);
    if (s == TRUE) s = line_insert_str(v);
    if (s == TRUE) s = line_split();
    if (s == TRUE) s = previous_line(FALSE, 1);
    return s;
}

const char* read_region() { return region_text(result()); }

const char* read_scrname() {
    // Falls back to the first screen of the list when none is current; without a screen or a name
    // the value is empty.
    Screen* sp = ed->cur_screen ? ed->cur_screen : ed->screen_list;
    return sp && sp->scr_name ? sp->scr_name : "";
}
int write_scrname(const char* v) {
    // find_screen reads the name as a command argument, so it is handed over quoted. Its status is
    // dropped and the assignment succeeds.
    run_with_argument(find_screen, v);
    return TRUE;
}

// Reading has a side effect: it keeps the flags of the command before this line. write_target puts
// them back, so a procedure that reads $target first and writes it last looks to the next command
// like that earlier one, and a run of vertical moves can keep its goal column.
const char* read_target() {
    ed->macro.target_flags = ed->prev_cmd_flags;
    return int_to_text(ed->cmds.goal_column);
}
int write_target(const char* v) {
    ed->cmds.goal_column = text_to_int(v);
    // run_command_line hands cmd_flags on as prev_cmd_flags when the next line starts, which is
    // how the kept flags reach the next command.
    ed->cmd_flags = ed->macro.target_flags;
    return TRUE;
}

// ---- terminal and screen geometry -------------------------------------------------------

// The terminal reports the mouse while this is on, starting or stopping at once.
const char* read_msflag() { return bool_to_text(ed->set.msflag != FALSE); }
int write_msflag(const char* v) {
    ed->set.msflag = text_to_bool(v) ? TRUE : FALSE;
    ed->term->mouse_reporting(ed->set.msflag == TRUE);
    return TRUE;
}

const char* read_modeflag() { return bool_to_text(ed->set.modeflag != FALSE); }
int write_modeflag(const char* v) {
    ed->set.modeflag = text_to_bool(v) ? TRUE : FALSE;
    // windows of one row left by a size change without mode lines
    refit_shown_windows();
    mark_all_windows();
    return TRUE;
}

const char* read_curwidth() { return int_to_text(ed->term->cols); }
int write_curwidth(const char* v) { return change_screen_width(TRUE, text_to_int(v)); }
// rows counts one row less than the page length: with rows at 23 this reads 24.
const char* read_pagelen() { return int_to_text(ed->term->rows + 1); }
int write_pagelen(const char* v) { return change_screen_size(TRUE, text_to_int(v)); }
const char* read_orgrow() { return int_to_text(ed->term->row_origin); }
int write_orgrow(const char* v) { return change_screen_row(TRUE, text_to_int(v)); }
const char* read_orgcol() { return int_to_text(ed->term->col_origin); }
int write_orgcol(const char* v) { return change_screen_column(TRUE, text_to_int(v)); }

const char* read_sres() { return ""; }
int write_sres(const char* v) {
    // a character terminal has one resolution: the change always fails
    ed->term->set_resolution(text_to_int(v));
    return FALSE;
}

// ---- display options ------------------------------------------------------------------

const char* read_deskcolor() {
    // A color number outside the table reads as an empty name instead of indexing past
    // color_names.
    int c = ed->set.deskcolor;
    return c >= 0 && c < NUM_COLORS ? color_names[c] : "";
}
int write_deskcolor(const char* v) {
    char name[NSTRING];
    copy_cut(name, sizeof name, v);
    // The name is put in capitals before the lookup, so "blue" and "BLUE" are the same. An unknown
    // name changes nothing, and the assignment still succeeds.
    for (char* p = name; *p; ++p) *p = (char)to_upper((unsigned char)*p);
    int c = color_number(name);
    if (c >= 0) {
        ed->set.deskcolor = c;
        mark_all_windows();
    }
    return TRUE;
}

// "KEYMAP keyname sequence" enters a key sequence into the terminal's key
// map; anything else goes to the driver.
static void apply_palette(const char* value) {
    if (std::strncmp(value, "KEYMAP ", 7) != 0) {
        ed->term->palette(value);
        return;
    }
    const char* name = value + 7;
    const char* sp = std::strchr(name, ' ');
    // Needs a name, a space and at least one byte of sequence. "KEYMAP F1 xyz" gives the name "F1"
    // and the sequence "xyz"; only the first space divides, so the sequence may hold spaces
    // itself.
    if (!sp || sp == name || sp[1] == 0) return;
    char keyname[64];
    size_t len = (size_t)(sp - name);
    // Too long a name is dropped, not cut, since a cut one might name a different key.
    if (len >= sizeof keyname) return;
    std::memcpy(keyname, name, len);
    keyname[len] = 0;
    if (ed->term->map_key_sequence(sp + 1, text_to_key(keyname)) == KeySeqResult::full)
        msg_write("%s", "No more room for key entries.");
}

const char* read_palette() { return ed->set.palette; }
int write_palette(const char* v) {
    // The stored copy is the one applied, so the driver gets just what $palette reads back, even
    // when the value was cut to fit.
    copy_cut(ed->set.palette, sizeof ed->set.palette, v);
    apply_palette(ed->set.palette);
    return TRUE;
}

const char* read_hilight() { return int_to_text(ed->set.hilight); }
int write_hilight(const char* v) {
    // Marks 0 to 16 are kept as given; 17 or -1 is stored as 255.
    int32_t m = text_to_int(v);
    // no such mark: 255 turns highlighting off
    ed->set.hilight = (m < 0 || m > 16) ? 255 : m;
    mark_all_windows();
    return TRUE;
}

const char* read_hjump() { return int_to_text(ed->set.hjump); }
int write_hjump(const char* v) {
    int32_t j = text_to_int(v);
    int most = ed->term->cols - 1;
    // The upper bound is applied first and the lower one last, so the jump is at least 1 even on a
    // terminal one column wide. With 80 columns, 200 becomes 79 and 0 becomes 1.
    if (j > most) j = most;
    if (j < 1) j = 1;
    ed->set.hjump = j;
    return TRUE;
}

const char* read_syntax() { return bool_to_text(syntax_on()); }
int write_syntax(const char* v) {
    syntax_turn(text_to_bool(v));
    return TRUE;
}

const char* read_hscroll() { return bool_to_text(ed->set.hscroll); }
int write_hscroll(const char* v) {
    ed->set.hscroll = text_to_bool(v);
    // The shift belongs to the scrolling mode being left, so the display starts again from column
    // 0.
    ed->disp.shift_base = 0;
    return TRUE;
}

const char* read_mmove() { return int_to_text(ed->set.mmove); }
int write_mmove(const char* v) {
    int32_t m = text_to_int(v);
    // Out-of-range values go to the nearest end: -1 becomes 0 and 5 becomes 2.
    ed->set.mmove = m < 0 ? 0 : m > 2 ? 2 : m;
    return TRUE;
}

const char* read_tpause() { return int_to_text(ed->term->pause); }
int write_tpause(const char* v) {
    ed->term->pause = text_to_int(v);
    return TRUE;
}

// ---- editing options --------------------------------------------------------------------

const char* read_hardtab() { return int_to_text(ed->set.hardtab); }
int write_hardtab(const char* v) {
    int32_t t = text_to_int(v);
    // A negative width is ignored and the old one stays, though the assignment succeeds; 0 is
    // accepted. A new width moves text after tabs, so all windows are redrawn.
    if (t < 0) return TRUE;
    ed->set.hardtab = t;
    mark_all_windows();
    return TRUE;
}

const char* read_fmtlead() { return ed->set.fmtlead; }
int write_fmtlead(const char* v) {
    // Free text is cut to fit, unlike buffer and file names, which are refused because a cut one
    // would name something else.
    copy_cut(ed->set.fmtlead, sizeof ed->set.fmtlead, v);
    return TRUE;
}
const char* read_paralead() { return ed->set.paralead; }
int write_paralead(const char* v) {
    copy_cut(ed->set.paralead, sizeof ed->set.paralead, v);
    return TRUE;
}
const char* read_lterm() { return ed->set.lterm; }
int write_lterm(const char* v) {
    copy_cut(ed->set.lterm, sizeof ed->set.lterm, v);
    return TRUE;
}

const char* read_wchars() {
    word_chars_get(result(), NRESULT);
    return result();
}
int write_wchars(const char* v) {
    word_chars_set(v);
    return TRUE;
}

const char* read_gmode() { return int_to_text(ed->global_modes); }
int write_gmode(const char* v) {
    ed->global_modes = text_to_int(v);
    return TRUE;
}

const char* read_undoflag() { return bool_to_text(ed->set.undoflag); }
int write_undoflag(const char* v) {
    undo_set_flag(text_to_bool(v) ? TRUE : FALSE);
    return TRUE;
}

// ---- search ----------------------------------------------------------------------------

const char* read_search() { return ed->search.search_pattern; }
int write_search(const char* v) {
    set_search_string(v);
    return TRUE;
}
const char* read_replace() { return ed->search.replace_pattern; }
int write_replace(const char* v) {
    set_replace_string(v);
    return TRUE;
}
const char* read_match() { return match_text(); }

const char* read_searchpnt() { return int_to_text(ed->set.searchpnt); }
int write_searchpnt(const char* v) {
    int32_t p = text_to_int(v);
    // An unknown setting falls back to 0, not to the nearest end as in write_mmove: 5 gives 0
    // here.
    ed->set.searchpnt = (p >= 0 && p <= 2) ? p : 0;
    return TRUE;
}

// buf is emptied first so that the result is a valid string even if nothing is written for the
// key. It is local, hence the copy through text_result.
const char* read_key(KeyCode k) {
    char buf[KEYTEXT_LEN + 16];
    buf[0] = 0;
    key_to_text(k, buf);
    return text_result(buf);
}
KeyCode key_of(const char* v) {
    char buf[NSTRING];
    copy_cut(buf, sizeof buf, v);
    return text_to_key(buf);
}
const char* read_sterm() { return read_key(ed->loop.search_term_key); }
int write_sterm(const char* v) {
    ed->loop.search_term_key = key_of(v);
    return TRUE;
}
const char* read_isterm() { return read_key(ed->loop.isearch_term_key); }
int write_isterm(const char* v) {
    ed->loop.isearch_term_key = key_of(v);
    return TRUE;
}

// ---- hooks -----------------------------------------------------------------------------

const char* read_hook(int which) {
    // A hook without a name reads as an empty string, and writing an empty string clears a hook,
    // so a procedure can save such a hook and put it back.
    const char* name = binding_name(&ed->loop.hooks[which]);
    return name ? name : "";
}
int write_hook(int which, const char* v) {
    // an unknown target is reported and leaves the hook as it was; the
    // assignment itself still succeeds
    set_hook_target(&ed->loop.hooks[which], v);
    return TRUE;
}

// The table holds plain function pointers, which cannot carry a hook number, so each hook gets a
// reader and writer of its own with the number built in. Their names follow the pattern that the
// C(n) rows below expect.
#define HOOK_VAR(var, which)                                       \
    const char* read_##var() { return read_hook(which); }          \
    int write_##var(const char* v) { return write_hook(which, v); }
HOOK_VAR(bufhook, HOOK_BUF)
HOOK_VAR(cmdhook, HOOK_CMD)
HOOK_VAR(exbhook, HOOK_EXB)
HOOK_VAR(exithook, HOOK_EXIT)
HOOK_VAR(readhook, HOOK_READ)
HOOK_VAR(writehook, HOOK_WRITE)
HOOK_VAR(wraphook, HOOK_WRAP)
#undef HOOK_VAR

// ---- macro and run-time state -------------------------------------------------------------

const char* read_rval() { return ed->set.rval; }
int write_rval(const char* v) {
    copy_cut(ed->set.rval, sizeof ed->set.rval, v);
    return TRUE;
}

const char* read_lastmesg() { return ed->disp.last_message; }
int write_lastmesg(const char* v) {
    DisplayState& d = ed->disp;
    copy_cut(d.last_message, sizeof d.last_message, v);
    // The length is taken from the stored text, not from v, because the copy may have been cut;
    // last_len has to match last_message.
    d.last_len = (int)std::strlen(d.last_message);
    return TRUE;
}

const char* read_kill() {
    kill_text(ed->kill.kill_index, result(), NSTRING);
    return result();
}

const char* read_seed() { return int_to_text(ed->set.seed); }
int write_seed(const char* v) {
    // The seed is stored without its sign: -7 becomes 7.
    ed->set.seed = wrap_abs(text_to_int(v));
    return TRUE;
}

const char* read_pending() { return bool_to_text(ed->term->input_waiting()); }

// ---- information ------------------------------------------------------------------------

const char* read_progname() { return "Quorvane"; }
const char* read_version() { return "4.04"; }
const char* read_language() { return "english"; }
const char* read_os() { return ed->set.os; }
const char* read_ram() { return "0"; }
const char* read_time() {
    std::time_t now = std::time(nullptr);
    char buf[64];
    if (!ctime_r(&now, buf)) return "";
    // ctime_r ends its text with a newline, which would break a message line, so it is cut off.
    buf[std::strcspn(buf, "\n")] = 0;
    return text_result(buf);
}

// The one word n makes the whole row: its text is the variable's name, and it also picks the
// Settings field or the functions. C(fcol) becomes "fcol" with read_fcol and write_fcol, so
// renaming a field or function here also renames the variable users write after "$".
#define B(n) {#n, ENV_BOOL, &Settings::n, nullptr, nullptr}
#define I(n) {#n, ENV_INT, &Settings::n, nullptr, nullptr}
#define C(n) {#n, ENV_CUSTOM, nullptr, read_##n, write_##n}
// The null writer marks a read-only variable: env_write answers TRUE and changes nothing.
#define R(n) {#n, ENV_CUSTOM, nullptr, read_##n, nullptr}
// a flag or number that changes what windows (W) or mode lines (M) show
#define BW(n) {#n, ENV_BOOL, &Settings::n, nullptr, nullptr, SHOWS_WINDOWS}
#define BM(n) {#n, ENV_BOOL, &Settings::n, nullptr, nullptr, SHOWS_MODELINES}
#define IW(n) {#n, ENV_INT, &Settings::n, nullptr, nullptr, SHOWS_WINDOWS}

// Sorted in byte order: the binary search and describe-variables rely on it.
const EnvVar env_table[NENVVARS] = {
    B(abbell),   B(abcap),    B(abquick),   I(acount),   I(asave),    C(bufhook),
    C(cbflags),  C(cbufname), C(cfname),    B(clipflag), C(cmdhook),  C(cmode),    C(curchar),
    C(curcol),   C(curline),  C(curwidth),  C(curwind),  C(cwline),   B(debug),
    C(deskcolor), B(diagflag), B(discmd),   B(disinp),   BW(disphigh), B(dispundo),
    C(exbhook),  C(exithook), C(fcol),      I(fillcol),  B(flicker),  C(fmtlead),
    I(gflags),   C(gmode),    C(hardtab),   C(hilight),  C(hjump),    B(hscrlbar),
    C(hscroll),  C(isterm),   R(kill),      R(language), I(lastkey),  C(lastmesg),
    C(line),     C(lterm),    R(lwidth),    R(match),    C(mmove),    C(modeflag),
    C(msflag),   B(newscreen), R(numwind),  C(orgcol),   C(orgrow),   R(os),
    I(overlap),  C(pagelen),  C(palette),   C(paralead), R(pending),  B(popflag),
    B(popwait),  BM(posflag),  R(progname),  R(ram),      C(readhook), R(region),
    C(replace),  C(rval),     C(scrname),   C(search),   C(searchpnt), C(seed),
    IW(softtab),  C(sres),     B(ssave),     B(sscroll),  B(status),   C(sterm),
    C(syntax),   I(syntaxlook),
    C(target),   R(time),     BM(timeflag),  C(tpause),   C(undoflag), R(version),
    B(vscrlbar), C(wchars),   C(wline),     C(wraphook), C(writehook), I(xpos),
    B(yankflag), I(ypos),     BW(zwjjoin),
};

#undef B
#undef I
#undef C
#undef R
#undef BW
#undef BM
#undef IW

}  // namespace

// The comparison must be the order the table is sorted in, which is plain strcmp: "orgcol" before
// "orgrow" before "os". A row out of place could be missed by the search, as could its neighbors.
// The index found is what env_name, env_read and env_write take.
int env_index(const char* name) {
    return bisect_by_name(
        env_table, NENVVARS, name, [](const EnvVar& e) { return e.name; },
        [](const char* a, const char* b) { return std::strcmp(a, b); });
}

const char* env_name(int idx) { return idx >= 0 && idx < NENVVARS ? env_table[idx].name : ""; }

const char* env_read(int idx) {
    // An index outside the table gives the error text, so the caller sees a failed value and not
    // an empty one.
    if (idx < 0 || idx >= NENVVARS) return ERROR_TEXT;
    const EnvVar& e = env_table[idx];
    switch (e.type) {
    // Any nonzero field reads as true, so a flag set elsewhere to some other number still reads as
    // a logical value.
    case ENV_BOOL: return bool_to_text(ed->set.*e.field != FALSE);
    case ENV_INT: return int_to_text(ed->set.*e.field);
    default: return e.read();
    }
}

int env_write(int idx, const char* value) {
    // Unlike a read, a write with an index outside the table is quietly taken as done.
    if (idx < 0 || idx >= NENVVARS) return TRUE;
    const EnvVar& e = env_table[idx];
    switch (e.type) {
    // The flag is stored as exactly TRUE or FALSE, whatever form the text had.
    case ENV_BOOL: ed->set.*e.field = text_to_bool(value) ? TRUE : FALSE; break;
    case ENV_INT: ed->set.*e.field = text_to_int(value); break;
    // A custom writer's own status is the result, so it can refuse a value, as write_cbufname
    // does; the redraw marks below are for plain fields only.
    default: return e.write ? e.write(value) : TRUE;
    }
    if (e.shows == SHOWS_WINDOWS) mark_all_windows();
    if (e.shows == SHOWS_MODELINES) mark_all_modelines();
    return TRUE;
}
