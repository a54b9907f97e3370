#include "ZipEntries.h"

#include <algorithm>
#include <memory>

#include <locale.h>

#include <archive.h>
#include <archive_entry.h>

#include "CsvText.h"

namespace importer {

namespace {

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

std::string reason(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

const char* bombGuard = "a guard against decompression bombs";

// libarchive gives entry names in the thread's locale charset; under the C
// locale (no LANG, as under cron) a name flagged UTF-8 cannot be given at all.
// Headers are read with a UTF-8 character type, the rest of the locale as it is.
class Utf8Names {
public:
    Utf8Names()
    {
        if (const locale_t base = ::duplocale(::uselocale(locale_t(nullptr))))
            if (!(utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base)))
                ::freelocale(base);
    }
    ~Utf8Names()
    {
        if (utf8_)
            ::freelocale(utf8_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

    template <typename Step>
    auto with(Step step)
    {
        struct Restore {
            locale_t before;
            ~Restore()
            {
                if (before)
                    ::uselocale(before);
            }
        } restore{utf8_ ? ::uselocale(utf8_) : locale_t(nullptr)};
        return step();
    }

private:
    locale_t utf8_ = nullptr;
};

// The entry's path as UTF-8: names without the zip's UTF-8 flag are taken as
// the Windows tools that write them do (CP932), as the readers take texts.
std::string entryPath(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    const char* raw = archive_entry_pathname(entry);
    return raw ? toUtf8(raw) : std::string("?");
}

const char* kindOf(archive_entry* entry)
{
    if (archive_entry_hardlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
        return "a link";
    switch (archive_entry_filetype(entry)) {
    case AE_IFIFO: return "a FIFO";
    case AE_IFSOCK: return "a socket";
    case AE_IFCHR:
    case AE_IFBLK: return "a device";
    default: return "not a file";
    }
}

} // namespace

bool isZip(std::string_view bytes)
{
    return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

std::string readZipEntries(std::string_view zip, const ZipLimits& limits,
                           const std::function<bool(const std::string& path, std::string_view bytes)>& onEntry,
                           const std::function<bool(const LeftOut& entry)>& onLeftOut)
{
    Utf8Names names;
    ArchivePtr a(archive_read_new());
    if (!a)
        return "cannot read: out of memory";
    // Only the zip reader: no other format or filter is offered bytes from outside.
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), zip.data(), zip.size()) != ARCHIVE_OK)
        return "cannot read: " + reason(a.get());
    uint64_t total = 0;
    std::string bytes;
    for (;;) {
        archive_entry* entry = nullptr;
        const int header = names.with([&] { return archive_read_next_header(a.get(), &entry); });
        if (header == ARCHIVE_EOF)
            break;
        if (header < ARCHIVE_WARN)
            return "cannot read: " + reason(a.get());
        const std::string path = names.with([&] { return entryPath(entry); });
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) {
            if (!onLeftOut({path, std::string("not a regular file (") + kindOf(entry) + ")", false}))
                return {};
            continue;
        }
        const std::string tooLarge = "unpacks to more than " + byteSizeText(limits.entryBytes) + ": not read, " + bombGuard;
        // The header's size is only a claim: a larger one is refused at once,
        // and unpacking stops as soon as the entry passes it, so a header that
        // lies costs no more than what it declares. Without one, the bound holds.
        const bool sizeKnown = archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0;
        const uint64_t declared = sizeKnown ? uint64_t(archive_entry_size(entry)) : 0;
        if (sizeKnown && declared > limits.entryBytes) {
            if (!onLeftOut({path, tooLarge, true}))
                return {};
            continue;
        }
        const uint64_t bound = sizeKnown ? declared : limits.entryBytes;
        bytes.clear();
        la_ssize_t n = 0;
        bool over = false;
        for (;;) {
            // One byte past the bound is asked for, to tell an entry that ends
            // there from one that goes on.
            const size_t room = size_t(std::min<uint64_t>(bound + 1 - bytes.size(), 1 << 20));
            const size_t at = bytes.size();
            bytes.resize(at + room);
            n = archive_read_data(a.get(), bytes.data() + at, room);
            bytes.resize(at + size_t(std::max<la_ssize_t>(n, 0)));
            if (n <= 0)
                break;
            total += uint64_t(n);
            if (bytes.size() > bound || total > limits.totalBytes) {
                over = true;
                break;
            }
        }
        if (total > limits.totalBytes)
            return "unpacks to more than " + byteSizeText(limits.totalBytes) + " in all: not read from " + path + " on, "
                   + bombGuard;
        if (n == ARCHIVE_FATAL)
            return "cannot read: " + reason(a.get()) + " (in " + path + ")";
        bool go = true;
        if (over)
            go = onLeftOut({path,
                            sizeKnown ? "unpacks to more than the " + byteSizeText(declared)
                                            + " its header declares: not read, " + bombGuard
                                      : tooLarge,
                            true});
        else if (n < 0) // this entry cannot be unpacked (a bad checksum, an unknown method, encryption)
            go = onLeftOut({path, "cannot read: " + reason(a.get()), true});
        else
            go = onEntry(path, bytes);
        if (!go)
            return {};
    }
    return {};
}

} // namespace importer
