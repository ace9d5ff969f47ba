// Replays a fuzz target's corpus as a regression test: every file of the
// folder given is one input. A fault aborts, as it does under the fuzzer.
#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    if (names.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", dir.c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());
    char start[4096];
    if (!getcwd(start, sizeof start)) return 1;
    // read first: a target may change the working folder
    std::vector<std::string> inputs;
    for (const std::string& n : names) {
        std::ifstream in(dir + "/" + n, std::ios::binary);
        inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    for (const std::string& bytes : inputs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // the targets work in a scratch folder of their own
    char here[4096];
    if (getcwd(here, sizeof here) && std::strncmp(here, "/tmp/ormle-fuzz-", 16) == 0 &&
        chdir(start) == 0)
        nftw(here, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    std::printf("%zu inputs of %s replayed\n", names.size(), dir.c_str());
    return 0;
}
