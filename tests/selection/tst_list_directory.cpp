/*
 * Tests the list-directory operations: sorting, adding, updating and removing entries, capacity
 * limits, row text for the grid, grid row counts and OLE date text. A directory is a fixed-size
 * struct of parallel arrays (Numbers, Titles, Dates, Counts) with a Total. Each test builds one
 * with directoryOf or by filling the arrays directly, runs one operation, and checks the arrays or
 * the rows built from them. Several tests snapshot the raw bytes to prove an operation that
 * reports no change wrote nothing.
 */
#include <QRandomGenerator>
#include <QtTest>
#include <cstring>
#include <memory>

#include "selection/ListDirectoryOps.h"

using namespace selection;

namespace {

// Derives each entry's title, date and count from its number, so a test can tell whether an
// entry's fields stayed together after a move.
std::unique_ptr<quor::ListDirectory> directoryOf(std::initializer_list<int> numbers)
{
    auto d = std::make_unique<quor::ListDirectory>();
    // Zeroes the whole struct, padding and unused slots included, so the byte snapshots below
    // compare equal only if nothing was written.
    std::memset(d.get(), 0, sizeof *d);
    int k = 0;
    for (int n : numbers) {
        d->Numbers[k] = static_cast<uint16_t>(n);
        std::snprintf(d->Titles[k], 32, "T%d", n);
        d->Dates[k] = 45000 + n;
        d->Counts[k] = static_cast<uint16_t>(n * 10);
        ++k;
    }
    d->Total = static_cast<uint16_t>(k);
    return d;
}

quor::ListFileInfo info(uint16_t status, const char* title, double date, uint16_t count)
{
    quor::ListFileInfo i{};
    i.Status = status;
    std::strncpy(i.Title, title, sizeof i.Title);
    i.Date = date;
    i.Count = count;
    return i;
}

QList<int> numbers(const quor::ListDirectory& d)
{
    QList<int> list;
    // Bounded by usedEntries rather than Total, so an oversized Total cannot read past the arrays.
    for (int k = 0; k < usedEntries(d); ++k)
        list << d.Numbers[k];
    return list;
}

} // namespace

class TestListDirectory : public QObject {
    Q_OBJECT
private slots:
    void sortKeepsEntriesWhole()
    {
        auto d = directoryOf({5, 1, 3, 3, 2});
        // Positions 1 and 5 cover all five entries, so the range is one-based and inclusive.
        SortListDirectory(1, 5, *d);
        QCOMPARE(numbers(*d), (QList<int>{1, 2, 3, 3, 5}));
        // Each moved entry still matches its own number, so all four arrays moved together, the
        // duplicate 3 included.
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(QByteArray(d->Titles[k]), "T" + QByteArray::number(d->Numbers[k]));
            QCOMPARE(double(d->Dates[k]), 45000.0 + d->Numbers[k]);
            QCOMPARE(int(d->Counts[k]), d->Numbers[k] * 10);
        }
    }

    void sortRandom()
    {
        auto d = std::make_unique<quor::ListDirectory>();
        std::memset(d.get(), 0, sizeof *d);
        // A fixed seed gives the same 50 rounds on every run.
        QRandomGenerator random(7);
        for (int round = 0; round < 50; ++round) {
            const int total = 1 + int(random.bounded(1000));
            std::vector<uint16_t> expected;
            for (int k = 0; k < total; ++k) {
                // Odd rounds draw from only 20 values to force many duplicates; even rounds draw
                // from 1000.
                d->Numbers[k] = static_cast<uint16_t>(random.bounded(round % 2 ? 20 : 1000));
                // Counts mirrors Numbers, so a count left behind by the sort shows up as a
                // mismatch.
                d->Counts[k] = d->Numbers[k];
                expected.push_back(d->Numbers[k]);
            }
            std::sort(expected.begin(), expected.end());
            SortListDirectory(1, total, *d);
            for (int k = 0; k < total; ++k) {
                QCOMPARE(int(d->Numbers[k]), int(expected[k]));
                QCOMPARE(int(d->Counts[k]), int(d->Numbers[k]));
            }
        }
    }

    void addAndSort()
    {
        auto d = directoryOf({1, 3, 9});
        // Number 7 is inserted at its sorted place, index 2, and 9 moves up one slot.
        QCOMPARE(UpdateDirectoryEntry(*d, info(0, "NEW", 45100.5, 12), 7, TitleOnUpdate::Keep),
                 DirectoryChange::Added);
        QCOMPARE(numbers(*d), (QList<int>{1, 3, 7, 9}));
        QCOMPARE(QByteArray(d->Titles[2]), QByteArray("NEW"));
        QCOMPARE(int(d->Counts[2]), 12);
    }

    void update_data()
    {
        QTest::addColumn<int>("titles");
        QTest::addColumn<QByteArray>("title");
        // Keep leaves the old title and Take overwrites it; the date and count are written in both
        // cases.
        QTest::newRow("issue selection keeps the title") << int(TitleOnUpdate::Keep) << QByteArray("T3");
        QTest::newRow("holdings take the title") << int(TitleOnUpdate::Take) << QByteArray("NEW");
    }
    void update()
    {
        QFETCH(int, titles);
        QFETCH(QByteArray, title);
        auto d = directoryOf({1, 3, 5});
        QCOMPARE(UpdateDirectoryEntry(*d, info(0, "NEW", 46000.25, 77), 3, TitleOnUpdate(titles)),
                 DirectoryChange::Updated);
        QCOMPARE(numbers(*d), (QList<int>{1, 3, 5}));
        QCOMPARE(QByteArray(d->Titles[1]), title);
        QCOMPARE(double(d->Dates[1]), 46000.25);
        QCOMPARE(int(d->Counts[1]), 77);
    }

    void remove_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("change");
        QTest::addColumn<QList<int>>("after");
        // A kListGone status removes the matching entry; an unknown number or an empty directory
        // gives Unchanged.
        QTest::newRow("list 3 of 1 3 5") << QList<int>{1, 3, 5} << 3 << int(DirectoryChange::Removed)
                                         << QList<int>{1, 5};
        QTest::newRow("unknown list") << QList<int>{1, 3, 5} << 4 << int(DirectoryChange::Unchanged)
                                      << QList<int>{1, 3, 5};
        QTest::newRow("the only list") << QList<int>{3} << 3 << int(DirectoryChange::Removed) << QList<int>{};
        QTest::newRow("empty directory") << QList<int>{} << 3 << int(DirectoryChange::Unchanged)
                                         << QList<int>{};
    }
    void remove()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, number);
        QFETCH(int, change);
        QFETCH(QList<int>, after);
        auto d = directoryOf({});
        for (int n : before)
            d->Numbers[d->Total++] = static_cast<uint16_t>(n);
        // Snapshot taken before the call, so an Unchanged result can be checked to have left every
        // byte, Total included, as it was.
        const QByteArray copy(reinterpret_cast<const char*>(d.get()), sizeof *d);
        QCOMPARE(int(UpdateDirectoryEntry(*d, info(kListGone, "", 0, 0), static_cast<uint16_t>(number),
                                          TitleOnUpdate::Keep)),
                 change);
        QCOMPARE(numbers(*d), after);
        if (change == int(DirectoryChange::Unchanged))
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(d.get()), sizeof *d), copy);
    }

    void thousandFirstEntryRefused()
    {
        auto d = std::make_unique<quor::ListDirectory>();
        std::memset(d.get(), 0, sizeof *d);
        // Fills every slot with numbers 1 to kDirectoryEntries, so number 1000 sits at index 999.
        for (int k = 0; k < quor::kDirectoryEntries; ++k)
            d->Numbers[k] = static_cast<uint16_t>(k + 1);
        d->Total = quor::kDirectoryEntries;
        const QByteArray copy(reinterpret_cast<const char*>(d.get()), sizeof *d);
        // A new number in a full directory is refused and the bytes stay identical.
        QCOMPARE(UpdateDirectoryEntry(*d, info(0, "X", 1, 1), 2000, TitleOnUpdate::Keep),
                 DirectoryChange::Refused);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(d.get()), sizeof *d), copy);
        // An update of a present list still works in a full directory.
        QCOMPARE(UpdateDirectoryEntry(*d, info(0, "X", 1, 5), 1000, TitleOnUpdate::Keep),
                 DirectoryChange::Updated);
        QCOMPARE(int(d->Counts[999]), 5);
    }

    void totalAboveCapacityIsClamped()
    {
        auto d = directoryOf({1});
        // A Total beyond capacity is capped at kDirectoryEntries both for counting entries and for
        // building rows.
        d->Total = 60000;
        QCOMPARE(usedEntries(*d), quor::kDirectoryEntries);
        QCOMPARE(directoryRows(*d, 32).size(), std::size_t(quor::kDirectoryEntries));
    }

    void rows()
    {
        auto d = directoryOf({7, 123});
        // Copies 32 of the 33 characters, so the title fills every byte with no terminator; the
        // row still stops at the 32-byte width.
        std::memcpy(d->Titles[0], "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", 32); // no zero byte
        d->Dates[0] = 45292.5;     // 2024-01-01 12:00
        d->Counts[0] = 42;
        const auto rows = directoryRows(*d, 32);
        QCOMPARE(rows.size(), std::size_t(2));
        // The number is right-aligned in three characters and the count in five.
        QCOMPARE(rows[0].number, QByteArray("  7"));
        QCOMPARE(rows[0].title, QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
        QCOMPARE(rows[0].date, QByteArray("2024/01/01 12:00:00"));
        QCOMPARE(rows[0].count, QByteArray("   42"));
        QCOMPARE(rows[1].number, QByteArray("123"));
        QCOMPARE(directoryRows(*d, 30)[0].title, QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    }

    void titleCutNeverSplitsACharacter()
    {
        auto d = directoryOf({1});
        // Width 30 would end inside the two-byte character, so the whole character is dropped and
        // 29 bytes remain; width 32 keeps it.
        QByteArray title = QByteArray(29, 'A') + "\x8a\x94"; // 株 across bytes 30 and 31
        std::memcpy(d->Titles[0], title.constData(), title.size());
        d->Titles[0][31] = 0;
        QCOMPARE(directoryRows(*d, 30)[0].title, QByteArray(29, 'A'));
        QCOMPARE(directoryRows(*d, 32)[0].title, title);
    }

    void rowCount_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("rows");
        // The grid has one row more than the entries and at least two, for example 0 gives 2, 2
        // gives 3 and 1000 gives 1001.
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("1") << 1 << 2;
        QTest::newRow("2") << 2 << 3;
        QTest::newRow("1000") << 1000 << 1001;
    }
    void rowCount()
    {
        QFETCH(int, total);
        QFETCH(int, rows);
        auto d = directoryOf({});
        d->Total = static_cast<uint16_t>(total);
        QCOMPARE(directoryGridRowCount(*d), rows);
    }

    void oleDate_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("epoch") << 0.0 << QByteArray("1899/12/30 00:00:00");
        // An OLE date counts whole days from day zero, with the fraction as time of day; 1.0 /
        // 86400 adds one second.
        QTest::newRow("2024 with time") << 45292.75 + 1.0 / 86400 << QByteArray("2024/01/01 18:00:01");
        // The integer part gives the day (-1) and the fraction 0.25 still counts forward from
        // midnight, giving 06:00.
        QTest::newRow("before the epoch") << -1.25 << QByteArray("1899/12/29 06:00:00");
        // Rounding to the nearest second carries into the next day.
        QTest::newRow("rounds into the next day") << 45292.9999999999 << QByteArray("2024/01/02 00:00:00");
        // NaN and a value far beyond any date give an empty QByteArray.
        QTest::newRow("not a number") << std::nan("") << QByteArray();
        QTest::newRow("far future") << 1e12 << QByteArray();
    }
    void oleDate()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(oleDateText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestListDirectory)
#include "tst_list_directory.moc"
