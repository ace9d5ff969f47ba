// The screen commands: finding (or making), cycling, deleting, renaming and
// listing screens.
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "display/screen.h"
#include "display/window.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/mem.h"

// Each command that takes a name asks for it with get_reply and hands back any status other than
// TRUE unchanged, before touching a screen. The rest works on the list at ed->screen_list, whose
// head is the screen being shown, so bringing a screen forward is left to select_screen, which
// reorders that list. Names are the only key to a screen, which is why renaming refuses one
// already in use.
constexpr int NSCRNAME = 128;  // bytes of a screen-name reply

int find_screen(int, int) {
    char name[NSCRNAME] = "";
    int s = get_reply("Find Screen: ", name, NSCRNAME);
    if (s != TRUE) return s;
    if (!name[0]) return FALSE;  // an empty name from a command line, as typed
    Screen* sp = find_screen_named(name);
    if (!sp) {
        Window* wp = ed->cur_window;
        Buffer* bp = ed->cur_buffer;
        // new_screen places its window from the buffer's saved dot, so the live dot is stored
        // first; otherwise the new screen would open at an older position.
        bp->saved.dot_line = wp->dot_line;
        bp->saved.dot_off = wp->dot_off;
        sp = new_screen(name, bp);
        if (!sp) {
            msg_write("%%Out of memory");
            return FALSE;
        }
    }
    return select_screen(sp, true);
}

int cycle_screens(int, int) {
    // Fronting the last screen rotates the list: A B C becomes C A B, then B C A. With one screen,
    // select_screen returns TRUE without a message.
    Screen* last = ed->screen_list;
    while (last && last->scr_next) last = last->scr_next;
    return select_screen(last, true);
}

int delete_screen(int, int) {
    char name[NSCRNAME] = "";
    int s = get_reply("Delete Screen: ", name, NSCRNAME);
    if (s != TRUE) return s;
    Screen* sp = find_screen_named(name);
    if (!sp) {
        msg_write("%s", "[No such screen]");
        return FALSE;
    }
    // ed->window_list and ed->cur_window still point into the front screen, so freeing it would
    // leave them dangling.
    if (sp == ed->screen_list) {
        msg_write("%%Can't delete current screen");
        return FALSE;
    }
    Screen** pp = &ed->screen_list;
    while (*pp != sp) pp = &(*pp)->scr_next;
    *pp = sp->scr_next;
    free_screen(sp);
    return refresh_screens(ed->screen_list);
}

int rename_screen(int, int) {
    char name[NSCRNAME] = "";
    int s = get_reply("Change screen name to: ", name, NSCRNAME);
    if (s != TRUE) return s;
    if (!name[0]) return FALSE;
    if (find_screen_named(name)) {
        msg_write("%s", "[Screen name already in use]");
        return FALSE;
    }
    size_t len = std::strlen(name);
    // Copied before the old name is freed, so running out of memory leaves the screen its name.
    auto* copy = static_cast<char*>(mem_get(len + 1));
    if (!copy) {
        msg_write("%%Out of memory");
        return FALSE;
    }
    std::memcpy(copy, name, len + 1);
    Screen* front = ed->screen_list;
    mem_free(front->scr_name);
    front->scr_name = copy;
    return TRUE;
}

// ---- the list --------------------------------------------------------------------------

static int add_line(Buffer* lb, const std::string& line) {
    return line_append_bytes(lb, reinterpret_cast<const unsigned char*>(line.data()),
                             (int)line.size());
}

int list_screens(int, int) {
    int s;
    Buffer* lb = reset_list_buffer("[Screens]", &s);
    if (!lb) return s;

    if (add_line(lb, "Screen         Buffers") != TRUE) return FALSE;
    if (add_line(lb, "------         -------") != TRUE) return FALSE;
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next) {
        std::string line = sp->scr_name;
        line.resize(15, ' ');
        Window* first = sp == ed->screen_list ? ed->window_list : sp->first_window;
        for (Window* w = first; w; w = w->win_next) {
            const char* bname = w->buffer->buf_name;
            size_t blen = std::strlen(bname);
            // The extra 1 is the separating space: at 70 bytes a 7-byte name fits (78), while an
            // 8-byte one starts a new line, indented to the buffer column.
            if (line.size() + blen + 1 > 78) {
                if (add_line(lb, line) != TRUE) return FALSE;
                line.assign(15, ' ');
            }
            if (line.size() > 15) line += ' ';
            line += bname;
        }
        if (add_line(lb, line) != TRUE) return FALSE;
    }
    return show_list_buffer(lb);
}
