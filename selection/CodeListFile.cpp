/*
 * Reads the sibling tools' code files into a mask or an ordered vector. Each reader builds its
 * result in a local and hands it to the caller only after the whole file has read cleanly. The
 * path readers open through market::openRegularFile and pass the device to the device readers,
 * which share readRecord and parseCodeRecord. parseHeaderDate reads a list header's date.
 */
#include "selection/CodeListFile.h"

#include <QFile>

#include "market/RegularFile.h"

namespace selection {

namespace {

// Reads exactly one record; false with `partial` set when the file ends inside it.
bool readRecord(QIODevice& file, char* record, bool& partial)
{
    // A short read sets `partial`, so the loop ends and the caller reports Damaged rather than
    // taking a cut record; a read of 0 bytes is a clean end.
    const qint64 got = file.read(record, kRecordSize);
    partial = got > 0 && got < kRecordSize;
    if (got < 0)
        partial = true; // a read error counts as damage, never as a short list
    return got == kRecordSize;
}

// Opens a list file without blocking; a FIFO, folder or device is damaged.
std::optional<ListFileStatus> openListFile(QFile& file, const QString& path)
{
    switch (market::openRegularFile(file, path)) {
    case market::RegularFileOpen::Opened:
        return std::nullopt;
    case market::RegularFileOpen::Missing:
        return ListFileStatus::Missing;
    case market::RegularFileOpen::NotRegular:
        break;
    }
    return ListFileStatus::Damaged;
}

} // namespace

ListFileStatus readSelectionResultFile(const QString& path,
                                       std::array<uint8_t, quor::kCodeSpace>& mask)
{
    QFile file;
    if (const auto failed = openListFile(file, path))
        return *failed;
    return readSelectionResult(file, mask);
}

ListFileStatus readSelectionResult(QIODevice& file, std::array<uint8_t, quor::kCodeSpace>& mask)
{
    // Codes are gathered in `found` first, so a bad record late in the file leaves `mask`
    // untouched.
    std::array<uint8_t, quor::kCodeSpace> found{};
    char record[kRecordSize];
    bool partial = false;
    while (readRecord(file, record, partial)) {
        const auto code = parseCodeRecord(record);
        if (!code)
            return ListFileStatus::Damaged;
        if (*code != kEndMarker)
            found[*code] = 1;
    }
    if (partial)
        return ListFileStatus::Damaged;
    // Only set flags are copied: codes already in `mask` stay, so reading several files adds their
    // codes together.
    for (int c = 0; c < quor::kCodeSpace; ++c)
        if (found[c])
            mask[c] = 1;
    return ListFileStatus::Read;
}

ListFileStatus readRegisteredListFile(const QString& path, std::vector<uint16_t>& codes,
                                      std::size_t maxCodes)
{
    // Cleared before the open, so a missing or irregular file also leaves `codes` empty.
    codes.clear();
    QFile file;
    if (const auto failed = openListFile(file, path))
        return *failed;
    return readRegisteredList(file, codes, maxCodes);
}

ListFileStatus readRegisteredList(QIODevice& file, std::vector<uint16_t>& codes, std::size_t maxCodes)
{
    codes.clear();
    char header[kListHeaderSize];
    if (file.read(header, kListHeaderSize) != kListHeaderSize)
        return ListFileStatus::Damaged;
    std::vector<uint16_t> read;
    char record[kRecordSize];
    bool partial = false;
    while (readRecord(file, record, partial)) {
        const auto code = parseCodeRecord(record);
        if (!code)
            return ListFileStatus::Damaged;
        if (*code == kEndMarker)
            break;
        // The check comes before the push, so exactly maxCodes codes still read; a further code
        // before the end marker makes the file TooLarge.
        if (read.size() == maxCodes)
            return ListFileStatus::TooLarge;
        read.push_back(*code);
    }
    if (partial)
        return ListFileStatus::Damaged;
    codes = std::move(read);
    return ListFileStatus::Read;
}

std::optional<int32_t> parseHeaderDate(const char* header)
{
    int first = 0;
    int last = kListHeaderSize;
    // Bytes up to ' ' count as blanks, so NUL padding and control characters trim like spaces.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (first < last && blank(header[first]))
        ++first;
    while (last > first && blank(header[last - 1]))
        --last;
    // At most nine digits keep the value within int32_t (999999999 at most); a header of blanks
    // only has no date.
    if (first == last || last - first > 9)
        return std::nullopt;
    int32_t value = 0;
    for (int i = first; i < last; ++i) {
        if (header[i] < '0' || header[i] > '9')
            return std::nullopt;
        value = value * 10 + (header[i] - '0');
    }
    return value;
}

} // namespace selection
