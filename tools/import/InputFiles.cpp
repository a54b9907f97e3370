/*
 * Turns the paths given to an import into a list of regular files and reads each file's bytes.
 * collectFiles stats each named path: a regular file is added at once, and a folder is handed to
 * FolderWalk. FolderWalk recurses depth-first, appends a folder's files in sorted order once its
 * whole subtree is gathered, and records each entry it skips in the shared InputList's leftOut.
 * openRegularFile opens without blocking and refuses anything that is not a regular file.
 * whyNotRegularFile and InputFile both build on it; InputFile maps the bytes, or reads them into a
 * string when mapping fails.
 */
#include "InputFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace importer {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a file";
}

std::string notRegular(mode_t mode) { return std::string("not a regular file (") + kindOf(mode) + ")"; }

// A folder walk that follows links and reads each folder once.
class FolderWalk {
public:
    // seen_ lives as long as the object, so a folder that an earlier walk() call already read is
    // left out when a later walk reaches it through a link.
    explicit FolderWalk(InputList& out) : out_(out) {}

    // A folder's (and its subfolders') regular files, sorted by path.
    void walk(const std::string& root, const struct stat& st)
    {
        // The root's device and inode go in first, so a link inside the tree that leads back to
        // the root is caught as a folder already read.
        seen_.insert({st.st_dev, st.st_ino});
        std::vector<std::string> files;
        visit(root, files);
        // Sorting the full paths after the walk orders files across subfolders by their whole
        // path: "a/b/x.csv" comes before "a/c.csv" because 'b' < 'c'.
        std::sort(files.begin(), files.end());
        out_.files.insert(out_.files.end(), files.begin(), files.end());
    }

private:
    void leaveOut(const std::string& path, std::string why, bool unreadable)
    {
        out_.leftOut.push_back({path, std::move(why), unreadable});
    }

    void visit(const std::string& folder, std::vector<std::string>& files)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            leaveOut(folder, "cannot read the folder: " + systemReason(errno), true);
            return;
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error, so errno is cleared before each
        // call and only a non-zero value after the loop means an error.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
            errno = 0;
        }
        // A folder read only in part is still listed as left out, but the names gathered before
        // the error are visited.
        if (errno != 0)
            leaveOut(folder, "cannot read the whole folder: " + systemReason(errno), true);
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            // stat follows links, so a link to a file is read as a regular file and a link to a
            // folder is walked, subject to seen_.
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) {
                leaveOut(path, "cannot read: " + systemReason(errno), true);
            } else if (S_ISREG(st.st_mode)) {
                files.push_back(path);
            } else if (!S_ISDIR(st.st_mode)) {
                // FIFOs, sockets and devices are left out by rule (unreadable false), while a
                // failed stat is an error (unreadable true).
                leaveOut(path, notRegular(st.st_mode), false);
            } else if (!seen_.insert({st.st_dev, st.st_ino}).second) {
                leaveOut(path, "a link to a folder already read", false);
            } else {
                visit(path, files);
            }
        }
    }

    InputList& out_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

} // namespace

// Stops at the first named path that is neither a regular file nor a folder, or that cannot be
// statted. Files already added stay in out, error may be null, and problems inside walked folders
// never make it fail.
bool collectFiles(const std::vector<std::string>& paths, InputList& out, std::string* error)
{
    FolderWalk walk(out);
    for (const std::string& path : paths) {
        struct stat st {};
        std::string why;
        if (::stat(path.c_str(), &st) != 0)
            why = systemReason(errno);
        else if (S_ISDIR(st.st_mode))
            walk.walk(path, st);
        else if (S_ISREG(st.st_mode))
            out.files.push_back(path);
        else
            why = notRegular(st.st_mode);
        if (!why.empty()) {
            if (error)
                *error = "cannot read " + path + ": " + why;
            return false;
        }
    }
    return true;
}

int openRegularFile(const std::string& path, std::string& why)
{
    // O_NONBLOCK: open() returns at once on a FIFO, which is then refused; on
    // a regular file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // errno is read right after whichever of open or fstat failed, so why names that call's
    // reason.
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        why = systemReason(errno);
    else if (!S_ISREG(st.st_mode))
        why = notRegular(st.st_mode);
    else
        return fd;
    // On every failure path an opened descriptor is closed here, so the caller gets either a
    // descriptor it owns or -1.
    if (fd >= 0)
        ::close(fd);
    return -1;
}

std::string whyNotRegularFile(const std::string& path)
{
    std::string why;
    const int fd = openRegularFile(path, why);
    if (fd >= 0)
        ::close(fd);
    return why;
}

// A file of size 0 is never mapped, because mmap refuses a zero length; view_ stays empty and ok()
// is true.
InputFile::InputFile(const std::string& path) : path_(path)
{
    const int fd = openRegularFile(path, why_);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        why_ = systemReason(errno);
    } else if (fd >= 0 && st.st_size > 0) {
        mapped_ = size_t(st.st_size);
        // Every byte is read: the pages are mapped in one call, not at a
        // fault each.
        map_ = ::mmap(nullptr, mapped_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map_ != MAP_FAILED) {
            view_ = std::string_view(static_cast<const char*>(map_), mapped_);
        } else {
            // map_ is reset from MAP_FAILED so the destructor does not unmap it.
            map_ = nullptr;
            copy_.resize(mapped_);
            size_t done = 0;
            // Short reads continue, EINTR is retried, and a read of 0 stops early (the file
            // shrank), keeping the bytes read so far.
            while (done < copy_.size()) {
                const ssize_t n = ::read(fd, copy_.data() + done, copy_.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    why_ = systemReason(errno);
                    break;
                }
                if (n == 0)
                    break;
                done += size_t(n);
            }
            // On a read error the copy is emptied, so bytes() is empty and ok() is false.
            copy_.resize(why_.empty() ? done : 0);
            view_ = copy_;
        }
    }
    // The descriptor is closed in every case; a mapping stays valid after its descriptor is
    // closed.
    if (fd >= 0)
        ::close(fd);
}

InputFile::~InputFile()
{
    if (map_)
        ::munmap(map_, mapped_);
}

} // namespace importer
