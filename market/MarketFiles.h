// The membership files of the suite's data folder: flat runs of 4-character
// issue codes, ended by "9999", and the thirteen readings that turn the eleven
// files into the nine membership tables.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "market/CodeRecord.h"
#include "market/StartupTables.h"

namespace market {

constexpr int kMarketFileBlock = 8000; // one block read per file: at most 2000 records
constexpr int kMarketRecordSize = kCodeRecordSize;

// The code of one 4-byte record: 9999 for the end record, the held number of
// any other code ("7203", "130A"), empty for anything that is no code (a sign,
// a blank, a lower-case or unused letter, two letters). Such a record is
// skipped: it touches no table entry.
inline std::optional<int> parseMarketRecord(const char* record) { return parseCodeRecord(record); }

// Applies the records of one file's contents (at most the first 8000 bytes are
// looked at) to a table: tags 1..10 and 255 set entries, 11 and 12 clear them;
// any other tag changes nothing.
void applyMarketRecords(const QByteArray& contents, int fileTag, CodeTable& table);

// Reads dataRoot + "/Data/" + fileName with one block read and applies it. A
// file that cannot be opened, or is no regular file (a FIFO would block the
// start), is skipped without a message.
void ReadMarketFile(const QString& dataRoot, const char* fileName, int fileTag, CodeTable& table);

// Clears the nine tables, then reads the eleven files in the thirteen steps;
// the two clearing steps come after every setting step.
void LoadMarketTables(const QString& dataRoot, MarketTables& tables);

} // namespace market
