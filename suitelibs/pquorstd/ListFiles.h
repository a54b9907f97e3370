// The sibling tools' list files below DataRoot, as the store reports them.
//
//   RESULT/K31/PCSEL<nnn>.COD  issue-selection result: 4-byte code records from
//                              the first byte; "9999" records are skipped, the
//                              records behind them still count.
//   REGISTRY/K38/MEICODE.<nnn> holdings list      } a 32-byte header, then code
//   REGISTRY/K39/CREGIST.<nnn> registration list  } records up to "9999"
//   RESULT/K37/K7<KIND><t><n>.COD recommended list: 32-byte header holding the
//                              data date YYYYMMDD as text, then records to "9999"
//
// nnn is 001..999. What a list's title and date are:
//   - MEICODE, CREGIST: the title is the header (CP932, up to its first zero byte).
//   - PCSEL: the title is the sidecar PCSEL<nnn>.TTL (at most 32 bytes CP932,
//     a trailing line end dropped), or "銘柄選択<n>" when there is none.
//   - K7: the title is the file name less ".COD" (for example "K7SUID12").
//   - Date: the file's modification time as days since 1899-12-30 in local
//     time, the time of day as the fraction; for K7 files whose header reads
//     as a date, that date at midnight.
//   - Count: code records (a code's four characters, "7203" or "130A") before
//     the end marker; for PCSEL every code record other than "9999". A
//     trailing part shorter than a record and records that are no code this
//     program holds are not counted.
// A list file shorter than its header is damaged (ErrFileDamaged).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "quor/records.h"

namespace quorstd {

enum class ListKind { Selection, Holdings, Registration, Recommended };

constexpr size_t kListHeaderSize = 32;
constexpr size_t kListReadLimit = 1 << 20; // bytes of one list file that are read

using ListTitle = std::array<char, 32>;

struct ListContents {
    ListTitle header{};          // raw header bytes (zero for PCSEL)
    std::vector<uint16_t> codes; // code records in file order, as counted above (held numbers)
};

std::string listFilePath(const std::string& root, ListKind kind, int number);

// Ok, ErrFileNotFound, ErrFileDamaged or ErrIo.
int readListFile(const std::string& path, ListKind kind, ListContents& contents);
// The same reading over a file's bytes: Ok or ErrFileDamaged.
int parseListFile(const std::string& bytes, ListKind kind, ListContents& contents);

// Days since 1899-12-30, local time, the time of day as the fraction.
double oleDate(std::time_t time);
// A recommended list's header read as YYYYMMDD (blanks at both ends allowed); 0 otherwise.
int32_t listHeaderDate(const ListTitle& header);
// YYYYMMDD at midnight; 0 when it is no calendar date.
double oleDateFromYmd(int32_t ymd);

// CP932 bytes of a UTF-8 text, cut to the title field at a character boundary.
ListTitle cp932Title(const char* utf8);
ListTitle defaultTitle(ListKind kind, int number);

// GetQuorFileInfo for a path that must lie inside root (checked on the
// canonical forms, so ".." and symbolic links cannot leave the folder) and
// name one of the list files above; otherwise ErrBadArgument.
int listFileInfo(const std::string& root, const char* path, quor::ListFileInfo& info);

// Fills a directory with the lists of one kind (not Recommended), ascending by number.
int listDirectory(const std::string& root, ListKind kind, quor::ListDirectory& directory);

} // namespace quorstd
