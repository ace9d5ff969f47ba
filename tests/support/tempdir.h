// A scratch directory for a test: made fresh under the temporary folder,
// removed with everything in it when the object goes (permissions a test
// took away are given back first, so nothing is left behind).
#pragma once

#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& tag = "ormle");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }   // false when none could be made
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes bytes to name (made or replaced, with the directories on its
    // way); the name's path is returned.
    std::string put(const std::string& name, const std::string& bytes) const;
    // The bytes of name, empty when it cannot be read.
    std::string get(const std::string& name) const;
    // Whether name is there (a symbolic link counts, wherever it points).
    bool exists(const std::string& name) const;

private:
    std::string path_;
};
