// The kill ring and the yank commands.
#include "text/killring.h"

#include <climits>

#include "core/commands.h"
#include "core/editor.h"
#include "display/message.h"
#include "text/line.h"
#include "text/mem.h"

static void free_chunks(int i) {
    KillState& k = ed->kill;
    KillChunk* cp = k.kill_head[i];
    while (cp) {
        KillChunk* next = cp->next;
        mem_free(cp);
        cp = next;
    }
    k.kill_head[i] = k.kill_tail[i] = nullptr;
    k.kill_used[i] = KBLOCK;
    k.kill_skip[i] = 0;
}

void kill_init() {
    for (int i = 0; i < NKILL; ++i) free_chunks(i);
    ed->kill.kill_index = 0;
    ed->kill.yanked_count = 0;
}

void kill_free_all() {
    for (int i = 0; i < NKILL; ++i) free_chunks(i);
}

void kill_clear() { free_chunks(ed->kill.kill_index); }

void kill_next() {
    ed->kill.kill_index = (ed->kill.kill_index + 1) % NKILL;
    kill_clear();
}

void kill_begin() {
    if (!(ed->prev_cmd_flags & C_KILL)) kill_next();
    ed->cmd_flags |= C_KILL;
}

static KillChunk* new_chunk() {
    auto* cp = static_cast<KillChunk*>(mem_get(sizeof(KillChunk)));
    if (!cp) {
        msg_write("%%Out of memory");
        return nullptr;
    }
    cp->next = nullptr;
    return cp;
}

int kill_append(int direction, int c) {
    KillState& k = ed->kill;
    const int i = k.kill_index;
    if (direction == KILL_FORWARD) {
        if (k.kill_used[i] >= KBLOCK) {
            KillChunk* cp = new_chunk();
            if (!cp) return FALSE;
            if (!k.kill_head[i])
                k.kill_head[i] = cp;
            else
                k.kill_tail[i]->next = cp;
            k.kill_tail[i] = cp;
            k.kill_used[i] = 0;
        }
        k.kill_tail[i]->data[k.kill_used[i]++] = (unsigned char)c;
    } else {
        if (k.kill_skip[i] <= 0) {
            KillChunk* cp = new_chunk();
            if (!cp) return FALSE;
            if (k.kill_head[i]) {
                cp->next = k.kill_head[i];
                k.kill_head[i] = cp;
            } else {
                k.kill_head[i] = k.kill_tail[i] = cp;
                k.kill_used[i] = KBLOCK;
            }
            k.kill_skip[i] = KBLOCK;
        }
        k.kill_head[i]->data[--k.kill_skip[i]] = (unsigned char)c;
    }
    return TRUE;
}

// Calls fn on each byte of kill buffer i in text order; stops early when fn
// returns false.
template <class Fn>
static void for_each_kill_byte(int i, Fn fn) {
    const KillState& k = ed->kill;
    for (const KillChunk* cp = k.kill_head[i]; cp; cp = cp->next) {
        int from = cp == k.kill_head[i] ? k.kill_skip[i] : 0;
        int to = cp == k.kill_tail[i] ? k.kill_used[i] : KBLOCK;
        for (int b = from; b < to; ++b)
            if (!fn(cp->data[b])) return;
    }
}

long kill_length(int i) {
    long len = 0;
    for_each_kill_byte(i, [&](unsigned char) { ++len; return true; });
    return len;
}

int kill_text(int i, char* out, int size) {
    if (size <= 0) return 0;
    int len = 0;
    for_each_kill_byte(i, [&](unsigned char c) {
        if (len >= size - 1) return false;
        out[len++] = (char)c;
        return true;
    });
    out[len] = '\0';
    return len;
}

// ---- commands -----------------------------------------------------------------

int yank(int, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    if (n < 0) return FALSE;
    KillState& k = ed->kill;
    // A yank that inserts nothing must not leave an older count behind for
    // yank-pop to delete.
    k.yanked_count = 0;
    if (!k.kill_head[k.kill_index]) return TRUE;

    // The kill goes in as one text, not a byte at a time: a line then grows
    // once per copy instead of once per 16 bytes, which would copy a long
    // killed line over and over.
    long len = kill_length(k.kill_index);
    auto* text = len <= INT_MAX ? static_cast<unsigned char*>(mem_get(static_cast<size_t>(len))) : nullptr;
    if (!text) {
        msg_write("%%Out of memory");
        return FALSE;
    }
    long at = 0;
    for_each_kill_byte(k.kill_index, [&](unsigned char c) {
        text[at++] = c;
        return true;
    });

    Window* wp = ed->cur_window;
    TextLine* before = wp->dot_line->pred;
    int start_off = wp->dot_off;

    int status = TRUE;
    for (int rep = 0; rep < n && status == TRUE; ++rep) {
        long done = 0;
        status = line_insert_bytes(text, static_cast<int>(len), &done);
        k.yanked_count = done;   // counts only what is really in the text
    }
    mem_free(text);

    if (ed->set.yankflag) {
        TextLine* lp = before->succ;
        wp->dot_line = lp;
        wp->dot_off = start_off <= lp->used_len ? start_off : lp->used_len;
        wp->win_flags |= W_MOVED;
    }
    ed->cmd_flags |= C_YANK;
    return status;
}

// One step of cycle-ring: towards older kills (dir -1) or newer ones (+1),
// passing over empty buffers, never further than once round the ring.
static void cycle_step(int dir) {
    KillState& k = ed->kill;
    const int start = k.kill_index;
    do {
        k.kill_index = (k.kill_index + dir + NKILL) % NKILL;
    } while (!k.kill_head[k.kill_index] && k.kill_index != start);
}

int cycle_ring(int f, int n) {
    if (!f || n == 0) return TRUE;
    // A negative count steps the other way, towards newer kills.
    const int dir = n > 0 ? -1 : 1;
    long steps = n > 0 ? (long)n : -(long)n;
    // The first step lands on a buffer holding text if there is one; from
    // there the steps go round the k non-empty buffers, so a huge count is
    // reduced modulo k instead of being walked.
    cycle_step(dir);
    --steps;
    int k = 0;
    for (int i = 0; i < NKILL; ++i)
        if (ed->kill.kill_head[i]) ++k;
    if (k == 0) return TRUE;
    steps %= k;
    for (long s = 0; s < steps; ++s) cycle_step(dir);
    return TRUE;
}

int yank_pop(int f, int n) {
    if (ed->cur_buffer->modes & VIEW) return refuse_in_view();
    const bool after_yank = (ed->prev_cmd_flags & C_YANK) != 0;
    if (after_yank && !f)
        cycle_step(-1);
    else
        cycle_ring(f, n);
    if (after_yank && ed->kill.yanked_count > 0) {
        // $yankflag leaves the dot at the start of the previous yank, so
        // that text lies after the dot then.
        long count = ed->kill.yanked_count;
        int status = line_delete(ed->set.yankflag ? count : -count, false);
        if (status != TRUE) return status;
    }
    return yank(FALSE, 1);
}

int delete_kill_ring(int, int) {
    for (int i = 0; i < NKILL; ++i) kill_next();
    msg_write("%s", "[Kill ring cleared]");
    return TRUE;
}
