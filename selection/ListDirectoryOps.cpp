/*
 * Maintains a list directory record whose entries live in parallel arrays of numbers, titles,
 * dates and counts. UpdateDirectoryEntry refreshes, appends or removes one list's entry, then
 * re-sorts by number with a recursive quicksort. directoryRows turns the entries into grid texts,
 * formatting dates from day counts that start at 1899-12-30. usedEntries caps the stored Total at
 * the array size, and each routine reads only that many entries. A removed entry is renumbered
 * kRemovedList and re-sorted before Total drops by one, so the dropped entry is the one that sorts
 * last.
 */
#include "selection/ListDirectoryOps.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "suite/Cp932.h"

namespace selection {

SiblingDirectories& siblingDirectories()
{
    // Built on first use and shared by all callers for the rest of the program.
    static const std::unique_ptr<SiblingDirectories> directories = std::make_unique<SiblingDirectories>();
    return *directories;
}

int usedEntries(const quor::ListDirectory& directory)
{
    // Total comes from the stored record and may exceed the arrays; clamping keeps every loop
    // inside them.
    return std::min<int>(directory.Total, quor::kDirectoryEntries);
}

namespace {

void swapEntries(quor::ListDirectory& d, int a, int b)
{
    const uint16_t number = d.Numbers[a];
    d.Numbers[a] = d.Numbers[b];
    d.Numbers[b] = number;
    // Titles are fixed 32-byte fields, swapped as raw bytes because they need not end in NUL.
    char title[32];
    std::memcpy(title, d.Titles[a], sizeof title);
    std::memcpy(d.Titles[a], d.Titles[b], sizeof title);
    std::memcpy(d.Titles[b], title, sizeof title);
    // The record is packed: its dates may sit off their natural alignment.
    double date;
    std::memcpy(&date, &d.Dates[a], sizeof date);
    std::memcpy(&d.Dates[a], &d.Dates[b], sizeof date);
    std::memcpy(&d.Dates[b], &date, sizeof date);
    const uint16_t count = d.Counts[a];
    d.Counts[a] = d.Counts[b];
    d.Counts[b] = count;
}

void setEntry(quor::ListDirectory& d, int index, uint16_t number, const quor::ListFileInfo& info)
{
    d.Numbers[index] = number;
    std::memcpy(d.Titles[index], info.Title, sizeof info.Title);
    d.Dates[index] = info.Date;
    d.Counts[index] = info.Count;
}

} // namespace

void SortListDirectory(int first, int last, quor::ListDirectory& directory)
{
    // Bounds are clamped to entry numbers 1..kDirectoryEntries; a range of one entry or none
    // returns at once.
    first = std::max(first, 1);
    last = std::min(last, quor::kDirectoryEntries);
    if (first >= last)
        return;
    // Entries are numbered from 1; entry k lives at index k - 1.
    const uint16_t pivot = directory.Numbers[first - 1];
    int i = first;
    int j = last;
    do {
        while (directory.Numbers[i - 1] < pivot)
            ++i;
        while (directory.Numbers[j - 1] > pivot)
            --j;
        if (i <= j) {
            swapEntries(directory, i - 1, j - 1);
            ++i;
            --j;
        }
    } while (i <= j);
    // With the first entry as pivot, an already sorted directory recurses once per entry.
    if (first < j)
        SortListDirectory(first, j, directory);
    if (i < last)
        SortListDirectory(i, last, directory);
}

DirectoryChange UpdateDirectoryEntry(quor::ListDirectory& directory, const quor::ListFileInfo& info,
                                     uint16_t number, TitleOnUpdate titles)
{
    // Total is written back clamped before the search, so the record holds the capped count even
    // when nothing else changes.
    int total = usedEntries(directory);
    directory.Total = static_cast<uint16_t>(total);
    int found = -1;
    for (int k = 0; k < total; ++k)
        if (directory.Numbers[k] == number) {
            found = k;
            break;
        }

    DirectoryChange change;
    // Any status other than kListGone means the list exists, so its entry is refreshed or
    // appended.
    if (info.Status != kListGone) {
        if (found >= 0) {
            directory.Dates[found] = info.Date;
            directory.Counts[found] = info.Count;
            // Unless titles is Take, an existing entry keeps its title; a new entry takes the
            // file's title through setEntry.
            if (titles == TitleOnUpdate::Take)
                std::memcpy(directory.Titles[found], info.Title, sizeof info.Title);
            change = DirectoryChange::Updated;
        } else {
            // A full directory refuses a new list and is left unsorted.
            if (total >= quor::kDirectoryEntries)
                return DirectoryChange::Refused;
            setEntry(directory, total, number, info);
            directory.Total = static_cast<uint16_t>(++total);
            change = DirectoryChange::Added;
        }
    } else {
        if (found < 0)
            return DirectoryChange::Unchanged;
        directory.Numbers[found] = kRemovedList;
        change = DirectoryChange::Removed;
    }
    if (total > 1)
        SortListDirectory(1, total, directory);
    // After the sort, a removal shrinks Total by one, dropping whichever entry sorted last.
    if (change == DirectoryChange::Removed && total > 0)
        directory.Total = static_cast<uint16_t>(total - 1);
    return change;
}

std::vector<DirectoryRow> directoryRows(const quor::ListDirectory& directory, int titleBytes)
{
    std::vector<DirectoryRow> rows;
    const int total = usedEntries(directory);
    rows.reserve(total);
    for (int k = 0; k < total; ++k) {
        DirectoryRow row;
        // The number is right-aligned in three places (7 becomes "  7"); the count is
        // right-aligned in five.
        row.number = QByteArray::number(directory.Numbers[k]).rightJustified(3, ' ');
        const char* title = directory.Titles[k];
        // strnlen stops at the field size, since a full title has no NUL.
        const auto length = static_cast<int>(strnlen(title, sizeof directory.Titles[k]));
        // cp932Prefix cuts to titleBytes without leaving half of a two-byte character.
        row.title = suite::cp932Prefix(QByteArray(title, length), titleBytes);
        row.date = oleDateText(directory.Dates[k]);
        row.count = QByteArray::number(directory.Counts[k]).rightJustified(5, ' ');
        rows.push_back(std::move(row));
    }
    return rows;
}

int directoryGridRowCount(const quor::ListDirectory& directory)
{
    const int total = usedEntries(directory);
    // The grid always has the header row plus at least one data row: 0 or 1 entry gives 2 rows, 3
    // entries give 4.
    return total > 1 ? total + 1 : 2;
}

QByteArray oleDateText(double value)
{
    // Years 100..9999: -657434 is 0100-01-01, 2958465 is 9999-12-31.
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
        return {};
    const double day = std::trunc(value);
    // Before 1899-12-30 the fraction still counts forward from that day's midnight.
    auto ms = static_cast<long long>(std::llround(std::fabs(value - day) * 86400000.0));
    auto calendarDay = static_cast<qint64>(day);
    // Rounding can reach a full day (0.9999999999 gives 86400000 ms), which carries into the next
    // date at 00:00:00.
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        ++calendarDay;
    }
    // Day 0 is 1899-12-30, so 1.5 gives 1899/12/31 12:00:00 and -1.25 gives 1899/12/29 06:00:00.
    const QDate date = QDate(1899, 12, 30).addDays(calendarDay);
    // The year is checked again because the carry can push 9999-12-31 into year 10000.
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return {};
    const long long seconds = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02lld:%02lld:%02lld", date.year(), date.month(),
                  date.day(), seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return QByteArray(text);
}

} // namespace selection
