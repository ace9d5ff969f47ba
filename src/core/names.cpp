// The command-name table, built from core/commands.def in byte order of
// the name, so that lookups can bisect.
#include <cstring>

#include "core/commands.h"
#include "core/lookup.h"

// The null entry after the last command ends the scan in command_name_of; find_command bisects
// only the NCOMMANDS entries before it.
const CommandName command_table[NCOMMANDS + 1] = {
#define COMMAND(name, fn, state, purpose) {name, fn},
#include "core/commands.def"
#undef COMMAND
    {nullptr, nullptr},
};

// Expanded from the same list as command_table, so an index means the same command in both.
const char* const command_purposes[NCOMMANDS] = {
#define COMMAND(name, fn, state, purpose) purpose,
#include "core/commands.def"
#undef COMMAND
};

namespace {

constexpr const char* listed_names[] = {
#define COMMAND(name, fn, state, purpose) name,
#include "core/commands.def"
#undef COMMAND
};

constexpr bool names_in_byte_order() {
    for (size_t i = 1; i < sizeof listed_names / sizeof listed_names[0]; ++i) {
        const char* a = listed_names[i - 1];
        const char* b = listed_names[i];
        while (*a && *a == *b) ++a, ++b;
        // Bytes compare unsigned, as in strncmp. Equal names both reach their terminator and fail
        // on 0 >= 0, so duplicates are refused too; "ab" before "abc" passes, as 0 < 'c'.
        if ((unsigned char)*a >= (unsigned char)*b) return false;
    }
    return true;
}
static_assert(names_in_byte_order(), "core/commands.def must list the names in byte order");

}  // namespace

CommandFn find_command(const char* name) {
    int i = bisect_by_name(
        command_table, NCOMMANDS, name, [](const CommandName& c) { return c.name; },
        [](const char* a, const char* b) { return std::strncmp(a, b, 128); });
    return i < 0 ? nullptr : command_table[i].fn;
}

// A linear scan, as the table is not ordered by function; one listed under several names gives the
// first in byte order.
const char* command_name_of(CommandFn fn) {
    for (const CommandName* cn = command_table; cn->fn; ++cn)
        if (cn->fn == fn) return cn->name;
    return nullptr;
}
