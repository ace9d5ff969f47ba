// The commands of the colouring rules: a language begun, how it is chosen,
// its keywords, patterns and regions; a class's colour; a buffer's
// language.
#include <cstring>
#include <string>

#include "commands/modes.h"
#include "core/commands.h"
#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "display/syntax.h"
#include "text/charclass.h"

namespace {

// A reply as large as a rule may be.
constexpr int RULE_MAX = 1024;

int refuse(const std::string& why) {
    msg_write("%s", why.c_str());
    return FALSE;
}

// get_reply, but a value that did not fit (a variable's, from a command
// line) is refused rather than taken cut: a rule cut short says something
// else.
int reply(const char* prompt, char* buf, int size) {
    int s = get_reply(prompt, buf, size);
    if (s == TRUE && ed->macro.arg_cut) return refuse("%Argument too long");
    return s;
}

// Reads a class name; SC_NONE (said why) when there is no such class.
int read_class(int* cls) {
    char name[64] = "";
    int s = reply("Colour class: ", name, sizeof name);
    if (s != TRUE) return s;
    *cls = syntax_class_by_name(name);
    if (*cls == SC_NONE) return refuse(std::string("Unknown colour class \"") + name + "\"");
    return TRUE;
}

int done(bool ok, const std::string& error) { return ok ? TRUE : refuse(error); }

// One reply of at most size bytes, handed to add (which says what is wrong
// with it).
template <class Add>
int rule_from_reply(const char* prompt, int size, Add add) {
    std::string text((size_t)size, '\0');
    int s = reply(prompt, text.data(), size);
    if (s != TRUE) return s;
    std::string err;
    return done(add(text.c_str(), &err), err);
}

// A class, then one reply for it.
template <class Add>
int class_rule_from_reply(const char* prompt, int size, Add add) {
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    return rule_from_reply(prompt, size, [&](const char* text, std::string* err) { return add(cls, text, err); });
}

}  // namespace

int define_language(int, int) { return rule_from_reply("Language: ", 64, syntax_begin_language); }

int language_files(int, int) { return rule_from_reply("File names: ", RULE_MAX, syntax_add_files); }

int language_first_line(int, int) {
    return rule_from_reply("First line pattern: ", RULE_MAX, syntax_add_first_line);
}

int language_keywords(int, int) { return class_rule_from_reply("Keywords: ", RULE_MAX * 4, syntax_add_keywords); }

int language_pattern(int, int) { return class_rule_from_reply("Pattern: ", RULE_MAX, syntax_add_pattern); }

int language_region(int, int) {
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char start[RULE_MAX] = "", end[RULE_MAX] = "", escape[8] = "";
    if ((s = reply("Region start: ", start, sizeof start)) != TRUE) return s;
    if ((s = reply("Region end: ", end, sizeof end)) != TRUE)
        return s == FALSE && !ed->macro.arg_cut ? refuse("A region without an end") : s;
    // no escape character is an empty reply
    s = reply("Escape character: ", escape, sizeof escape);
    if (s == ABORTED || (s == FALSE && ed->macro.arg_cut)) return s;
    if (s != TRUE) escape[0] = 0;
    std::string err;
    return done(syntax_add_region(cls, start, end, escape, &err), err);
}

int language_mode(int, int) {
    char name[32] = "";
    int s = reply("Mode: ", name, sizeof name);
    if (s != TRUE) return s;
    for (char* p = name; *p; ++p) *p = (char)to_upper((unsigned char)*p);
    int bit = mode_bit(name);
    if (!bit) return refuse("No such mode!");
    std::string err;
    return done(syntax_add_mode(bit, &err), err);
}

int set_class_colour(int, int) {
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char name[32] = "";
    s = reply("Colour: ", name, sizeof name);
    if (s != TRUE) return s;
    for (char* p = name; *p; ++p) *p = (char)to_upper((unsigned char)*p);
    int colour = color_number(name);
    if (colour < 0 && std::strcmp(name, "NONE") != 0)
        return refuse(std::string("No such colour \"") + name + "\"");
    syntax_set_class_colour(cls, colour);
    return TRUE;
}

int set_language(int, int) {
    char name[64] = "";
    int s = reply("Language: ", name, sizeof name);
    if (s == ABORTED || (s == FALSE && ed->macro.arg_cut)) return s;
    Buffer* bp = ed->cur_buffer;
    if (s != TRUE || !*name || !strcasecmp(name, "none")) {
        set_buffer_language(bp, nullptr);
        return TRUE;
    }
    Language* L = syntax_find(name);
    if (!L) return refuse(std::string("No such language \"") + name + "\"");
    set_buffer_language(bp, L);
    return TRUE;
}
