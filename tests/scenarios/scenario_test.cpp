// Plays every case folder under tests/scenarios/cases through the scripted
// terminal. A case folder holds:
//   in       the starting buffer (DOT and MARK signs allowed; default empty)
//   keys     the keys typed, in key text (a final newline is ignored)
//   out      the buffer text afterwards, with the dot marked (and the mark,
//            when `in` or `out` uses the mark sign)
//   message  optional: the last message
//   screen   optional: the first lines of the screen, compared row by row
//   size     optional: "rows cols" of the terminal (default 24 80)
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

const std::string cases_dir = std::string(ORMLE_SOURCE_DIR) + "/tests/scenarios/cases";

bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    if (DIR* d = opendir(cases_dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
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
