// The editor's stored settings: the values behind the $ variables that many
// subsystems read. The macro language reads and writes them; the subsystems
// that act on a value read it here.
#pragma once

#include "core/records.h"

// The bits of $gflags.
enum : int {
    GF_FIRST_FILE = 0x01,   // at start-up the first file named becomes current
    GF_NO_REDRAW = 0x02,    // full redraws are suppressed
    GF_EXIT = 0x04,         // the command loop ends (an exit hook may clear it)
};

struct Settings {
    // display
    int discmd = TRUE;
    int disinp = TRUE;
    int disphigh = FALSE;
    // an emoji sequence joined by ZWJ takes two cells, as one glyph (else
    // the cells of its parts)
    int zwjjoin = TRUE;
    int dispundo = FALSE;
    int hilight = 10;
    int hjump = 1;
    int hscroll = TRUE;
    int modeflag = TRUE;
    int posflag = FALSE;
    int timeflag = FALSE;
    int popflag = TRUE;
    int popwait = TRUE;
    int sscroll = FALSE;
    int deskcolor = 0;
    char palette[49] = "";
    int flicker = TRUE, hscrlbar = TRUE, vscrlbar = TRUE, msflag = TRUE;
    int diagflag = FALSE;
    // kills go to the terminal's clipboard
    int clipflag = FALSE;
    int mmove = 1;
    int abcap = FALSE;
    // lines the colouring looks back for a remembered state ($syntaxlook)
    int syntaxlook = 1000;

    // editing
    int fillcol = 72;
    int hardtab = 8;
    int softtab = 0;
    char fmtlead[128] = "";
    char paralead[128] = " \t";
    char wchars[256] = "";
    int yankflag = FALSE;
    int overlap = 2;
    char lterm[128] = "";
    int ssave = TRUE;
    int asave = 256;
    int acount = 256;
    int undoflag = TRUE;
    int newscreen = FALSE;
    int abbell = FALSE;
    int abquick = FALSE;

    // search
    int searchpnt = 0;

    // macro language and the loop
    int debug = FALSE;
    int status = TRUE;
    char rval[128] = "0";
    int lastkey = 0;
    int32_t seed = 1;
    int gflags = GF_FIRST_FILE;   // GF_* bits
    int xpos = 0, ypos = 0;
    char os[16] = "UNIX";

    // text is UTF-8: the locale's character set said so at start-up
    bool utf8 = false;
};
