// Every test program keeps its state (the journals of the buffers it
// changes) in a scratch folder of its own, never under the real home: the
// folder is made as the program starts and removed with what it holds as the
// program ends. A test that wants its own folder sets XDG_STATE_HOME again.
#include <cstdlib>

#include "support/tempdir.h"

namespace {

struct ScratchStateHome {
    TempDir* dir = new TempDir("ormle-state");
    ScratchStateHome() {
        if (dir->ok()) setenv("XDG_STATE_HOME", dir->path().c_str(), 1);
    }
    ~ScratchStateHome() { delete dir; }
    ScratchStateHome(const ScratchStateHome&) = delete;
    ScratchStateHome& operator=(const ScratchStateHome&) = delete;
};

const ScratchStateHome scratch_state_home;

}  // namespace
