// The directories of the sibling tools' lists (issue selection, holdings,
// individual registration): keeping one entry current on a notice, sorting by
// list number, and the texts of the directory's grid rows.
#pragma once

#include <QByteArray>
#include <vector>

#include "quor/records.h"

namespace selection {

constexpr uint16_t kRemovedList = 65535;
constexpr uint16_t kListGone = 0xFFFF; // ListFileInfo::Status of a removed list

// The three directories of the run (they outlive every dialog; the frame hands
// the registration directory to the suite's registration dialog).
struct SiblingDirectories {
    quor::ListDirectory SelectionDirectory{};
    quor::ListDirectory HoldingsDirectory{};
    quor::ListDirectory RegistrationDirectory{};
};
SiblingDirectories& siblingDirectories();

// Total, never above the 1000 entries a directory holds.
int usedEntries(const quor::ListDirectory& directory);

// Sorts entries first..last (1-based) by number, whole entries swapped.
void SortListDirectory(int first, int last, quor::ListDirectory& directory);

enum class TitleOnUpdate { Keep, Take };
enum class DirectoryChange { Added, Updated, Removed, Unchanged, Refused };

// Adds, updates or removes the entry of list `number` from a notice's info.
// An addition beyond 1000 entries is Refused and leaves the directory as it was.
DirectoryChange UpdateDirectoryEntry(quor::ListDirectory& directory, const quor::ListFileInfo& info,
                                     uint16_t number, TitleOnUpdate titles);

struct DirectoryRow {
    QByteArray number; // at least three places, blank-padded
    QByteArray title;  // CP932, up to the first zero byte and at most titleBytes
    QByteArray date;   // "yyyy/mm/dd hh:nn:ss"
    QByteArray count;  // "%5d"
};
// One row per used entry; issue-selection titles show 30 bytes, the others 32.
std::vector<DirectoryRow> directoryRows(const quor::ListDirectory& directory, int titleBytes);

// Rows of the directory grid, header included: Total + 1, and 2 for 0 or 1 entries.
int directoryGridRowCount(const quor::ListDirectory& directory);

// An 8-byte date-time (days since 1899-12-30, time as the fraction) as
// "yyyy/mm/dd hh:nn:ss"; empty when it is not a date of the years 100..9999.
QByteArray oleDateText(double value);

} // namespace selection
