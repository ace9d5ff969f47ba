// Scratch files for shell commands and filters, and the command lines that
// run a typed line with its input and output redirected to them.
#pragma once

#include <string>

// A private file (mode 0600, a unique name) in $TMPDIR, or in /tmp when
// $TMPDIR is unset or unusable. It is removed when the object goes, on
// every path.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile() { remove(); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Creates the file, its name made from tag; TRUE, or FALSE with the
    // reason shown on the message line.
    int create(const char* tag);
    const std::string& path() const { return path_; }
    int fd() const { return fd_; }
    void close_fd();   // the name stays until remove
    // Closes after writing: false when the close reported a failure.
    bool finish_writing();
    void remove();     // closes and removes the file (nothing when none)

private:
    std::string path_;
    int fd_ = -1;
};

// The directory scratch files go in: $TMPDIR when it names a directory we
// can write in and leaves room for a scratch name within a file name of
// the editor, else "/tmp".
std::string scratch_directory();

// Removes every scratch file that exists now (the editor ends at once).
void remove_scratch_files();

// text quoted for the shell as one word, whatever it holds.
std::string shell_quote(const std::string& text);

// line run as one group, so that its own redirections, sequences and pipes
// stay its own: "( LINE\n) <'in' >'out'" (either redirection left out when
// its name is empty). The line end before the closing parenthesis keeps a
// trailing comment from swallowing it.
std::string grouped_command(const std::string& line, const std::string& in, const std::string& out);
