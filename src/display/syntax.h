// Colouring: languages described by rules (keyword sets, patterns and
// regions, each of a colour class), the choice of a buffer's language, and
// the states that carry a region from one line to the next.
//
// A line is coloured from the state at its start (outside every region, or
// inside one), which is found from states remembered every
// SYNTAX_STEP lines of a buffer: from the nearest one above, walking down;
// when none lies within $syntaxlook lines, from that many lines above,
// taken as outside every region. An edit forgets the states below it (at
// the next look). Past SYNTAX_LIMIT bytes of a line nothing is coloured.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"

enum SyntaxClass : int {
    SC_NONE,
    SC_COMMENT,
    SC_STRING,
    SC_KEYWORD,
    SC_TYPE,
    SC_NUMBER,
    SC_PREPROCESSOR,
    SC_FUNCTION,
    SC_ERROR,
    SC_CONSTANT,
    SC_VARIABLE,
    SC_SPECIAL,
    SC_HEADING,
    SC_EMPHASIS,
    SC_ADDED,
    SC_REMOVED,
    SC_COUNT
};

constexpr int32_t SYNTAX_STEP = 16;
constexpr int SYNTAX_LIMIT = 10000;
constexpr int32_t SYNTAX_LOOK_DEFAULT = 1000;
// A cell's attr: this bit and a palette colour in the low four bits.
constexpr uint16_t ATTR_FG = 0x100;

struct Language;

// The class named (any case), SC_NONE when there is none.
int syntax_class_by_name(const char* name);
const char* syntax_class_name(int cls);
// The colour of a class: 0..15, or -1 for the text's own.
int syntax_class_colour(int cls);
void syntax_set_class_colour(int cls, int colour);

// The rules being written: a language begun (replacing one of that name),
// then its choice and its rules. Each answers false with *error set.
bool syntax_begin_language(const char* name, std::string* error);
bool syntax_add_files(const char* patterns, std::string* error);
bool syntax_add_first_line(const char* pattern, std::string* error);
bool syntax_add_keywords(int cls, const char* words, std::string* error);
bool syntax_add_pattern(int cls, const char* pattern, std::string* error);
bool syntax_add_region(int cls, const char* start, const char* end, const char* escape,
                       std::string* error);
bool syntax_add_mode(int mode_bit, std::string* error);
// No language is being written any more: rules need a language begun.
void syntax_end_language();

Language* syntax_find(const char* name);
const char* language_name(const Language* L);
// bp's language (null for none), and whether it is drawn in colour now.
Language* buffer_language(const Buffer* bp);
Language* buffer_colouring(const Buffer* bp);
// Sets bp's language (null: none); its windows are drawn again.
void set_buffer_language(Buffer* bp, Language* L);
// The language of bp's file: by its name, else by its first line; null.
Language* syntax_choose(const Buffer* bp);
// Whether colouring is on ($syntax), and turning it on or off.
bool syntax_on();
void syntax_turn(bool on);

// The state at the start of line lp of bp (bp's language is L).
uint32_t syntax_state_at(Buffer* bp, Language* L, TextLine* lp);
// Colours line lp from state: attr[i] gets the cell attr of byte i for
// the first *n bytes (n set here; at most SYNTAX_LIMIT). The state at the
// start of the next line. With keep, the colouring is kept for the line's
// next one (a line being edited): then the rules run only about what
// changed since the one kept, when it was of the same line.
uint32_t syntax_colour_line(Language* L, const TextLine* lp, uint32_t state, uint16_t* attr, int* n,
                            bool keep = false);
// The state after lp, without the colours.
uint32_t syntax_next_state(Language* L, const TextLine* lp, uint32_t state);

// Line lp of bp changed (gone: it went, or a line came before it): the
// states below it are forgotten.
void syntax_note_change(Buffer* bp, const TextLine* lp, bool gone);
// Every state of bp is forgotten (narrowed, widened, emptied).
void syntax_forget_states(Buffer* bp);
void syntax_forget_buffer(const Buffer* bp);
// Everything, as the editor closes.
void syntax_free_all();
// States remembered for bp (tests and benchmarks).
size_t syntax_state_count(const Buffer* bp);
