// Readers of the sibling tools' code files. A record is a code's four
// characters ("7203", "130A", as in market/CodeRecord.h); "9999" is the end
// marker; ordered lists keep the order of the file. A file is taken whole or
// not at all: a damaged file gives no code, so a caller never goes on with half
// a list.
#pragma once

#include <QIODevice>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "market/CodeRecord.h"
#include "quor/records.h"

namespace selection {

enum class ListFileStatus {
    Read,      // the whole file was read
    Missing,   // cannot be opened
    Damaged,   // ends inside a header or a record, holds a record that is no code,
               // or is no regular file (a FIFO, a folder, a device)
    TooLarge,  // more codes than the reader may keep
    Stale,     // a recommended list of another data date
};

constexpr int kRecordSize = market::kCodeRecordSize;
constexpr int kListHeaderSize = 32;
constexpr uint16_t kEndMarker = market::kEndOfListCode;

// A code's four characters -> the number it is held as; anything else -> empty.
// A list file with such a record is Damaged.
using market::parseCodeRecord;

// Issue-selection result (PCSEL): no header, records to the end of the file,
// "9999" records skipped but not ending the reading. On Read, every code of the
// file is set in `mask` (which is touched on no other outcome).
ListFileStatus readSelectionResultFile(const QString& path,
                                       std::array<uint8_t, quor::kCodeSpace>& mask);
// The same over an open device (Read or Damaged).
ListFileStatus readSelectionResult(QIODevice& file, std::array<uint8_t, quor::kCodeSpace>& mask);

// Holdings (MEICODE) and individual-registration (CREGIST) lists: a 32-byte
// header, then records up to the end marker or the end of the file. On Read,
// `codes` holds the codes in file order (at most maxCodes; more is TooLarge);
// on any other outcome it is empty.
ListFileStatus readRegisteredListFile(const QString& path, std::vector<uint16_t>& codes,
                                      std::size_t maxCodes);
// The same over an open device (Read, Damaged or TooLarge).
ListFileStatus readRegisteredList(QIODevice& file, std::vector<uint16_t>& codes, std::size_t maxCodes);

// The data date of a recommended list's 32-byte header: the text less spaces and
// control characters at both ends, read as a decimal number.
std::optional<int32_t> parseHeaderDate(const char* header /*32 bytes*/);

} // namespace selection
