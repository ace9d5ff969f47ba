// libFuzzer target for the start-up path: any start-up file, and a few
// command-line words, through the command-line reader that finds and runs
// the start-up file, on a fresh editor per input (restricted, under a line
// budget, in the scratch directory).
//
// Input: a first byte whose low two bits give the number of command-line
// words, then the words, each ended by a NUL, then the bytes of .ormlerc.
// A '/' in a word becomes '_', so that every file named stays in the
// scratch directory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/editor.h"
#include "app/loop.h"
#include "display/keyread.h"
#include "display/message.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    fuzz_prepare_process();
    size_t i = 1;
    std::vector<std::string> words = {"ormle"};
    for (int n = data[0] & 3; n > 0 && i < size; --n) {
        std::string w;
        while (i < size && data[i]) {
            w += data[i] == '/' ? '_' : (char)data[i];
            ++i;
        }
        ++i;
        words.push_back(w);
    }
    std::string rc = i < size ? std::string(reinterpret_cast<const char*>(data) + i, size - i) : "";
    if (!fuzz_write_file(".ormlerc", rc)) return 0;

    FuzzEditor fe;
    std::vector<std::vector<char>> store;
    std::vector<char*> argv;
    for (const std::string& w : words) store.emplace_back(w.c_str(), w.c_str() + w.size() + 1);
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    parse_command_line((int)words.size(), argv.data());
    return 0;
}
