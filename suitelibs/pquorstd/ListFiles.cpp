/*
 * Reads the sibling tools' list files from disk and reports them as the store's directory and
 * file-info records. Every list file and sidecar is read through readFileBytes. readListFile
 * passes those bytes to parseListFile, and describeList combines the parsed codes with the file's
 * modification time and a title taken from a sidecar, the header or the file name. listFileInfo
 * maps one path back to a kind and number through the folder layout. listDirectory scans one
 * kind's folder and describes each numbered file in ascending order. Dates count from kOleEpoch,
 * which daysFromCivil computes once at start-up.
 */
#include "ListFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include <QStringEncoder>

#include "quor/issuecode.h"
#include "quor/quorerrors.h"

namespace fs = std::filesystem;

namespace quorstd {

namespace {

// True for n == 0 as well; every caller passes a length of two or more.
bool isDigits(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// The held number of a code record, 9999 for the end record, -1 for what is
// no code (a blank, a lower-case letter, a two-letter code).
int recordCode(const char* p)
{
    // Reads kCodeTextLength bytes from p without looking for a terminator, so the caller must have
    // that many bytes left.
    const quor::ParsedCode parsed = quor::parseIssueCode(std::string_view(p, quor::kCodeTextLength));
    return parsed.form == quor::CodeForm::Code ? parsed.code : -1;
}

// Reads at most limit bytes of a regular file; never blocks on a FIFO.
int readFileBytes(const std::string& path, std::string& bytes, struct stat& st)
{
    bytes.clear();
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO, and the fstat check below then
    // rejects anything that is not a regular file as ErrFileDamaged before any read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? quor::ErrFileNotFound : quor::ErrIo;
    int result = quor::Ok;
    if (::fstat(fd, &st) != 0) {
        result = quor::ErrIo;
    } else if (!S_ISREG(st.st_mode)) {
        result = quor::ErrFileDamaged;
    } else {
        // The buffer is sized once from st_size, capped at kListReadLimit. Bytes past the limit
        // are never read, and a file that grows meanwhile is cut at its fstat size.
        bytes.resize(std::min<size_t>(size_t(st.st_size), kListReadLimit));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            // An interrupted read is retried without counting as an I/O error.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = quor::ErrIo;
                break;
            }
            // End of file before the expected size means the file shrank; the resize below keeps
            // only what was read.
            if (n == 0)
                break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return result;
}

std::string pad3(int number)
{
    char text[8];
    // Zero-padded to three digits, so 7 becomes "007", matching the file names numberFromName
    // accepts.
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

// "PCSEL007.COD" -> 7, and so on; 0 when the name is not one of kind's files.
int numberFromName(ListKind kind, const std::string& name)
{
    const char* prefix = kind == ListKind::Selection ? "PCSEL"
                         : kind == ListKind::Holdings ? "MEICODE."
                                                      : "CREGIST.";
    const size_t p = std::strlen(prefix);
    // Only PCSEL names end in ".COD"; the other two kinds end with the three digits. For example,
    // "MEICODE.012" has 8 + 3 = 11 characters and gives 12, while "000" parses as 0 and so counts
    // as no file.
    const size_t suffix = kind == ListKind::Selection ? 4 : 0;
    if (name.size() != p + 3 + suffix || name.compare(0, p, prefix) != 0
        || !isDigits(name.data() + p, 3))
        return 0;
    if (suffix && name.compare(p + 3, 4, ".COD") != 0)
        return 0;
    return std::atoi(name.substr(p, 3).c_str());
}

bool isRecommendedName(const std::string& name)
{
    static const char* const kinds[] = {"SUID", "SUIW", "SHIN", "STOP", "B30D", "B30W", "B30M"};
    // The shape is K7, a four-letter kind, two or three digits, then ".COD", which makes 12 or 13
    // characters.
    if (name.size() < 12 || name.size() > 13 || name.compare(0, 2, "K7") != 0
        || name.compare(name.size() - 4, 4, ".COD") != 0)
        return false;
    if (std::none_of(std::begin(kinds), std::end(kinds),
                     [&](const char* k) { return name.compare(2, 4, k) == 0; }))
        return false;
    const std::string digits = name.substr(6, name.size() - 10);
    if (!isDigits(digits.data(), digits.size()))
        return false;
    // Two digits are the target then the condition, and three digits give a two-digit target. For
    // example, "12" gives target 1 and condition 2, and "103" gives target 10 and condition 3.
    const int target = digits.size() == 2 ? digits[0] - '0' : std::atoi(digits.substr(0, 2).c_str());
    const int condition = digits.back() - '0';
    return target >= 1 && target <= 10 && condition >= 1 && condition <= 7;
}

void trimmedTitle(const std::string& text, ListTitle& title)
{
    // The title is zero-filled first, so a short title ends in zero bytes.
    title.fill(0);
    size_t n = std::min(text.size(), title.size());
    // Only the kept bytes are trimmed. A line end beyond byte 32 is already cut off, and line ends
    // inside the text stay.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '\0'))
        --n;
    std::memcpy(title.data(), text.data(), n);
}

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts days from the Unix epoch. The year is taken to start in March so the leap day falls
    // last, which is why January and February count toward the previous year.
    y -= m <= 2;
    // The era is floored toward negative years so that yoe stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Gives the day of a March-based year; for example, m = 3 and d = 1 give (153 * 0 + 2) / 5 + 0
    // = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Computed once at static initialisation; oleDate and oleDateFromYmd subtract it so that this day
// reads as 0.
const int64_t kOleEpoch = daysFromCivil(1899, 12, 30);

struct ListInfoValues {
    ListTitle title{};
    double date = 0;
    uint16_t count = 0;
};

// Fills title, date and count for one list file. The result is Ok or ErrFileDamaged when the file
// could be read; any other code means values are unusable.
int describeList(const std::string& path, ListKind kind, int number, const std::string& stem,
                 ListInfoValues& values)
{
    ListContents contents;
    struct stat st {};
    std::string bytes;
    // This first read only supplies the stat: a missing or unreadable file stops here, and its
    // mtime becomes the date unless a recommended header overrides it.
    if (int rc = readFileBytes(path, bytes, st); rc != quor::Ok)
        return rc;
    values.date = oleDate(st.st_mtime);
    // The file is read again to parse it. ErrFileDamaged goes on, so a short file still gets a
    // date and title, with no codes because parseListFile leaves contents empty.
    int rc = readListFile(path, kind, contents);
    if (rc != quor::Ok && rc != quor::ErrFileDamaged)
        return rc;
    // The count is clamped to the 16-bit field rather than wrapping.
    values.count = uint16_t(std::min<size_t>(contents.codes.size(), UINT16_MAX));
    switch (kind) {
    case ListKind::Selection: {
        std::string sidecar;
        struct stat sst {};
        // The last four characters, ".COD", are replaced by ".TTL" in the same folder.
        const std::string ttl = path.substr(0, path.size() - 4) + ".TTL";
        if (readFileBytes(ttl, sidecar, sst) == quor::Ok)
            trimmedTitle(sidecar, values.title);
        else
            values.title = defaultTitle(kind, number);
        break;
    }
    case ListKind::Holdings:
    case ListKind::Registration:
        values.title = contents.header;
        // The header carries no terminator, so everything after its first zero byte is cleared.
        if (auto zero = std::find(values.title.begin(), values.title.end(), '\0');
            zero != values.title.end())
            std::fill(zero, values.title.end(), '\0');
        break;
    case ListKind::Recommended:
        trimmedTitle(stem, values.title);
        // Only a header that parses and passes oleDateFromYmd's range check replaces the mtime
        // date, and that date is taken at midnight.
        if (const int32_t ymd = listHeaderDate(contents.header); ymd && oleDateFromYmd(ymd) != 0)
            values.date = oleDateFromYmd(ymd);
        break;
    }
    return rc;
}

} // namespace

std::string listFilePath(const std::string& root, ListKind kind, int number)
{
    switch (kind) {
    case ListKind::Selection: return root + "/RESULT/K31/PCSEL" + pad3(number) + ".COD";
    case ListKind::Holdings: return root + "/REGISTRY/K38/MEICODE." + pad3(number);
    case ListKind::Registration: return root + "/REGISTRY/K39/CREGIST." + pad3(number);
    // Recommended names carry no number, so there is no path and the result is empty.
    case ListKind::Recommended: break;
    }
    return {};
}

int readListFile(const std::string& path, ListKind kind, ListContents& contents)
{
    // contents is reset before reading, so every failure leaves it empty.
    contents = {};
    std::string bytes;
    struct stat st {};
    if (int rc = readFileBytes(path, bytes, st); rc != quor::Ok)
        return rc;
    return parseListFile(bytes, kind, contents);
}

int parseListFile(const std::string& bytes, ListKind kind, ListContents& contents)
{
    contents = {};
    size_t pos = 0;
    if (kind != ListKind::Selection) {
        // A file shorter than the header is damaged, while an empty PCSEL file is simply an empty
        // list.
        if (bytes.size() < kListHeaderSize)
            return quor::ErrFileDamaged;
        std::memcpy(contents.header.data(), bytes.data(), kListHeaderSize);
        pos = kListHeaderSize;
    }
    // Steps through whole records only, ignoring a trailing 1 to 3 bytes. For example, 32 + 10
    // bytes give two records.
    for (; pos + 4 <= bytes.size(); pos += 4) {
        const int code = recordCode(bytes.data() + pos);
        if (code == 9999) {
            // In PCSEL files "9999" is skipped and reading goes on; for the other kinds it ends
            // the list.
            if (kind == ListKind::Selection)
                continue;
            break;
        }
        // Records that are no code are passed over without ending the list.
        if (code >= 0)
            contents.codes.push_back(uint16_t(code));
    }
    return quor::Ok;
}

int32_t listHeaderDate(const ListTitle& header)
{
    size_t b = 0, e = header.size();
    // Bytes at or below space, zero included, count as blanks at both ends; what remains must be
    // exactly eight digits.
    while (b < e && (unsigned char)header[b] <= ' ')
        ++b;
    while (e > b && (unsigned char)header[e - 1] <= ' ')
        --e;
    if (e - b != 8 || !isDigits(header.data() + b, 8))
        return 0;
    return int32_t(std::atoi(std::string(header.data() + b, 8).c_str()));
}

double oleDate(std::time_t time)
{
    struct tm local {};
    // When localtime_r fails the result is 0, which callers store as the date.
    if (!localtime_r(&time, &local))
        return 0;
    const int64_t days = daysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1),
                                       unsigned(local.tm_mday)) - kOleEpoch;
    // Seconds are clamped at 59 so a leap second cannot push the fraction to a whole day; noon
    // reads as 0.5.
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    return double(days) + seconds / 86400.0;
}

double oleDateFromYmd(int32_t ymd)
{
    // ymd / 10000 is the year, ymd / 100 % 100 the month and ymd % 100 the day; years before 1900,
    // months outside 1..12 and days outside 1..31 give 0.
    const int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31)
        return 0;
    return double(daysFromCivil(y, unsigned(m), unsigned(d)) - kOleEpoch);
}

ListTitle cp932Title(const char* utf8)
{
    ListTitle title{};
    QStringEncoder encoder("windows-31j");
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes;
    // Add whole characters while they fit, so no lead byte is left alone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded as one character, and a lone high surrogate at the end is
        // encoded by itself.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray next = encoder.encode(text.mid(i, len));
        // Stops at the first character that would pass 32 bytes, so a two-byte CP932 character is
        // never split and the rest of title stays zero.
        if (bytes.size() + next.size() > qsizetype(title.size()))
            break;
        bytes += next;
        i += len - 1;
    }
    std::memcpy(title.data(), bytes.constData(), size_t(bytes.size()));
    return title;
}

ListTitle defaultTitle(ListKind kind, int number)
{
    // The kind's word followed by the number in decimal (number 7 appends "7"), encoded and cut to
    // 32 bytes by cp932Title.
    const char* word = kind == ListKind::Selection ? "銘柄選択"
                       : kind == ListKind::Holdings ? "持株"
                                                    : "個別登録";
    return cp932Title((std::string(word) + std::to_string(number)).c_str());
}

int listFileInfo(const std::string& root, const char* path, quor::ListFileInfo& info)
{
    // info is zeroed first, so every rejection returns an empty record.
    std::memset(&info, 0, sizeof info);
    if (!path || root.empty() || path[0] != '/')
        return quor::ErrBadArgument;
    std::error_code ec;
    // weakly_canonical resolves symbolic links and ".." in the part of the path that exists, so
    // root and target are compared in resolved form.
    const fs::path rootCanonical = fs::weakly_canonical(fs::path(root), ec);
    if (ec)
        return quor::ErrBadArgument;
    const fs::path target = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return quor::ErrBadArgument;
    const fs::path relative = target.lexically_relative(rootCanonical);
    // A target outside root gives a relative path starting with "..", and root itself gives ".";
    // neither passes the checks here and below.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return quor::ErrBadArgument;

    std::vector<std::string> parts;
    for (const auto& part : relative)
        parts.push_back(part.string());
    // There must be exactly a folder, a subfolder and a file name; "RESULT/K31/PCSEL007.COD"
    // splits into three parts.
    if (parts.size() != 3)
        return quor::ErrBadArgument;
    const std::string& name = parts[2];
    ListKind kind;
    int number = 0;
    if (parts[0] == "RESULT" && parts[1] == "K31")
        kind = ListKind::Selection;
    else if (parts[0] == "REGISTRY" && parts[1] == "K38")
        kind = ListKind::Holdings;
    else if (parts[0] == "REGISTRY" && parts[1] == "K39")
        kind = ListKind::Registration;
    else if (parts[0] == "RESULT" && parts[1] == "K37")
        kind = ListKind::Recommended;
    else
        return quor::ErrBadArgument;
    if (kind == ListKind::Recommended) {
        if (!isRecommendedName(name))
            return quor::ErrBadArgument;
    } else if ((number = numberFromName(kind, name)) < 1) {
        return quor::ErrBadArgument;
    }

    ListInfoValues values;
    // Recommended lists keep number 0 and take their title from the file name less ".COD".
    const std::string stem = kind == ListKind::Recommended ? name.substr(0, name.size() - 4) : "";
    const int rc = describeList(target.string(), kind, number, stem, values);
    // A well-formed name with no file behind it is no error: Status 0xFFFF marks it absent and the
    // other fields stay zero.
    if (rc == quor::ErrFileNotFound) {
        info.Status = 0xFFFF;
        return quor::Ok;
    }
    if (rc != quor::Ok)
        return rc;
    info.Status = 0;
    std::memcpy(info.Title, values.title.data(), sizeof info.Title);
    info.Date = values.date;
    info.Count = values.count;
    return quor::Ok;
}

int listDirectory(const std::string& root, ListKind kind, quor::ListDirectory& directory)
{
    std::memset(&directory, 0, sizeof directory);
    if (root.empty() || kind == ListKind::Recommended)
        return quor::ErrBadArgument;
    // The folder is taken from the path of list number 1, so the layout is defined in listFilePath
    // alone.
    const fs::path folder = fs::path(listFilePath(root, kind, 1)).parent_path();
    std::error_code ec;
    // A folder that cannot be checked is treated like a missing one.
    if (!fs::is_directory(folder, ec))
        return quor::Ok; // no lists yet
    std::vector<std::pair<int, std::string>> found;
    // The error_code forms keep the loop from throwing; an error ends it and gives ErrIo with
    // Total still 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // numberFromName yields only 0..999, so names of other kinds and "000" are left out.
        if (const int number = numberFromName(kind, name); number >= 1 && number <= 999)
            found.emplace_back(number, it->path().string());
    }
    if (ec)
        return quor::ErrIo;
    // Pairs sort by number first, giving ascending order.
    std::sort(found.begin(), found.end());
    for (const auto& [number, path] : found) {
        // At most kDirectoryEntries lists are listed; higher numbers are dropped.
        if (directory.Total >= quor::kDirectoryEntries)
            break;
        ListInfoValues values;
        // A list that vanished meanwhile is left out; a damaged one is shown
        // with what could be read (its date and no codes).
        const int rc = describeList(path, kind, number, {}, values);
        if (rc == quor::ErrFileNotFound)
            continue;
        // Total advances only for lists that are kept, so the entries have no gaps.
        const uint16_t k = directory.Total++;
        directory.Numbers[k] = uint16_t(number);
        std::memcpy(directory.Titles[k], values.title.data(), 32);
        directory.Dates[k] = values.date;
        // Any failure other than not found still gets an entry, with count 0.
        directory.Counts[k] = rc == quor::Ok ? values.count : 0;
    }
    return quor::Ok;
}

} // namespace quorstd
