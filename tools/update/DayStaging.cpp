/*
 * Keeps one file per day of fetched answer pages in a staging folder, so a later run can reuse
 * them. save frames the pages with 8-byte lengths and compresses them. It writes a header line,
 * the hex SHA-256 of the compressed body, a newline and the body to a .day.part file, then fsyncs,
 * renames it to its .day name and syncs the folder. load checks the same layout in reverse and
 * deletes any file that fails. open must run first: it creates the folder and deletes leftover
 * .part files, while days lists names without checking them.
 */
#include "DayStaging.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "CsvText.h"

namespace update {

namespace {

namespace fs = std::filesystem;

// The first line names the kind and version; the second is the SHA-256 of
// what follows, the compressed pages.
const char kMagic[] = "velkora staged day 1\n";
constexpr const char* kSuffix = ".day";
constexpr const char* kPartSuffix = ".day.part";

// Each page becomes an 8-byte little-endian length followed by its bytes: a 300-byte page starts
// 2C 01 00 00 00 00 00 00. The lengths let pagesOf split the stream again; the whole stream is
// compressed at level 6.
QByteArray pagesBytes(const std::vector<std::string>& pages)
{
    QByteArray out;
    for (const std::string& page : pages) {
        const uint64_t n = page.size();
        char size[8];
        for (int i = 0; i < 8; ++i)
            size[i] = char((n >> (8 * i)) & 0xFF);
        out.append(size, 8);
        out.append(page.data(), qsizetype(page.size()));
    }
    return qCompress(out, 6);
}

// qUncompress gives an empty array on failure, so an empty result is accepted only for an empty
// input. Each length is checked against the bytes left before copying, and fewer than 8 trailing
// bytes is refused, so a bad frame ends in false, not a read past the end.
bool pagesOf(const QByteArray& compressed, std::vector<std::string>& pages)
{
    const QByteArray raw = qUncompress(compressed);
    if (raw.isEmpty() && !compressed.isEmpty())
        return false;
    qsizetype at = 0;
    while (at < raw.size()) {
        if (raw.size() - at < 8)
            return false;
        uint64_t n = 0;
        for (int i = 0; i < 8; ++i)
            n |= uint64_t(static_cast<unsigned char>(raw[at + i])) << (8 * i);
        at += 8;
        if (n > uint64_t(raw.size() - at))
            return false;
        pages.emplace_back(raw.constData() + at, size_t(n));
        at += qsizetype(n);
    }
    return true;
}

// Loops because write may take fewer bytes than asked; EINTR is retried, and a zero or negative
// result ends in false.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// fsync on the folder itself makes the rename durable.
bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// The cache root is XDG_CACHE_HOME only when absolute, else HOME plus /.cache.
std::string DayStaging::defaultFolder(const std::string& dataFolder)
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string root;
    if (cache && *cache == '/') {
        root = cache;
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home ? home : "") + "/.cache";
    }
    // One folder per data folder, named by its resolved path.
    std::error_code ec;
    // Resolving lets two spellings of one data folder share a staging folder; if it fails, the
    // lexically normalized path as given is hashed instead.
    fs::path resolved = fs::weakly_canonical(fs::absolute(dataFolder, ec), ec);
    if (ec)
        resolved = fs::path(dataFolder).lexically_normal();
    // The id is the first 16 hex digits of the SHA-256 of that path.
    const QByteArray id = QCryptographicHash::hash(QByteArray::fromStdString(resolved.string()),
                                                   QCryptographicHash::Sha256).toHex().left(16);
    return root + "/Velkora/update-staging/" + id.toStdString();
}

DayStaging::DayStaging(std::string folder) : folder_(std::move(folder)) {}

bool DayStaging::open(std::string& error)
{
    std::error_code ec;
    // An existing folder is no error here.
    fs::create_directories(folder_, ec);
    if (ec) {
        error = "cannot create " + folder_ + ": " + ec.message();
        return false;
    }
    // Only names longer than the suffix and ending in .day.part are removed: writes a killed save
    // left behind. Listing and removal errors are ignored, so open still returns true.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > std::strlen(kPartSuffix) && name.ends_with(kPartSuffix))
            fs::remove(entry.path(), ec);
    }
    return true;
}

std::set<int32_t> DayStaging::days() const
{
    std::set<int32_t> out;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        int32_t day = 0;
        // A name counts only when it is exactly a 10-character YYYY-MM-DD date plus .day and the
        // date parses; .day.part files and other names are skipped.
        if (name.size() == 10 + std::strlen(kSuffix) && name.ends_with(kSuffix)
            && importer::parseDate(name.substr(0, 10), day))
            out.insert(day);
    }
    return out;
}

std::string DayStaging::pathOf(int32_t day) const { return folder_ + "/" + importer::isoDate(day) + kSuffix; }

bool DayStaging::load(int32_t day, std::vector<std::string>& pages, bool& damaged) const
{
    damaged = false;
    pages.clear();
    std::ifstream in(pathOf(day), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header is kMagic without its NUL, then 64 hex digits and a newline, so the body starts
    // at magic + 65; a short file, another header or a missing newline fails before any hashing.
    const size_t magic = sizeof kMagic - 1;
    const size_t sumEnd = magic + 65;
    bool ok = bytes.size() >= sumEnd && bytes.compare(0, magic, kMagic) == 0 && bytes[sumEnd - 1] == '\n';
    if (ok) {
        const QByteArray body = QByteArray::fromRawData(bytes.data() + sumEnd, qsizetype(bytes.size() - sumEnd));
        const QByteArray sum = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        // The stored digest is compared as text with the body's hex SHA-256; a body that decodes
        // to no pages counts as damaged too.
        ok = sum == QByteArray::fromRawData(bytes.data() + magic, 64) && pagesOf(body, pages) && !pages.empty();
    }
    // Any failure deletes the file, so the next run fetches the day again instead of meeting the
    // same bad file; a file that cannot be opened returns false without setting damaged.
    if (!ok) {
        pages.clear();
        damaged = true;
        remove(day);
    }
    return ok;
}

bool DayStaging::save(int32_t day, const std::vector<std::string>& pages, std::string& error) const
{
    const QByteArray body = pagesBytes(pages);
    const QByteArray sum = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    const std::string path = pathOf(day);
    const std::string part = folder_ + "/" + importer::isoDate(day) + kPartSuffix;
    // An existing .part is truncated; mode 0600 gives access to the owner only.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + part + ": " + std::strerror(errno);
        return false;
    }
    // fsync comes before the rename, so after a crash the final name holds either the previous
    // file or a whole new one.
    bool ok = writeAll(fd, kMagic, sizeof kMagic - 1) && writeAll(fd, sum.constData(), size_t(sum.size()))
              && writeAll(fd, "\n", 1) && writeAll(fd, body.constData(), size_t(body.size())) && ::fsync(fd) == 0;
    // errno is kept before close can change it, so a failed write is reported with its own cause.
    const int why = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(part.c_str(), path.c_str()) == 0)
    {
        syncFolder(folder_); // the file is whole either way: a rename lost to a crash costs one request
        return true;
    }
    // With failed writes the kept errno is used; otherwise the error came from close or rename.
    // The .part file is removed in either case.
    error = "cannot write " + path + ": " + std::strerror(ok ? errno : why);
    std::remove(part.c_str());
    return false;
}

void DayStaging::remove(int32_t day) const
{
    std::error_code ec;
    // A missing file is no error; the error_code keeps remove from throwing.
    fs::remove(pathOf(day), ec);
}

} // namespace update
