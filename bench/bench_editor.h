// A fresh editor on a scripted terminal for the benchmarks, opened as the
// tests and the program open it.
#pragma once

#include "app/lifecycle.h"
#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "display/redisplay.h"
#include "terminal/script_terminal.h"

struct BenchEditor {
    ScriptTerminal term{24, 80};
    Editor* e = editor_open(&term);
    BenchEditor() = default;
    ~BenchEditor() {
        EditorScope use(e);
        editor_close();
    }
    BenchEditor(const BenchEditor&) = delete;
    BenchEditor& operator=(const BenchEditor&) = delete;
};
