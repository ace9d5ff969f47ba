// A fresh editor on a scripted terminal for the benchmarks, built as the
// tests build it.
#pragma once

#include "core/editor.h"
#include "core/loop.h"
#include "display/redisplay.h"
#include "terminal/script_terminal.h"

struct BenchEditor {
    ScriptTerminal term{24, 80};
    Editor* e = new Editor;
    BenchEditor() {
        ed = e;
        ed->term = &term;
        vs_alloc();
        editor_init("main");
    }
    ~BenchEditor() {
        ed = e;
        editor_free();
        delete e;
        ed = nullptr;
    }
    BenchEditor(const BenchEditor&) = delete;
    BenchEditor& operator=(const BenchEditor&) = delete;
};
