// The kill ring: sixteen buffers of killed text.
#include "text/killring.h"

#include <climits>

#include "core/editor.h"
#include "core/report.h"
#include "text/mem.h"
#include "terminal/terminal.h"

// Empty is stored as used = KBLOCK and skip = 0, which both read as "no room left", so the next
// kill_append in either direction gets a chunk before it touches the null head or tail.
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
    k.from_crypt[i] = false;
    ++k.changes;
}

// free_chunks walks each kill_head, so the heads must already be null or point to real chains
// here.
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
    // The index wraps from NKILL - 1 to 0, so once the ring is full each step drops the oldest
    // kill.
    ed->kill.kill_index = (ed->kill.kill_index + 1) % NKILL;
    kill_clear();
}

void kill_begin() {
    // Must run before the command's first kill_append, or the bytes join the buffer left by an
    // earlier kill.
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
    ++k.changes;
    // One byte from a CRYPT buffer marks the whole kill, and the mark stays until free_chunks
    // empties it.
    if (ed->cur_buffer && (ed->cur_buffer->modes & CRYPT)) k.from_crypt[i] = true;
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
                // A chunk begun backwards fills from its end, so it has no room behind: a forward
                // append must open another. Killing "b" and then "a" in reverse stores them at
                // KBLOCK - 1 and KBLOCK - 2, and reading from skip gives "ab".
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
        // Only the head can have a gap in front and only the tail one behind; when one chunk is
        // both, both limits apply.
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
        // One byte is kept for the NUL: size 5 copies at most 4.
        if (len >= size - 1) return false;
        out[len++] = (char)c;
        return true;
    });
    out[len] = '\0';
    return len;
}

void kill_copy(int i, unsigned char* out) {
    long at = 0;
    for_each_kill_byte(i, [&](unsigned char c) {
        out[at++] = c;
        return true;
    });
}

// ---- the terminal's clipboard --------------------------------------------------

void kill_clipboard_settle() {
    ed->kill.clip_changes = ed->kill.changes;
    ed->kill.clip_index = ed->kill.kill_index;
}

void kill_to_clipboard() {
    KillState& k = ed->kill;
    if (k.clip_changes == k.changes && k.clip_index == k.kill_index) return;
    // Settled before the tests below, so a kill held back by them is not sent later unless the
    // ring changes or moves again.
    kill_clipboard_settle();
    const int i = k.kill_index;
    if (!ed->set.clipflag || ed->loop.macro_state == MACRO_PLAYING || !k.kill_head[i] ||
        k.from_crypt[i])
        return;
    long len = kill_length(i);
    if (len > MAX_CLIPBOARD) {
        msg_write("%s", "%Kill too long for the clipboard (over 1 MiB): not sent");
        return;
    }
    auto* text = static_cast<unsigned char*>(mem_get((size_t)len + 1));
    if (!text) {
        msg_write("%%Out of memory");
        return;
    }
    kill_copy(i, text);
    // a line break is the terminal's own
    for (long j = 0; j < len; ++j)
        if (text[j] == '\r') text[j] = '\n';
    // The text is freed right after this call, so set_clipboard must be done with it on return.
    ed->term->set_clipboard(text, (size_t)len);
    mem_free(text);
}
