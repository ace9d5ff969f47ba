/*
 * Plays one table row on a fresh editor: the text is set, optional command lines run from a
 * scratch file, the keys are typed, then buffer and message are compared.
 */
#include "support/table.h"

#include <gtest/gtest.h>

#include "macro/procs.h"
#include "support/tempdir.h"

int run_rc_text(const std::string& text) {
    TempDir dir("ormle_rc");
    if (!dir.ok()) return FALSE;
    std::string path = dir.put("rc.cmd", text);
    return run_command_file_from(path.c_str(), FOUND_NAMED);
}

void play_key_case(const KeyCase& c, KeyCaseSize size) {
    SCOPED_TRACE("case \"" + c.name + "\"");
    TestEditor t(size.rows, size.cols);
    t.set_text(c.in);
    if (!c.rc.empty()) {
        EXPECT_EQ(run_rc_text(c.rc), TRUE) << "rc of " << c.name;
    }
    t.type(c.keys);
    // Looking at both texts also catches a mark that appears or vanishes during the case.
    bool marks = c.in.find(MARK) != std::string::npos || c.out.find(MARK) != std::string::npos;
    EXPECT_EQ(t.text(true, marks), c.out) << "buffer text of " << c.name;
    if (!c.message.empty()) {
        EXPECT_EQ(t.message(), c.message) << "message of " << c.name;
    }
}
