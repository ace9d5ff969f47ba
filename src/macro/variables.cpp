// User variables in frames, and finding and assigning any variable.
#include "macro/variables.h"

#include <cstring>

#include "core/editor.h"
#include "macro/envvars.h"
#include "macro/evaluate.h"
#include "macro/tokens.h"
#include "macro/values.h"
#include "text/mem.h"

// ---- frames ------------------------------------------------------------------------

VarFrame* frame_push(Buffer* owner, int slot_count) {
    if (slot_count < 0) slot_count = 0;
    // Frame and slots share one block, so freeing the frame frees its slots too. A slot_count of 2
    // reserves three slots; the extra one stays zeroed and is not counted.
    size_t bytes = sizeof(VarFrame) + ((size_t)slot_count + 1) * sizeof(VarSlot);
    auto* fp = static_cast<VarFrame*>(mem_get(bytes));
    if (!fp) return nullptr;
    // Zeroing marks every slot as free: an empty name ends the search in user_value, and a null
    // value means nothing is stored.
    std::memset(fp, 0, bytes);
    fp->slots = reinterpret_cast<VarSlot*>(fp + 1);
    fp->slot_count = slot_count;
    fp->owner = owner;
    fp->outer = ed->macro.frame_chain;
    ed->macro.frame_chain = fp;
    return fp;
}

// Clears the pointers as well, so running it again on the global frame does not free a value
// twice.
static void free_values(VarFrame* fp) {
    for (int i = 0; i < fp->slot_count; ++i) {
        mem_free(fp->slots[i].value);
        fp->slots[i].value = nullptr;
    }
}

static void release(MacroState& m) {
    // The global frame is part of MacroState and not allocated, so the loop stops there; only the
    // frames above it are returned to the heap.
    while (m.frame_chain && m.frame_chain != &m.global_frame) {
        VarFrame* fp = m.frame_chain;
        m.frame_chain = fp->outer;
        free_values(fp);
        mem_free(fp);
    }
    // macro_vars_init also comes through here, so the global frame is tied to its slot array
    // before its values are touched.
    m.global_frame.slots = m.global_slots;
    free_values(&m.global_frame);
    for (VarSlot& s : m.global_slots) s.name[0] = 0;
    // Leaves a usable chain in every case, even when it was null on entry.
    m.frame_chain = &m.global_frame;
}

void frame_pop() {
    MacroState& m = ed->macro;
    VarFrame* fp = m.frame_chain;
    // The global frame stays at the bottom of the chain, so an unmatched pop does nothing.
    if (!fp || fp == &m.global_frame) return;
    m.frame_chain = fp->outer;
    free_values(fp);
    mem_free(fp);
}

void macro_vars_release() { release(ed->macro); }

// Works on its own members and not through ed, so it does not depend on that pointer during
// destruction.
MacroState::~MacroState() { release(*this); }

// ---- user variables ------------------------------------------------------------------

static bool valid_user_name(const char* name) {
    size_t len = std::strlen(name);
    return len > 0 && len <= (size_t)NVSIZE;
}

// Searches from the innermost frame outward, so a local variable hides a global of the same name.
// A variable without a stored value reads as ERROR, just like an unknown one.
const char* user_value(const char* name) {
    if (!valid_user_name(name)) return ERROR_TEXT;
    for (VarFrame* fp = ed->macro.frame_chain; fp; fp = fp->outer) {
        for (int i = 0; i < fp->slot_count; ++i) {
            const VarSlot& s = fp->slots[i];
            if (!s.name[0]) break;
            if (std::strcmp(s.name, name) == 0) return s.value ? s.value : ERROR_TEXT;
        }
    }
    return ERROR_TEXT;
}

// Finds a user variable by its name without the % sign. Unless the scope is SCOPE_READ, a missing
// name takes the first free slot of the target frame, so merely locating a variable can create it.
static VarRef find_user(const char* name, int scope) {
    VarRef ref;
    if (!valid_user_name(name)) return ref;
    MacroState& m = ed->macro;
    for (VarFrame* fp = m.frame_chain; fp; fp = fp->outer) {
        for (int i = 0; i < fp->slot_count; ++i) {
            if (std::strcmp(fp->slots[i].name, name) == 0) {
                ref.kind = VAR_USER;
                ref.frame = fp;
                ref.index = i;
                return ref;
            }
        }
        // A local lookup stops at the innermost frame, so an outer variable of the same name is
        // hidden and not reused.
        if (scope == SCOPE_LOCAL) break;
    }
    if (scope == SCOPE_READ) return ref;
    // When no procedure frame is pushed, the chain starts at the global frame and a local variable
    // lands there.
    VarFrame* target = scope == SCOPE_LOCAL ? m.frame_chain : &m.global_frame;
    for (int i = 0; i < target->slot_count; ++i) {
        VarSlot& s = target->slots[i];
        if (s.name[0]) continue;
        std::memset(s.name, 0, sizeof s.name);
        std::memcpy(s.name, name, std::strlen(name));
        mem_free(s.value);
        s.value = nullptr;
        ref.kind = VAR_USER;
        ref.frame = target;
        ref.index = i;
        return ref;
    }
    return ref;   // the frame is full
}

// ---- any variable ----------------------------------------------------------------------

static bool is_indirect(const char* name) {
    // Only the first four characters count, compared without regard to case, so "&ind" and
    // "&indirect" both match.
    char head[5] = "";
    int i = 0;
    for (; i < 4 && name[i]; ++i) {
        unsigned char c = (unsigned char)name[i];
        unsigned char lower = ed->cmds.case_lower_map[c];
        head[i] = (char)(lower ? lower : c);
    }
    head[i] = 0;
    return std::strcmp(head, "&ind") == 0;
}

// Resolves a name to its slot or table index. For an indirect name it reads one more token from
// the running line, evaluates it, writes the result over name and tries again: with "&ind %p" and
// %p holding "%x", name becomes "%x". Callers therefore see the final name in their own buffer.
VarRef locate_variable(char* name, int size, int scope) {
    for (;;) {
        VarRef ref;
        switch (name[0]) {
        case '%':
            return find_user(name + 1, scope);
        case '$': {
            int idx = env_index(name + 1);
            if (idx >= 0) {
                ref.kind = VAR_ENV;
                ref.index = idx;
            }
            return ref;
        }
        case '&': {
            if (!is_indirect(name)) return ref;
            char tok[NSTRING];
            next_token(tok, sizeof tok);
            const char* v = eval_token(tok);
            // a name cut to fit would be another variable: not found
            if (!copy_whole(name, (size_t)size, v ? v : "")) return ref;
            continue;
        }
        default:
            return ref;
        }
    }
}

int assign_variable(const VarRef& ref, const char* value) {
    switch (ref.kind) {
    case VAR_USER: {
        VarSlot& s = ref.frame->slots[ref.index];
        // The old text is freed before value is copied, so value must not point into this
        // variable's own stored text.
        mem_free(s.value);
        s.value = nullptr;
        size_t len = std::strlen(value);
        auto* copy = static_cast<char*>(mem_get(len + 1));
        // The slot keeps its name but has no value now, so it reads as ERROR.
        if (!copy) return FALSE;
        std::memcpy(copy, value, len + 1);
        s.value = copy;
        // The text ERROR is stored like any other, but the result is FALSE so that the assigning
        // command fails.
        return std::strcmp(value, ERROR_TEXT) == 0 ? FALSE : TRUE;
    }
    case VAR_ENV:
        return env_write(ref.index, value);
    default:
        return TRUE;
    }
}

const char* env_value(const char* name) {
    int idx = env_index(name);
    return idx < 0 ? ERROR_TEXT : env_read(idx);
}
