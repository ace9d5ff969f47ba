// The command-name table, built from core/commands.def in byte order of
// the name, so that lookups can bisect.
#include <cstring>

#include "core/commands.h"

const CommandName command_table[NCOMMANDS + 1] = {
#define COMMAND(name, fn, state) {name, fn},
#include "core/commands.def"
#undef COMMAND
    {nullptr, nullptr},
};

namespace {

constexpr const char* listed_names[] = {
#define COMMAND(name, fn, state) name,
#include "core/commands.def"
#undef COMMAND
};

constexpr bool names_in_byte_order() {
    for (size_t i = 1; i < sizeof listed_names / sizeof listed_names[0]; ++i) {
        const char* a = listed_names[i - 1];
        const char* b = listed_names[i];
        while (*a && *a == *b) ++a, ++b;
        if ((unsigned char)*a >= (unsigned char)*b) return false;
    }
    return true;
}
static_assert(names_in_byte_order(), "core/commands.def must list the names in byte order");

}  // namespace

CommandFn find_command(const char* name) {
    int lo = 0, hi = NCOMMANDS - 1;
    while (hi >= lo) {
        int mid = (lo + hi) / 2;
        int d = std::strncmp(name, command_table[mid].name, 128);
        if (d == 0) return command_table[mid].fn;
        if (d < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const char* command_name_of(CommandFn fn) {
    for (const CommandName* cn = command_table; cn->fn; ++cn)
        if (cn->fn == fn) return cn->name;
    return nullptr;
}
