/*
 * Makes a uniquely named directory with mkdtemp, then writes, reads and looks up files beneath it
 * until the destructor removes the tree. An empty path_ means that none was made; names would then
 * start at the root, so ok() has to be checked before use.
 */
#include "support/tempdir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / (tag + "_")).string() + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // give back what a test took away, so that everything can go
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // A directory gets its permissions back before the increment descends into it. Links are
    // skipped, since changing one would reach its target outside the tree.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::put(const std::string& name, const std::string& bytes) const {
    std::string p = file(name);
    std::error_code ec;
    fs::create_directories(fs::path(p).parent_path(), ec);
    // The temporary stream closes at the end of this statement, so the file can be read once put
    // returns.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string TempDir::get(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempDir::exists(const std::string& name) const {
    std::error_code ec;
    return fs::symlink_status(file(name), ec).type() != fs::file_type::not_found;
}
