// Where the lines live (set once, by the first request for line memory).
#include "core/records.h"

#include <cstdio>
#include <cstdlib>

LineRange line_range;

void TextLine::line_outside_range(const TextLine* lp) {
    std::fprintf(stderr, "line %p lies outside the line range [%p, +%zu)\n", static_cast<const void*>(lp),
                 static_cast<void*>(line_range.base), line_range.size);
    std::abort();
}
