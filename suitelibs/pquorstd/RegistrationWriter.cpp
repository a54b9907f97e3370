/*
 * Adds codes to, or replaces the codes of, one registration list under a per-folder lock, so a
 * crash leaves the old list or the new one whole. addToRegistrationList checks its arguments,
 * takes FolderLock and removes temporary files a killed writer left. It then reads the old list,
 * builds the filtered code list, and writes the header, the four-character records and the "9999"
 * end record to a temporary file. That file is synced, renamed over the list, and the folder is
 * synced last; writeAll and syncFolder are its write and flush steps.
 */
#include "RegistrationWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ListFiles.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"
#include "quor/records.h"

namespace fs = std::filesystem;

namespace quorstd {

namespace {

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // Short writes continue from where they stopped and EINTR is retried; a zero-byte write counts
    // as failure, so the loop cannot spin forever.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void syncFolder(const std::string& folder)
{
    // Syncing the directory puts the rename's entry on disk; a folder that cannot be opened is
    // skipped.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// One writer at a time per folder: a read-modify-write overlapping another
// would drop that one's codes. Held until the renamed list is in place.
class FolderLock {
public:
    // The lock file is created if needed and locked with flock LOCK_EX, which waits for any other
    // holder. EINTR is retried; any other failure leaves fd_ at -1, so held() is false. Closing
    // the descriptor in the destructor releases the lock.
    explicit FolderLock(const std::string& folder)
        : fd_(::open((folder + "/.CREGIST.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0) {
            int rc;
            do
                rc = ::flock(fd_, LOCK_EX);
            while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Under the lock no writer is part way, so a temporary file is what a killed
// writer left.
void removeLeftovers(const std::string& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The lock file itself is kept: unlinking it would let the next writer lock a new file
        // while a waiting writer still holds the old one.
        if (name.rfind(".CREGIST.", 0) == 0 && name != ".CREGIST.lock" && entry.is_regular_file(ec))
            ::unlink(entry.path().c_str());
    }
}

} // namespace

int addToRegistrationList(const std::string& root, int listNo, const uint16_t* codes, int count,
                          uint8_t mode, const BeforeRenameHook& beforeRename)
{
    // listNo must be 1 to 999, and codes may be null only when count is 0.
    if (root.empty() || listNo < 1 || listNo > 999 || (count > 0 && !codes)
        || (mode != RegistrationAppend && mode != RegistrationReplace))
        return quor::ErrBadArgument;
    // A negative count becomes 0, and a count above kRegistrationCodes is cut to it.
    count = std::clamp(count, 0, quor::kRegistrationCodes);

    const std::string path = listFilePath(root, ListKind::Registration, listNo);
    const std::string folder = fs::path(path).parent_path().string();

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return quor::ErrWriteFailed;
    const FolderLock lock(folder);
    if (!lock.held())
        return quor::ErrWriteFailed;
    removeLeftovers(folder);

    ListContents old;
    // Ok means the list exists and keeps its header. ErrFileNotFound starts a new list.
    // ErrFileDamaged refuses an append but lets a replace write a fresh list with the default
    // title. Any other error is returned.
    const int readResult = readListFile(path, ListKind::Registration, old);
    const bool exists = readResult == quor::Ok;
    if (readResult == quor::ErrFileDamaged && mode == RegistrationAppend)
        return quor::ErrFileDamaged;
    if (readResult != quor::Ok && readResult != quor::ErrFileNotFound
        && readResult != quor::ErrFileDamaged)
        return readResult;

    std::array<bool, quor::kCodeSpace> listed{};
    std::vector<uint16_t> list;
    auto add = [&](uint16_t code) {
        // "9999" would end the list; the empty slot and other numbers are no code.
        if (!quor::isHeldCode(code) || code == 9999 || listed[code]
            || list.size() >= size_t(quor::kRegistrationCodes))
            return;
        listed[code] = true;
        list.push_back(code);
    };
    // An append keeps the old codes first, in their order, then adds the request's; a replace
    // starts empty.
    if (mode == RegistrationAppend)
        for (uint16_t code : old.codes)
            add(code);
    for (int i = 0; i < count; ++i)
        add(codes[i]);

    std::string bytes;
    if (exists) {
        bytes.assign(old.header.data(), kListHeaderSize);
    } else {
        const ListTitle title = defaultTitle(ListKind::Registration, listNo);
        bytes.assign(title.data(), kListHeaderSize);
    }
    for (uint16_t code : list) {
        const quor::CodeText record = quor::codeChars(code);
        bytes.append(record.data(), record.size());
    }
    // Codes 7203 and 130A give the header followed by "7203130A9999".
    bytes.append("9999", 4);

    // mkstemp fills in the XXXXXX. The name starts with ".CREGIST.", so removeLeftovers finds it
    // after a crash.
    std::string temporary = folder + "/.CREGIST." + std::to_string(listNo) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return quor::ErrWriteFailed;
    struct stat st {};
    // The new file takes the old list's permission bits, or 0644 for a new list; without fchmod it
    // would keep mkstemp's 0600.
    const mode_t fileMode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, fileMode) == 0 && ::fsync(fd) == 0;
    // close runs even after a failed write, and a failing close also fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRename)
        ok = beforeRename(temporary);
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return quor::ErrWriteFailed;
    }
    // Synced after the rename, so the new directory entry reaches disk before Ok is returned.
    syncFolder(folder);
    return quor::Ok;
}

} // namespace quorstd
