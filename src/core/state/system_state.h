// State of the system interface: directory scans, completion.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

struct DirStreamCloser {
    void operator()(DIR* d) const {
        if (d) closedir(d);
    }
};

constexpr int NREPLY_AREA = 256;  // the completion prompt's reply, NUL included

struct SystemState {
    // directory scan: one stream at a time; the path of the current entry
    // is the directory part given to dir_first followed by the entry name
    std::unique_ptr<DIR, DirStreamCloser> dir;
    std::string dir_path;
    size_t dir_len = 0;  // length of the directory part in dir_path

    // the reply built by complete_name, valid until its next call
    char reply_area[NREPLY_AREA] = "";

    // scratch files that exist now: an emergency end removes them
    std::vector<std::string> scratch_live;
};
