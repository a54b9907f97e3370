/*
 * Builds the bytes of membership files and writes a set of them so that no file is ever seen half
 * written. Each file's bytes go to "<name>.new" through writeWhole and are flushed with syncFile.
 * Only after that does putMembershipFiles rename them over the old names and flush the folder. So
 * prepareMembershipFiles must succeed before putMembershipFiles runs.
 */
#include "MembershipFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "StoreWriter.h"
#include "quor/issuecode.h"

namespace marketfiles {

const char* const kMembershipFiles[11] = {
    "TOSYO1A.DAT", "TOSYO1B.DAT", "TOSYO1C.DAT", "TOSYO2.DAT", "MOTHERS.DAT", "DAISYO.DAT",
    "NASDAQJ.DAT", "MEISYO.DAT",  "TENTOU.DAT",  "GAIKOK.DAT", "TOSHIN.DAT",
};

std::string membershipBytes(const std::vector<uint16_t>& codes)
{
    std::string out;
    // Four bytes per record plus the end record: two codes reserve and fill 12 bytes.
    out.reserve(codes.size() * 4 + 4);
    for (uint16_t code : codes) {
        const quor::CodeText text = quor::codeChars(code);
        out.append(text.data(), text.size());
    }
    out += "9999";
    return out;
}

namespace {

// The whole of bytes into path (created or emptied first); false with the
// system's reason (a full disk says so).
bool writeWhole(const std::string& path, const std::string& bytes, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int failure = fd < 0 ? errno : 0;
    // Loops because write may take fewer bytes than asked; an interrupted call is retried, and a
    // write of nothing becomes EIO so the loop cannot spin.
    for (size_t done = 0; !failure && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    // A failed close can mean lost data, so it counts too, but an earlier failure keeps its own
    // reason.
    if (fd >= 0 && ::close(fd) != 0 && !failure)
        failure = errno;
    if (failure && error)
        *error = "cannot write " + path + ": " + std::strerror(failure);
    return !failure;
}

} // namespace

bool writeMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                          std::string* error)
{
    return prepareMembershipFiles(folder, files, error) && putMembershipFiles(folder, files, error);
}

bool prepareMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                            std::string* error)
{
    std::error_code ec;
    // A folder that cannot be made is not reported here; the first open below then fails with the
    // system's reason.
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : files) {
        const std::string temporary = folder + "/" + name + ".new";
        if (!writeWhole(temporary, bytes, error) || !syncFile(temporary, error))
            return false;
    }
    return true;
}

bool putMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                        std::string* error)
{
    for (const auto& [name, bytes] : files) {
        const std::string temporary = folder + "/" + name + ".new";
        // A failure here leaves the files renamed before it new and the rest old, their ".new"
        // files still beside them.
        if (std::rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0) {
            if (error)
                *error = "cannot rename " + temporary + ": " + std::strerror(errno);
            return false;
        }
    }
    return syncFolder(folder, error);
}

} // namespace marketfiles
