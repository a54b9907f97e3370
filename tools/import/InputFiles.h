// The files an import reads: the paths it is given, folders walked at any
// depth, and each file's bytes. Nothing is ever opened in a way that could
// block (a FIFO waits for a writer), and only regular files are read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace importer {

// An entry of a walked folder that is not read, and why.
struct LeftOut {
    std::string path;
    std::string why;
    bool unreadable = false; // true: it could not be read (an error); false: not read by rule
};

struct InputList {
    std::vector<std::string> files;
    std::vector<LeftOut> leftOut;
};

// A named path is a regular file or a folder, walked at any depth: its regular
// files, sorted. Links are followed; a folder reached a second time (a link
// back to a folder already walked) is left out. The walk goes on past what it
// cannot read and lists it in leftOut. False, with error, when a named path
// itself cannot be used.
bool collectFiles(const std::vector<std::string>& paths, InputList& out, std::string* error);

// Opens path for reading without blocking (a FIFO never waits for a writer),
// and only when it is a regular file: the descriptor, for the caller to close,
// or -1 with why: the system's reason, or what kind of file it is ("not a
// regular file (a FIFO)").
int openRegularFile(const std::string& path, std::string& why);

// Why path cannot be read as a regular file (as openRegularFile), or empty.
std::string whyNotRegularFile(const std::string& path);

// A regular file's bytes, mapped while the object lives.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool ok() const { return why_.empty(); }
    // Why the file is not read: the system's reason, or what kind of file it is.
    const std::string& why() const { return why_; }
    std::string error() const { return ok() ? std::string() : "cannot read " + path_ + ": " + why_; }
    std::string_view bytes() const { return view_; }

private:
    std::string path_;
    void* map_ = nullptr;
    size_t mapped_ = 0;
    std::string copy_;
    std::string_view view_;
    std::string why_;
};

} // namespace importer
