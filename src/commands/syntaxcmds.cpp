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

// Reads a class name; SC_NONE (said why) when there is no such class.
int read_class(int* cls) {
    char name[64] = "";
    int s = get_reply("Colour class: ", name, sizeof name);
    if (s != TRUE) return s;
    *cls = syntax_class_by_name(name);
    if (*cls == SC_NONE) return refuse(std::string("Unknown colour class \"") + name + "\"");
    return TRUE;
}

int done(bool ok, const std::string& error) { return ok ? TRUE : refuse(error); }

}  // namespace

int define_language(int, int) {
    char name[64] = "";
    int s = get_reply("Language: ", name, sizeof name);
    if (s != TRUE) return s;
    std::string err;
    return done(syntax_begin_language(name, &err), err);
}

int language_files(int, int) {
    char text[RULE_MAX] = "";
    int s = get_reply("File names: ", text, sizeof text);
    if (s != TRUE) return s;
    std::string err;
    return done(syntax_add_files(text, &err), err);
}

int language_first_line(int, int) {
    char text[RULE_MAX] = "";
    int s = get_reply("First line pattern: ", text, sizeof text);
    if (s != TRUE) return s;
    std::string err;
    return done(syntax_add_first_line(text, &err), err);
}

int language_keywords(int, int) {
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char text[RULE_MAX * 4] = "";
    s = get_reply("Keywords: ", text, sizeof text);
    if (s != TRUE) return s;
    std::string err;
    return done(syntax_add_keywords(cls, text, &err), err);
}

int language_pattern(int, int) {
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char text[RULE_MAX] = "";
    s = get_reply("Pattern: ", text, sizeof text);
    if (s != TRUE) return s;
    std::string err;
    return done(syntax_add_pattern(cls, text, &err), err);
}

int language_region(int, int) {
    int cls;
    int s = read_class(&cls);
    if (s != TRUE) return s;
    char start[RULE_MAX] = "", end[RULE_MAX] = "", escape[8] = "";
    if ((s = get_reply("Region start: ", start, sizeof start)) != TRUE) return s;
    if ((s = get_reply("Region end: ", end, sizeof end)) != TRUE) return s == FALSE ? refuse("A region without an end") : s;
    // no escape character is an empty reply
    s = get_reply("Escape character: ", escape, sizeof escape);
    if (s == ABORTED) return s;
    if (s != TRUE) escape[0] = 0;
    std::string err;
    return done(syntax_add_region(cls, start, end, escape, &err), err);
}

int language_mode(int, int) {
    char name[32] = "";
    int s = get_reply("Mode: ", name, sizeof name);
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
    s = get_reply("Colour: ", name, sizeof name);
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
    int s = get_reply("Language: ", name, sizeof name);
    if (s == ABORTED) return s;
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
