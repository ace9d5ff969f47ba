// Plays every case folder under tests/scenarios/cases through the scripted
// terminal. Folders may be grouped by area: a folder without a keys file
// holds cases (or further groups), and the case is named "group/case". A
// case folder holds:
//   in       the starting buffer (DOT and MARK signs allowed; default empty)
//   keys     the keys typed, in key text (a final newline is ignored)
//   out      the buffer text afterwards, with the dot marked (and the mark,
//            when `in` or `out` uses the mark sign)
//   message  optional: the last message
//   screen   optional: the first lines of the screen, compared row by row
//   size     optional: "rows cols" of the terminal (default 24 80)
//   rc       optional: command lines run before the keys, as a start-up
//            file runs them
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "macro/procs.h"
#include "support/harness.h"

namespace {

const std::string cases_dir = std::string(ORMLE_SOURCE_DIR) + "/tests/scenarios/cases";

bool opendir_ok(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d) closedir(d);
    return d != nullptr;
}

bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The cases under cases_dir/rel, each as its path below cases_dir.
void collect_cases(const std::string& rel, std::vector<std::string>* names) {
    std::string dir = rel.empty() ? cases_dir : cases_dir + "/" + rel;
    std::vector<std::string> entries;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') entries.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string& e : entries) {
        std::string sub = rel.empty() ? e : rel + "/" + e;
        if (exists(cases_dir + "/" + sub + "/keys"))
            names->push_back(sub);
        else if (opendir_ok(cases_dir + "/" + sub))
            collect_cases(sub, names);
    }
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    collect_cases("", &names);
    std::sort(names.begin(), names.end());
    return names;
}

std::string chomp(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, Plays) {
    const std::string dir = cases_dir + "/" + GetParam();
    std::string in, keys, out, message, screen, size;
    read_file(dir + "/in", &in);
    ASSERT_TRUE(read_file(dir + "/keys", &keys)) << "no keys file in " << dir;
    ASSERT_TRUE(read_file(dir + "/out", &out)) << "no out file in " << dir;
    int rows = 24, cols = 80;
    if (read_file(dir + "/size", &size)) std::istringstream(size) >> rows >> cols;

    TestEditor t(rows, cols);
    t.set_text(in);
    if (exists(dir + "/rc")) {
        std::string rc_path = dir + "/rc";
        EXPECT_EQ(run_command_file_from(rc_path.c_str(), FOUND_NAMED), TRUE) << "rc of " << GetParam();
    }
    t.type(chomp(keys));
    bool marks = in.find(MARK) != std::string::npos || out.find(MARK) != std::string::npos;
    EXPECT_EQ(t.text(true, marks), out) << "buffer text of " << GetParam();
    if (read_file(dir + "/message", &message)) {
        EXPECT_EQ(t.message(), chomp(message)) << "message of " << GetParam();
    }
    if (read_file(dir + "/screen", &screen)) {
        std::istringstream lines(screen);
        std::string want;
        for (int r = 0; std::getline(lines, want); ++r)
            EXPECT_EQ(t.row(r), want) << "screen row " << r << " of " << GetParam();
    }
}

std::string case_label(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param;
    for (char& c : s)
        if (!isalnum((unsigned char)c)) c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, Scenario, ::testing::ValuesIn(case_names()), case_label);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Scenario);

}  // namespace
