// Each query procedure of the store against a small generated market, and the
// failure codes: before open, missing and damaged database, unknown code,
// null pointer.
#include <QtTest>

#include <QFile>
#include <QStringDecoder>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <sqlite3.h>

#include "DemoStore.h"
#include "StoreFixture.h"
#include "quor/quorerrors.h"
#include "quor/quorstd.h"

using namespace quor;

namespace {

// Each enumerator picks one store procedure in runQuery; the data-driven tests carry it as an int
// column and cast it back with Query(query).
enum Query { QIndex, QDay, QWeek, QMonth, QUser, QName, QDates, QAttributes, QLimits };

// Calls the chosen procedure with valid buffers, or with exactly one pointer argument set to
// nullptr when nullPointer is true, so the return code shows the check of that argument.
// GetDayKabuDataEx and GetMonthKabuDataEx get the null in place of the bars, GetWeekKabuDataEx in
// place of the count. Codes 1301, 1, 1281 and DataNo 1 are fixed inputs, and only the return code
// is read.
int runQuery(Query which, bool nullPointer = false)
{
    // One buffer of kDayBars bars serves the day, week and month calls alike.
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    auto series = std::make_unique<UserSeriesRecord>();
    auto dates = std::make_unique<DateTableRecord>();
    auto attributes = std::make_unique<AttributeRecord>();
    PriceLimitTable limits{};
    IndexRecord index{};
    char name[20];
    uint16_t count = 0;
    switch (which) {
    case QIndex: return GetIndexData(1301, nullPointer ? nullptr : &index);
    case QDay: return GetDayKabuDataEx(1, nullPointer ? nullptr : bars.get(), &count);
    case QWeek: return GetWeekKabuDataEx(1, bars.get(), nullPointer ? nullptr : &count);
    case QMonth: return GetMonthKabuDataEx(1, nullPointer ? nullptr : bars.get(), &count);
    case QUser: return GetUserInputDataEx(1281, 1, nullPointer ? nullptr : series.get());
    case QName: return GetMeigaraName(1, nullPointer ? nullptr : name);
    case QDates: return GetKabuDateEx(nullPointer ? nullptr : dates.get());
    case QAttributes: return GetZokuseiDataEx(nullPointer ? nullptr : attributes.get());
    case QLimits: return GetRegulateCodeEx(nullPointer ? nullptr : &limits);
    }
    // Reached only for an int that names no enumerator.
    return -1;
}

// Shared body of beforeOpen_data and nullPointer_data: one row for each of the nine procedures,
// named after it, so a failure names the procedure.
void addQueryRows()
{
    QTest::addColumn<int>("query");
    QTest::newRow("GetIndexData") << int(QIndex);
    QTest::newRow("GetDayKabuDataEx") << int(QDay);
    QTest::newRow("GetWeekKabuDataEx") << int(QWeek);
    QTest::newRow("GetMonthKabuDataEx") << int(QMonth);
    QTest::newRow("GetUserInputDataEx") << int(QUser);
    QTest::newRow("GetMeigaraName") << int(QName);
    QTest::newRow("GetKabuDateEx") << int(QDates);
    QTest::newRow("GetZokuseiDataEx") << int(QAttributes);
    QTest::newRow("GetRegulateCodeEx") << int(QLimits);
}

// Replaces the file's whole content; true only if the open succeeded and every byte was written.
// An empty array leaves a zero-length file.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Each test works on the generated store: cleanup closes the store's files and writes the saved
// bytes back, so a test that damages, replaces or removes the database still leaves the next test
// a good one.
class TestQuorStdQueries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void beforeOpen_data() { addQueryRows(); }
    void beforeOpen();
    void nullPointer_data() { addQueryRows(); }
    void nullPointer();
    void missingDatabase();
    void damagedDatabase_data();
    void damagedDatabase();
    void partOpenedOnly();

    void dateTable();
    void barsAlignWithDates();
    void namesAndAttributes();
    void unknownCodes_data();
    void unknownCodes();
    void userSeries();
    void userSeriesArguments_data();
    void userSeriesArguments();
    void priceLimits();
    void closeEndsQueries();
    void renewOpensOnlyANewStore_data();
    void renewOpensOnlyANewStore();

private:
    // The generated database's bytes, read once; cleanup restores them, and damagedDatabase and
    // renewOpensOnlyANewStore build altered copies from them.
    QByteArray goodDatabase_;
};

void TestQuorStdQueries::initTestCase()
{
    QVERIFY(qEnvironmentVariableIsSet("VELKORA_TEST_TMP")); // never a user's own folder
    QVERIFY(storefixture::generateSmallMarket());
    QFile db(storefixture::databasePath());
    QVERIFY(db.open(QIODevice::ReadOnly));
    goodDatabase_ = db.readAll();
}

// Runs after every test function and every data row: it closes whatever the test opened, then
// restores the bytes, so each test starts closed on a good store.
void TestQuorStdQueries::cleanup()
{
    demo::closeStoreFiles();
    QVERIFY(writeBytes(storefixture::databasePath(), goodDatabase_));
}

// Nothing opens the store here, and cleanup closed it after the previous row, so every procedure
// must answer ErrNotOpen.
void TestQuorStdQueries::beforeOpen()
{
    QFETCH(int, query);
    QCOMPARE(runQuery(Query(query)), int(ErrNotOpen));
}

// The store is open first, so ErrNotOpen cannot hide the argument check: the one null pointer must
// give ErrBadArgument.
void TestQuorStdQueries::nullPointer()
{
    QFETCH(int, query);
    QCOMPARE(demo::openStoreFiles(), 0);
    QCOMPARE(runQuery(Query(query), true), int(ErrBadArgument));
}

// Both open calls must report the missing file as ErrNoDatabase; the failed open leaves the index
// closed, so the query answers ErrNotOpen and writes nothing into the zeroed record.
void TestQuorStdQueries::missingDatabase()
{
    QVERIFY(QFile::remove(storefixture::databasePath()));
    QCOMPARE(OpenIndexFile(), int32_t(ErrNoDatabase));
    QCOMPARE(OpenDayDataFile(), int32_t(ErrNoDatabase));
    IndexRecord index{};
    QCOMPARE(GetIndexData(1301, &index), int32_t(ErrNotOpen));
    QCOMPARE(index.DataNo, int16_t(0));
}

void TestQuorStdQueries::damagedDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("no schema version") << "version";
    QTest::newRow("table missing") << "table";
}

// Each kind spoils the file in its own way, and OpenIndexFile must then answer ErrDatabaseDamaged,
// not ErrNoDatabase, and leave the index closed.
void TestQuorStdQueries::damagedDatabase()
{
    QFETCH(QString, kind);
    const QString path = storefixture::databasePath();
    if (kind == "garbage") {
        // Fixed, repeatable junk: byte i is (i*131+7) & 0xFF, e.g. 7, 138, 13 for i = 0, 1, 2.
        QByteArray junk(8192, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 131 + 7) & 0xFF);
        QVERIFY(writeBytes(path, junk));
    } else if (kind == "truncated") {
        // Keeps only the first 100 bytes, the size of an SQLite file header, and drops every page
        // after it.
        QVERIFY(writeBytes(path, goodDatabase_.left(100)));
    } else if (kind == "empty") {
        QVERIFY(writeBytes(path, {}));
    } else {
        // The last two kinds edit a valid file through SQLite itself (user_version set to 0, or
        // table price_bands dropped), so the file stays a readable database and only the store's
        // own checks can refuse it.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        const char* sql = kind == "version" ? "PRAGMA user_version = 0" : "DROP TABLE price_bands";
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // The result is checked only after sqlite3_close, so the handle is closed even when the
        // statement failed and QCOMPARE returns early.
        QCOMPARE(rc, SQLITE_OK);
    }
    QCOMPARE(OpenIndexFile(), int32_t(ErrDatabaseDamaged));
    IndexRecord index{};
    QCOMPARE(GetIndexData(1301, &index), int32_t(ErrNotOpen));
}

// Only the index is opened: the index lookup works, but the day bars answer ErrNotOpen and reset
// count (set to 7 to show the write); after OpenDayDataFile the same DataNo returns bars.
void TestQuorStdQueries::partOpenedOnly()
{
    QCOMPARE(OpenIndexFile(), 0);
    IndexRecord index{};
    QCOMPARE(GetIndexData(1, &index), 0);
    QVERIFY(index.DataNo >= 1);
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    uint16_t count = 7;
    QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.get(), &count), int32_t(ErrNotOpen));
    QCOMPARE(count, uint16_t(0));
    QCOMPARE(OpenDayDataFile(), 0);
    QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.get(), &count), 0);
    QVERIFY(count > 0);
}

void TestQuorStdQueries::dateTable()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    DateTableRecord dates;
    // Filling with 0x55 first means a slot the procedure leaves unwritten shows as non-zero
    // instead of passing as an empty zero.
    std::memset(&dates, 0x55, sizeof dates);
    QCOMPARE(GetKabuDateEx(&dates), 0);
    // 300 trading days: 300 day dates, their weeks and months, zeros after.
    auto blockLength = [&](int start, int size) {
        // Gives the number of leading non-zero dates in the block, -1 if a non-zero follows the
        // first zero, -2 if the filled dates are not strictly decreasing; e.g. 30,20,10,0 gives 3,
        // 30,0,10 gives -1, 20,20,0 gives -2.
        int n = 0;
        while (n < size && dates.Dates[start + n] != 0)
            ++n;
        for (int i = n; i < size; ++i)
            if (dates.Dates[start + i] != 0)
                return -1;
        for (int i = 1; i < n; ++i)
            if (dates.Dates[start + i] >= dates.Dates[start + i - 1])
                return -2; // not newest first
        return n;
    };
    QCOMPARE(blockLength(0, 1000), 300);
    const int weeks = blockLength(kWeekDatesStart, 300);
    const int months = blockLength(kMonthDatesStart, 300);
    // The ranges leave room for a partial week or month at either end of the 300 trading days.
    QVERIFY2(weeks >= 60 && weeks <= 63, qPrintable(QString::number(weeks)));
    QVERIFY2(months >= 14 && months <= 16, qPrintable(QString::number(months)));
    for (int i = 1600; i < kDateTableSize; ++i)
        QCOMPARE(dates.Dates[i], 0);
    // Every week and month date is a trading day, and the latest of each is the latest day.
    std::set<int32_t> days;
    for (int i = 0; i < 300; ++i)
        days.insert(dates.Dates[i]);
    for (int i = 0; i < weeks; ++i)
        QVERIFY(days.count(dates.Dates[kWeekDatesStart + i]));
    for (int i = 0; i < months; ++i)
        QVERIFY(days.count(dates.Dates[kMonthDatesStart + i]));
    QCOMPARE(dates.Dates[kWeekDatesStart], dates.Dates[0]);
    QCOMPARE(dates.Dates[kMonthDatesStart], dates.Dates[0]);
}

// Every code in kCodeSpace is either unknown (ErrUnknownCode, DataNo 0) or known with its own
// DataNo of at least 1; for each known code the day, week and month series must be consistent with
// the date table.
void TestQuorStdQueries::barsAlignWithDates()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    DateTableRecord dates{};
    QCOMPARE(GetKabuDateEx(&dates), 0);
    // Only counts the leading non-zero dates; dateTable checks the blocks' order and trailing
    // zeros.
    auto filled = [&](int start, int size) {
        int n = 0;
        while (n < size && dates.Dates[start + n] != 0)
            ++n;
        return n;
    };
    const int dayDates = filled(0, 1000), weekDates = filled(kWeekDatesStart, 300),
              monthDates = filled(kMonthDatesStart, 300);
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    int issues = 0, fullHistory = 0, young = 0;
    std::set<int16_t> dataNumbers;
    for (int code = 0; code < kCodeSpace; ++code) {
        IndexRecord index{};
        const int rc = GetIndexData(uint16_t(code), &index);
        if (rc == ErrUnknownCode) {
            QCOMPARE(index.DataNo, int16_t(0));
            continue;
        }
        QCOMPARE(rc, 0);
        QVERIFY(index.DataNo >= 1);
        QVERIFY2(dataNumbers.insert(index.DataNo).second, "two issues share a data number");
        ++issues;
        // Each period's procedure, the buffer capacity to check for zeros, and the count of that
        // period's dates, which the bar count may not exceed.
        struct { GetBarsProc proc; int capacity; int dates; } periods[] = {
            {GetDayKabuDataEx, kDayBars, dayDates},
            {GetWeekKabuDataEx, kWeekBars, weekDates},
            {GetMonthKabuDataEx, kMonthBars, monthDates}};
        for (const auto& p : periods) {
            // A 0x77 fill before each call, so the zero check below proves the procedure cleared
            // every slot from count up to the period's capacity.
            std::memset(static_cast<void*>(bars.get()), 0x77, sizeof(BarRecord) * kDayBars);
            uint16_t count = 0;
            QCOMPARE(p.proc(index.DataNo, bars.get(), &count), 0);
            QVERIFY(count >= 1 && count <= p.dates);
            for (int i = 0; i < count; ++i) {
                const BarRecord& b = bars[i];
                QVERIFY2(b.Low <= b.Open && b.Open <= b.High && b.Low <= b.Close && b.Close <= b.High
                             && b.Low >= 1,
                         qPrintable(QString("code %1 bar %2").arg(code).arg(i)));
            }
            const BarRecord zero{};
            for (int i = count; i < p.capacity; ++i)
                QVERIFY(std::memcmp(&bars[i], &zero, sizeof zero) == 0);
            // Counted from day bars only: count equal to the number of day dates means a bar on
            // every trading day, fewer than 61 marks an issue with a short history.
            if (p.proc == GetDayKabuDataEx) {
                fullHistory += count == dayDates;
                young += count < 61;
            }
        }
    }
    // The known-issue count must match the generated market exactly, and the two counts after it
    // require both full and short histories to be present.
    QCOMPARE(issues, 200 + 25 + 20);
    QVERIFY(fullHistory > 150);
    QVERIFY(young > 0); // recently listed issues have few bars
}

void TestQuorStdQueries::namesAndAttributes()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    AttributeRecord attributes{};
    QCOMPARE(GetZokuseiDataEx(&attributes), 0);
    int marked = 0, negative = 0;
    for (int code = 0; code < kCodeSpace; ++code) {
        IndexRecord index{};
        if (GetIndexData(uint16_t(code), &index) != 0)
            continue;
        char name[20];
        // Filling with 'A' and bounding strnlen at 20 keep the read inside the buffer even if the
        // name fills all 20 bytes with no terminator.
        std::memset(name, 0x41, sizeof name);
        QCOMPARE(GetMeigaraName(uint16_t(code), name), 0);
        QVERIFY(name[0] != 0);
        const QByteArray bytes(name, int(strnlen(name, 20)));
        // windows-31j is the Windows Shift_JIS code page; a decode error or a replacement
        // character means the name bytes are not valid in it.
        QStringDecoder decoder("windows-31j");
        const QString text = decoder.decode(bytes);
        QVERIFY2(!decoder.hasError() && !text.contains(QChar::ReplacementCharacter),
                 qPrintable(QString::number(code)));
        // The code space splits three ways: below 1281 the attribute is 0 or 11 to 20; 1281 to
        // 1300, the codes userSeries reads, must be 0; above 1300 it must be non-zero.
        const int a = attributes.Attributes[code];
        if (code < 1281)
            QVERIFY2(a == 0 || (a >= 11 && a <= 20), qPrintable(QString::number(code)));
        else if (code <= 1300)
            QCOMPARE(a, 0);
        else
            QVERIFY(a != 0);
        // marked counts codes above 1300 with an attribute past 10 either way, negative counts any
        // negative one; the checks require at least one of each.
        marked += std::abs(a) > 10 && code > 1300;
        negative += a < 0;
    }
    QVERIFY(marked > 0);
    QVERIFY(negative > 0);
}

// Codes with no issue and DataNo values with no series, including the extremes 65535 (uint16) and
// -1 and 32767 (int16).
void TestQuorStdQueries::unknownCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("dataNo");
    QTest::newRow("empty slot 10000") << 10000 << 0;
    QTest::newRow("65535, DataNo -1") << 65535 << -1;
    QTest::newRow("9999, DataNo 32767") << 9999 << 32767;
    QTest::newRow("code 10001, DataNo 9000") << 10001 << 9000;
}

void TestQuorStdQueries::unknownCodes()
{
    QFETCH(int, code);
    QFETCH(int, dataNo);
    QCOMPARE(demo::openStoreFiles(), 0);
    // Record and name are filled with 0x33 and 'A', and count is set to 9, so the checks prove
    // each procedure clears its output on ErrUnknownCode.
    IndexRecord index;
    std::memset(&index, 0x33, sizeof index);
    QCOMPARE(GetIndexData(uint16_t(code), &index), int32_t(ErrUnknownCode));
    QCOMPARE(index.DataNo, int16_t(0));
    char name[20];
    std::memset(name, 0x41, sizeof name);
    QCOMPARE(GetMeigaraName(uint16_t(code), name), int32_t(ErrUnknownCode));
    QCOMPARE(QByteArray(name, 20), QByteArray(20, '\0'));
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    uint16_t count = 9;
    QCOMPARE(GetDayKabuDataEx(int16_t(dataNo), bars.get(), &count), int32_t(ErrUnknownCode));
    QCOMPARE(count, uint16_t(0));
}

// For codes 1281 to 1300, period 1, 2 and 3 maps through procs[period - 1] to day, week and month;
// the user series must match that procedure's bars for the code's DataNo in count and byte for
// byte.
void TestQuorStdQueries::userSeries()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    auto series = std::make_unique<UserSeriesRecord>();
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    GetBarsProc procs[] = {GetDayKabuDataEx, GetWeekKabuDataEx, GetMonthKabuDataEx};
    for (uint16_t code = 1281; code <= 1300; ++code) {
        IndexRecord index{};
        QCOMPARE(GetIndexData(code, &index), 0);
        for (int period = 1; period <= 3; ++period) {
            QCOMPARE(GetUserInputDataEx(code, period, series.get()), 0);
            uint16_t count = 0;
            QCOMPARE(procs[period - 1](index.DataNo, bars.get(), &count), 0);
            QCOMPARE(series->Count, count);
            QVERIFY(count > 0);
            QVERIFY(std::memcmp(series->Bars, bars.get(), sizeof(BarRecord) * count) == 0);
        }
    }
}

// Codes just outside 1281..1300, and periods just outside 1..3.
void TestQuorStdQueries::userSeriesArguments_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("period");
    QTest::newRow("code 1280") << 1280 << 1;
    QTest::newRow("code 1301") << 1301 << 1;
    QTest::newRow("period 0") << 1281 << 0;
    QTest::newRow("period 4") << 1300 << 4;
}

void TestQuorStdQueries::userSeriesArguments()
{
    QFETCH(int, code);
    QFETCH(int, period);
    QCOMPARE(demo::openStoreFiles(), 0);
    auto series = std::make_unique<UserSeriesRecord>();
    // A 0x5A fill, so Count 0 shows the procedure clears the record even when it refuses the
    // arguments.
    std::memset(static_cast<void*>(series.get()), 0x5A, sizeof *series);
    QCOMPARE(GetUserInputDataEx(uint16_t(code), period, series.get()), int32_t(ErrBadArgument));
    QCOMPARE(series->Count, uint16_t(0));
}

// Both band tables hold 1 to 30 strictly increasing bounds, with the first band of table 1 fixed
// at bound 100 and width 30 by the generated market; each of the 1 to 10 special codes must be a
// known issue with a positive width.
void TestQuorStdQueries::priceLimits()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    PriceLimitTable table{};
    QCOMPARE(GetRegulateCodeEx(&table), 0);
    QVERIFY(table.BandCount1 > 0 && table.BandCount1 <= 30);
    QVERIFY(table.BandCount2 > 0 && table.BandCount2 <= 30);
    for (int i = 1; i < table.BandCount1; ++i)
        QVERIFY(table.BandBound1[i] > table.BandBound1[i - 1]);
    for (int i = 1; i < table.BandCount2; ++i)
        QVERIFY(table.BandBound2[i] > table.BandBound2[i - 1]);
    QCOMPARE(table.BandBound1[0], 100);
    QCOMPARE(table.BandWidth1[0], 30);
    QVERIFY(table.SpecialCount >= 1 && table.SpecialCount <= 10);
    for (int i = 0; i < table.SpecialCount; ++i) {
        IndexRecord index{};
        QCOMPARE(GetIndexData(table.SpecialCode[i], &index), 0);
        QVERIFY(table.SpecialWidth[i] > 0);
    }
}

// CloseIndexFile ends index queries only, while names keep answering until closeStoreFiles closes
// everything; opening afterwards works again.
void TestQuorStdQueries::closeEndsQueries()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    IndexRecord index{};
    QCOMPARE(GetIndexData(1, &index), 0);
    QCOMPARE(CloseIndexFile(), 0);
    QCOMPARE(GetIndexData(1, &index), int32_t(ErrNotOpen));
    char name[20];
    QCOMPARE(GetMeigaraName(1, name), 0); // other parts stay open
    demo::closeStoreFiles();
    QCOMPARE(GetMeigaraName(1, name), int32_t(ErrNotOpen));
    QCOMPARE(demo::openStoreFiles(), 0); // and open again
    QCOMPARE(GetIndexData(1, &index), 0);
}

// Columns: RenewMarketStore's return, the flag it writes, and the result of a day-bar read
// afterwards. Only a new file renamed over the path sets the flag; rewriting the same file in
// place does not, a damaged replacement returns ErrDatabaseDamaged, and a removed file renews
// nothing but fails the later read with ErrNoDatabase.
void TestQuorStdQueries::renewOpensOnlyANewStore_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("renewed");
    QTest::addColumn<int>("barsAfter"); // an unheld day-bar read after the renew
    QTest::newRow("unchanged") << "none" << 0 << 0 << 0;
    QTest::newRow("written in place") << "in place" << 0 << 0 << 0;
    QTest::newRow("a new store renamed over it") << "store" << 0 << 1 << 0;
    QTest::newRow("a damaged copy renamed over it") << "damaged" << int(ErrDatabaseDamaged) << 0
                                                    << int(ErrDatabaseDamaged);
    QTest::newRow("removed") << "removed" << 0 << 0 << int(ErrNoDatabase);
}

void TestQuorStdQueries::renewOpensOnlyANewStore()
{
    QFETCH(QString, change);
    QFETCH(int, result);
    QFETCH(int, renewed);
    QFETCH(int, barsAfter);
    QCOMPARE(demo::openStoreFiles(), 0);
    IndexRecord index{};
    // Stops at the first code whose DataNo is at least 1, so the later read uses a known issue.
    for (uint16_t code = 0; code < kCodeSpace && index.DataNo < 1; ++code)
        GetIndexData(code, &index);
    QVERIFY(index.DataNo >= 1);
    const QString path = storefixture::databasePath();
    const QString beside = path + QStringLiteral(".new");
    if (change == "in place") {
        QVERIFY(writeBytes(path, goodDatabase_));
    } else if (change == "store" || change == "damaged") {
        QByteArray bytes = goodDatabase_;
        if (change == "damaged")
            for (qsizetype i = 100; i < bytes.size(); i += 7)
                bytes[i] = char(bytes[i] ^ 0x5a);
        QVERIFY(writeBytes(beside, bytes));
        // The copy is written beside the database first and then renamed over it in one step.
        QCOMPARE(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
    } else if (change == "removed") {
        QVERIFY(QFile::remove(path));
    }
    // Set to 9 so a result of 0 or 1 shows the flag was written.
    uint8_t opened = 9;
    QCOMPARE(RenewMarketStore(&opened), result);
    QCOMPARE(int(opened), renewed);
    std::vector<BarRecord> bars(kDayBars);
    uint16_t count = 0;
    QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.data(), &count), barsAfter);
    // A successful read must return bars, and a failed one a zero count.
    QCOMPARE(count > 0, barsAfter == 0);
    QCOMPARE(RenewMarketStore(nullptr), int32_t(ErrBadArgument));
}

QTEST_GUILESS_MAIN(TestQuorStdQueries)
#include "tst_QuorStdQueries.moc"
