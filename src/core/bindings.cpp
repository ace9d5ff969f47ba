// The key-binding table: finding, naming and removing bindings.
#include "core/bindings.h"

#include "core/commands.h"
#include "core/editor.h"

namespace {

KeyBinding* table() { return ed->bind.table; }

}  // namespace

// i must be a used entry. With five entries, removing 1 copies entry 4 into slot 1 and clears slot
// 4; removing the last one copies it onto itself and clears it.
void remove_binding_at(int i) {
    int last = binding_count() - 1;
    table()[i] = table()[last];
    table()[last] = KeyBinding{};
}

// Stops at the first BIND_NONE entry, so used entries must stay together at the front, without
// gaps.
int binding_count() {
    int n = 0;
    while (table()[n].kind != BIND_NONE) ++n;
    return n;
}

// The result points into the table, so after a removal it may show another binding.
KeyBinding* find_binding(KeyCode c) {
    for (KeyBinding* b = table(); b->kind != BIND_NONE; ++b)
        if (b->key_code == c) return b;
    return nullptr;
}

const char* binding_name(const KeyBinding* b) {
    if (!b) return nullptr;
    if (b->kind == BIND_COMMAND) return command_name_of(b->fn);
    if (b->kind == BIND_PROCEDURE) return b->proc->buf_name;
    return nullptr;
}

const char* key_binding_name(char* text) {
    const char* name = binding_name(find_binding(text_to_key(text)));
    return name ? name : "ERROR";
}

// Removes the first match only, the same entry find_binding would return.
bool unbind_key_code(KeyCode c) {
    for (int i = 0; table()[i].kind != BIND_NONE; ++i)
        if (table()[i].key_code == c) {
            remove_binding_at(i);
            return true;
        }
    return false;
}

void unbind_procedure(Buffer* bp) {
    int i = 0;
    while (table()[i].kind != BIND_NONE) {
        if (table()[i].kind == BIND_PROCEDURE && table()[i].proc == bp)
            remove_binding_at(i);  // the slot now holds the moved entry: look again
        else
            ++i;
    }
}

