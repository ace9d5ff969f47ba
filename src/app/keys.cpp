// The default key bindings, the reading of a key to bind, and the commands
// that change and describe the bindings.
#include "app/keys.h"
#include "display/keyread.h"
#include "files/complete.h"

#include <cstdio>
#include <cstring>

#include "core/bindings.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/keytext.h"
#include "display/keyread.h"
#include "core/report.h"
#include "display/message.h"
#include "terminal/keydecode.h"
#include "text/buffer.h"

namespace {

// Keeps the running editor's key table: fills it with the defaults, reads a key from the keyboard
// or from a command line, and changes or reports what that key does. The interactive commands
// first settle what is to be bound, then read the key through read_binding_key_status, then hand
// both to bind_key_command or bind_key_procedure, which get their slot from entry_for. The table
// is shared state in ed->bind and its used entries end at the first BIND_NONE. Binding some
// commands also updates key codes in ed->loop, which the edit loop and the searches consult apart
// from the table.
struct DefaultBinding {
    // Prefix flags ORed with one character. Letters after META or CTLX are upper case because
    // edit_loop raises a typed lower-case letter before the lookup: META then f is looked up as
    // META | 'F'.
    int key_code;
    CommandFn fn;
};

// In table order; lookups take the first match, listings show this order.
const DefaultBinding default_bindings[] = {
    {CTRL | 'A', beginning_of_line},
    {CTRL | 'B', backward_character},
    {CTRL | 'C', insert_space},
    {CTRL | 'D', delete_next_character},
    {CTRL | 'E', end_of_line},
    {CTRL | 'F', forward_character},
    {CTRL | 'G', abort_command},
    {CTRL | 'H', delete_previous_character},
    {CTRL | 'I', handle_tab},
    {CTRL | 'J', newline_and_indent},
    {CTRL | 'K', kill_to_end_of_line},
    {CTRL | 'L', clear_and_redraw},
    {CTRL | 'M', newline},
    {CTRL | 'N', next_line},
    {CTRL | 'O', open_line},
    {CTRL | 'P', previous_line},
    {CTRL | 'Q', quote_character},
    {CTRL | 'R', search_reverse},
    {CTRL | 'S', search_forward},
    {CTRL | 'T', transpose_characters},
    {CTRL | 'U', universal_argument},
    {CTRL | 'V', next_page},
    {CTRL | 'W', kill_region},
    {CTRL | 'Y', yank},
    {CTRL | 'Z', previous_page},
    {CTRL | '[', meta_prefix},
    {CTRL | '\\', search_forward},
    {CTRL | '^', quote_character},
    {CTRL | '_', undo},
    {CTRL | 'X', ctlx_prefix},
    {CTLX | CTRL | 'A', append_file},
    {CTLX | CTRL | 'B', list_buffers},
    {CTLX | CTRL | 'C', exit_ormle},
    {CTLX | CTRL | 'D', detab_region},
    {CTLX | CTRL | 'E', entab_region},
    {CTLX | CTRL | 'F', find_file},
    {CTLX | CTRL | 'I', insert_file},
    {CTLX | CTRL | 'K', macro_to_key},
    {CTLX | CTRL | 'L', case_region_lower},
    {CTLX | CTRL | 'M', delete_mode},
    {CTLX | CTRL | 'N', move_window_down},
    {CTLX | CTRL | 'O', delete_blank_lines},
    {CTLX | CTRL | 'P', move_window_up},
    {CTLX | CTRL | 'R', read_file},
    {CTLX | CTRL | 'S', save_file},
    {CTLX | CTRL | 'T', trim_region},
    {CTLX | CTRL | 'U', case_region_upper},
    {CTLX | CTRL | 'V', view_file},
    {CTLX | CTRL | 'W', write_file},
    {CTLX | CTRL | 'X', exchange_point_and_mark},
    {CTLX | CTRL | 'Z', shrink_window},
    {CTLX | CTRL | '\\', save_file},
    {CTLX | '?', describe_key},
    {CTLX | '!', shell_command},
    {CTLX | '@', pipe_command},
    {CTLX | '#', filter_buffer},
    {CTLX | '$', execute_program},
    {CTLX | '=', buffer_position},
    {CTLX | '(', begin_macro},
    {CTLX | ')', end_macro},
    {CTLX | '<', narrow_to_region},
    {CTLX | '>', widen_from_region},
    {CTLX | '^', grow_window},
    {CTLX | ' ', remove_mark},
    {CTLX | '0', delete_window},
    {CTLX | '1', delete_other_windows},
    {CTLX | '2', split_current_window},
    {CTLX | 'A', set},
    {CTLX | 'B', select_buffer},
    {CTLX | 'C', i_shell},
    {CTLX | 'D', suspend_ormle},
    {CTLX | 'E', execute_macro},
    {CTLX | 'G', display},
    {CTLX | 'K', delete_buffer},
    {CTLX | 'M', add_mode},
    {CTLX | 'N', change_file_name},
    {CTLX | 'O', next_window},
    {CTLX | 'P', previous_window},
    {CTLX | 'R', reverse_incremental_search},
    {CTLX | 'S', incremental_search},
    {CTLX | 'U', list_undos},
    {CTLX | 'W', resize_window},
    {CTLX | 'X', next_buffer},
    {CTLX | 'Y', cycle_ring},
    {CTLX | 'Z', grow_window},
    {META | CTRL | 'C', count_words},
    {META | CTRL | 'E', execute_procedure},
    {META | CTRL | 'F', goto_matching_fence},
    {META | CTRL | 'G', goto_mark},
    {META | CTRL | 'H', delete_previous_word},
    {META | CTRL | 'K', unbind_key},
    {META | CTRL | 'L', redraw_display},
    {META | CTRL | 'M', delete_global_mode},
    {META | CTRL | 'N', name_buffer},
    {META | CTRL | 'R', query_replace_string},
    {META | CTRL | 'S', execute_file},
    {META | CTRL | 'V', scroll_next_down},
    {META | CTRL | 'U', delete_undos},
    {META | CTRL | 'W', kill_paragraph},
    {META | CTRL | 'X', execute_command_line},
    {META | CTRL | 'Y', delete_kill_ring},
    {META | CTRL | 'Z', scroll_next_up},
    {META | CTRL | '\\', execute_file},
    {META | ' ', set_mark},
    {META | '?', help},
    {META | '!', redraw_display},
    {META | ')', indent_region},
    {META | '(', undent_region},
    {META | '.', set_mark},
    {META | '>', end_of_file},
    {META | '<', beginning_of_file},
    {META | '~', unmark_buffer},
    {META | '_', redo},
    {META | 'A', apropos},
    {META | 'B', previous_word},
    {META | 'C', case_word_capitalize},
    {META | 'D', delete_next_word},
    {META | 'E', set_encryption_key},
    {META | 'F', next_word},
    {META | 'G', goto_line},
    {META | 'K', bind_to_key},
    {META | 'L', case_word_lower},
    {META | 'M', add_global_mode},
    {META | 'N', next_paragraph},
    {META | 'P', previous_paragraph},
    {META | 'Q', fill_paragraph},
    {META | 'R', replace_string},
    {META | 'S', suspend_ormle},
    {META | 'U', case_word_upper},
    {META | 'V', previous_page},
    {META | 'W', copy_region},
    {META | 'X', execute_named_command},
    {META | 'Y', yank_pop},
    {META | 'Z', quick_exit},
    {ALTD | 'B', list_screens},
    {ALTD | 'C', cycle_screens},
    {ALTD | 'D', delete_screen},
    {ALTD | 'F', find_screen},
    {ALTD | 'N', rename_screen},
    {ALTD | 'R', hunt_backward},
    {ALTD | 'S', hunt_forward},
    {SPEC | '<', beginning_of_file},
    {SPEC | 'P', previous_line},
    {SPEC | 'Z', previous_page},
    {SPEC | 'B', backward_character},
    {SPEC | 'L', redraw_display},
    {SPEC | 'F', forward_character},
    {SPEC | '>', end_of_file},
    {SPEC | 'N', next_line},
    {SPEC | 'V', next_page},
    {SPEC | 'C', insert_space},
    {SPEC | 'D', delete_next_character},
    {SPEC | CTRL | 'B', previous_word},
    {SPEC | CTRL | 'F', next_word},
    {SPEC | CTRL | 'Z', previous_paragraph},
    {SPEC | CTRL | 'V', next_paragraph},
    {MOUS | 'a', mouse_press},
    {MOUS | 'b', mouse_drag},
    {MOUS | 'c', mouse_release},
    {MOUS | 'u', mouse_scroll_up},
    {MOUS | 'v', mouse_scroll_down},
    {CTRL | '?', delete_previous_character},
};

// Size in bytes including the closing null, so 127 characters fit.
constexpr int NREPLY = 128;  // a command-line token or a typed name

// Fetched through ed on each call, since every editor has its own table.
KeyBinding* table() { return ed->bind.table; }

// Shows key text or a reply on the message line after what is there.
void echo_text(const char* s) {
    // With message display switched off, nothing is echoed.
    if (!ed->set.discmd) return;
    while (*s) echo_char(static_cast<unsigned char>(*s++));
}

void echo_key(KeyCode c) {
    char text[KEYTEXT_LEN];
    echo_text(key_to_text(c, text));
}

// The entry for c, appended when c has none and the table has room.
KeyBinding* entry_for(KeyCode c) {
    // A bound key gets its old entry back to overwrite, so it keeps its place in the listing and
    // needs no room.
    if (KeyBinding* b = find_binding(c)) return b;
    int used = binding_count();
    if (used >= NBINDS_USED) {
        msg_write("%s", "Binding table FULL!");
        return nullptr;
    }
    // The slot is cleared before use; the caller must set kind, because run_binding chooses
    // between fn and proc by it.
    table()[used] = KeyBinding{};
    table()[used].key_code = c;
    return &table()[used];
}

}  // namespace

// Clears every slot first, so bindings made earlier are lost and the slots after the defaults are
// left empty to mark the end. The default list must stay shorter than the table for that end mark
// to exist. The special key codes in ed->loop are not set here.
void bindings_init() {
    for (KeyBinding& b : ed->bind.table) b = KeyBinding{};
    int i = 0;
    for (const DefaultBinding& d : default_bindings) {
        KeyBinding& b = ed->bind.table[i++];
        b.key_code = d.key_code;
        b.kind = BIND_COMMAND;
        b.fn = d.fn;
    }
}

// Stores a key only when it returns TRUE; on any other status *key is untouched, so callers must
// test the status before using it.
int read_binding_key_status(bool raw, KeyCode* key) {
    // While a command line runs, the key is its next argument written as text, and the keyboard is
    // not read.
    if (ed->macro.executing_line) {
        char token[NREPLY];
        int s = take_argument("", token, sizeof token, CTRL | 'M');
        if (s != TRUE) return s;
        *key = text_to_key(token);
        return TRUE;
    }
    PromptScope waiting;  // drawn again after a size change
    *key = raw ? get_key() : get_command_key();
    // a UTF-8 character is the key of its lead byte; the rest is no key,
    // and neither is pasted text
    skip_utf8_rest(*key);
    if (*key == PASTE_BEGIN) drop_pasted_text();
    return TRUE;
}

// A failed read gives 0 here; use the status form where failure must be told apart from a key.
KeyCode read_binding_key(bool raw) {
    KeyCode c = 0;
    read_binding_key_status(raw, &c);
    return c;
}

int bind_key_command(KeyCode c, CommandFn fn) {
    KeyCode* special = nullptr;
    // These three commands are also recognised by key code. edit_loop compares a key with uarg_key
    // before it looks in the table, and universal_argument itself does nothing, so a table entry
    // alone would not start an argument.
    if (fn == universal_argument) special = &ed->loop.uarg_key;
    if (fn == abort_command) special = &ed->loop.abort_key;
    if (fn == quote_character) special = &ed->loop.quote_key;

    // A special key keeps one binding: its old ones go first. Decide about
    // room before anything changes, so a full table leaves all as it was.
    int used = binding_count();
    KeyBinding* existing = find_binding(c);
    if (special) {
        for (int i = 0; i < used; ++i)
            if (table()[i].kind == BIND_COMMAND && table()[i].fn == fn) {
                // When c already runs fn, its entry is among those about to be removed, so it
                // cannot count as a slot to reuse.
                if (&table()[i] == existing) existing = nullptr;
                // Each binding to be removed frees one slot. With a full table and one old key for
                // fn, used drops to NBINDS_USED - 1, so moving fn to an unbound key still
                // succeeds.
                --used;
            }
    }
    if (!existing && used >= NBINDS_USED) {
        msg_write("%s", "Binding table FULL!");
        return FALSE;
    }
    if (special) {
        int i = 0;
        // After a removal i stays put, because the following entry now sits at that index;
        // stepping on would skip it.
        while (table()[i].kind != BIND_NONE) {
            if (table()[i].kind == BIND_COMMAND && table()[i].fn == fn)
                remove_binding_at(i);
            else
                ++i;
        }
        *special = c;
    }
    // Looked up afresh rather than through existing, since the removals may have moved entries. If
    // c itself ran fn, it is appended again at the end of the table.
    KeyBinding* b = entry_for(c);
    if (!b) return FALSE;
    b->kind = BIND_COMMAND;
    b->fn = fn;
    // The entry may have held a procedure before, so its buffer pointer is cleared.
    b->proc = nullptr;
    // The key that ends a search follows the latest key bound to meta_prefix. Unlike the special
    // keys, earlier meta_prefix bindings stay in the table.
    if (fn == meta_prefix) {
        ed->loop.search_term_key = c;
        ed->loop.isearch_term_key = c;
    }
    return TRUE;
}

// Replaces whatever c ran before. The entry holds the buffer itself, so a key press runs the text
// the buffer has at that moment.
int bind_key_procedure(KeyCode c, Buffer* bp) {
    KeyBinding* b = entry_for(c);
    if (!b) return FALSE;
    b->kind = BIND_PROCEDURE;
    b->fn = nullptr;
    b->proc = bp;
    return TRUE;
}

// ---- commands ------------------------------------------------------------------

int bind_to_key(int, int) {
    char name[NREPLY];
    int s = complete_into(": bind-to-key ", nullptr, CMPL_COMMAND, name, sizeof name);
    if (s == ABORTED) return ABORTED;
    // Only an abort is passed on as such; an empty or failed reply takes the same path as an
    // unknown name.
    CommandFn fn = s == TRUE ? find_command(name) : nullptr;
    if (!fn) {
        msg_write("%s", "[No such function]");
        return FALSE;
    }
    // On a command line both the name and the key come from its arguments, so nothing is prompted
    // or echoed.
    bool interactive = !ed->macro.executing_line;
    if (interactive) {
        // the plain reply leaves an empty line behind: show what was chosen
        msg_write(": bind-to-key %s", name);
        echo_text(" ");
    }
    // a prefix or special key is read raw, so its own old key can be given
    bool raw = fn == meta_prefix || fn == ctlx_prefix || fn == universal_argument ||
               fn == abort_command;
    KeyCode c;
    s = read_binding_key_status(raw, &c);
    if (s != TRUE) return s;
    if (interactive) echo_key(c);
    return bind_key_command(c, fn);
}

int macro_to_key(int, int) {
    char name[NBUFN - 1];  // at most 126 characters
    int s = get_reply(": macro-to-key ", name, sizeof name);
    if (s != TRUE) return s;
    // Room for the two brackets and the null: 126 characters of name make 128, plus one.
    char bname[NBUFN + 2];
    std::snprintf(bname, sizeof bname, "[%s]", name);
    // A procedure lives in a buffer named in brackets, so the reply foo looks for [foo]. Passing
    // false means an unknown name is reported, not created.
    Buffer* bp = buffer_find(bname, false, 0);
    if (!bp) {
        msg_write("%s", "Macro not defined");
        return FALSE;
    }
    msg_write(": macro-to-key %s ", name);
    KeyCode c;
    s = read_binding_key_status(false, &c);
    if (s != TRUE) return s;
    echo_key(c);
    return bind_key_procedure(c, bp);
}

int unbind_key(int, int) {
    msg_write("%s", ": unbind-key ");
    KeyCode c;
    int s = read_binding_key_status(false, &c);
    if (s != TRUE) return s;
    echo_key(c);
    // A key without a binding changes nothing and returns FALSE, which stops a procedure that
    // checks its status.
    if (!unbind_key_code(c)) {
        msg_write("%s", "[Key not bound]");
        return FALSE;
    }
    return TRUE;
}

int describe_key(int, int) {
    msg_write("%s", ": describe-key ");
    KeyCode c;
    int s = read_binding_key_status(false, &c);
    if (s != TRUE) return s;
    char text[KEYTEXT_LEN];
    const char* name = binding_name(find_binding(c));
    // Rewrites the whole line, prompt included, so the key needs no separate echo. An unbound key
    // is a valid answer and still returns TRUE, unlike in unbind-key.
    msg_write(": describe-key %s %s", key_to_text(c, text), name ? name : "Not Bound");
    return TRUE;
}
