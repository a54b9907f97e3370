// velkora-rows: its arguments, its CSV, and the program run on a small demo
// market: what --output names (written through, never replaced), and a
// damaged store (exit 1 and a message, never fewer rows).
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "DemoMarket.h"
#include "RowsCommand.h"
#include "rows/TDispKabu.h"
#include "quor/issuecode.h"
#include "suite/Cp932.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same; callers that check isEmpty, like initTestCase with goodStore_, fail in both cases.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only if the file opens, is truncated and takes every byte. A short write counts as
// failure, so a store put back by restoreDamaged is either whole or reported.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Uses the seed and sizes initTestCase gives data_. That is what lets the damage tests compare
// runs on these folders with allRows_.
bool makeMarket(const QString& folder)
{
    demo::DemoOptions options;
    options.seed = 11;
    options.issues = 40;
    options.days = 300;
    return demo::generateDemoMarket(folder.toStdString(), options);
}

// The number a code is held as ("130A" -> 14371).
int held(const char* text)
{
    // Keeps only the number and ignores the parse form, so callers pass texts that are codes.
    return quor::parseIssueCode(text).code;
}

// The code cells of velkora-rows' CSV lines, as they read.
QByteArrayList codeColumn(const QByteArray& csv)
{
    // Starts at 1 to skip the header and stops before the last element, which is the empty rest
    // after the final line end. Each line still ends in a carriage return, but that only touches
    // the last cell, never cell 4, the code.
    QByteArrayList codes;
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size() - 1; ++i)
        codes << lines[i].split(',')[4];
    return codes;
}

// A market of six issues, codes with letters among four-digit ones, behind
// the store's procedures: issue n (1..6) has 40 bars of each period, the
// newest closing at 100 * n, and is named by its code.
const QByteArrayList kLetterMarket{"2000", "1A00", "1310", "130C", "130A", "1309"};

// An issue's data number is its 1-based place in kLetterMarket, and 0 means the code is not in
// this market. For example, held("130C") is at place 4, so it gets 4.
int letterDataNo(int code)
{
    for (int i = 0; i < kLetterMarket.size(); ++i)
        if (held(kLetterMarket[i].constData()) == code)
            return i + 1;
    return 0;
}

suite::MarketDataProcedures letterMarketProcedures()
{
    // The braces value-initialize the struct, so procedures not set here stay empty.
    suite::MarketDataProcedures p{};
    p.GetIndexData = [](uint16_t code, quor::IndexRecord* record) -> int32_t {
        *record = quor::IndexRecord{int16_t(letterDataNo(code)), '0', 0, 3, 255, {0, 0}};
        // Returns 0 for a code of the market and 101 when letterDataNo gave 0. A code outside the
        // six gets an error, not a record.
        return record->DataNo >= 1 ? 0 : 101;
    };
    // Every call fills 40 bars, and bar k closes at 100 * dataNo + k, so issue 3 gives closes
    // 300..339. lettersInCodeOrder reads bar 0's value as the latest close.
    p.GetDayKabuDataEx = [](int16_t dataNo, quor::BarRecord* bars, uint16_t* count) -> int32_t {
        *count = 40;
        for (uint16_t k = 0; k < *count; ++k) {
            // The largest value is 100 * 6 + 39 = 639, so uint16_t holds it.
            const uint16_t close = uint16_t(100 * dataNo + k);
            bars[k] = quor::BarRecord{close, close, close, close, 1000, 0};
        }
        return 0;
    };
    // Week and month share the day procedure, so every period sees the same bars.
    p.GetWeekKabuDataEx = p.GetDayKabuDataEx;
    p.GetMonthKabuDataEx = p.GetDayKabuDataEx;
    p.GetMeigaraName = [](uint16_t code, char* name) -> int32_t {
        const quor::CodeText text = quor::codeChars(code);
        // Copies exactly the code's characters, so the name cell reads as the code itself, which
        // lettersInCodeOrder checks in cell 6.
        std::memcpy(name, text.data(), text.size());
        return 0;
    };
    return p;
}

// The stored day bars of an issue, as they lie in the file.
QByteArray storedDayBars(const QString& store, int code)
{
    // Gives an empty array if the open, the prepare or the step fails, and damagedSeries then
    // stops at its size check.
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    QByteArray bytes;
    // The row id is the issue's data_no * 4 + 1. For example, data_no 7 selects id 29. The blob is
    // read as the bytes the file holds.
    if (sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT bars FROM bars WHERE id = (SELECT data_no FROM issues WHERE code = ?1) * 4 + 1",
                              -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(q, 1, code);
        if (sqlite3_step(q) == SQLITE_ROW)
            bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(q, 0)), sqlite3_column_bytes(q, 0));
    }
    // Both run even when the open or prepare failed. Finalizing a null statement does nothing, and
    // a handle from a failed open still has to be closed.
    sqlite3_finalize(q);
    sqlite3_close(db);
    return bytes;
}

// lstat does not follow links, so a symlink to the device is refused. The device number must also
// match, so a regular file left in the node's place fails.
bool isCharDevice(const QString& path, dev_t device)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}


// The fields of one CSV line as velkora-rows writes it (quotes doubled).
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// The data lines of a CSV, CRLF cut off.
QStringList dataLines(const QByteArray& csv)
{
    // Splitting on CRLF and dropping the header leaves an empty last element after the final line
    // end, which is removed. An empty csv gives an empty list.
    QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
    lines.removeFirst();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The column's value of a line as a plain reading sees it: a number (the
// rate in hundredths, rounded to nearest even), or the trimmed text.
struct PlainKey {
    bool has = false;
    double number = 0;
    QString text;
};

PlainKey plainKey(const QStringList& f, int cell)
{
    PlainKey k;
    // Cell 20 is no CSV cell, since lines have cells 0..19. It is the rate, worked out from close
    // and change: close minus change is the earlier close. For example, close 510 and change 10
    // give 10 * 10000 / 500 = 200. A row whose cell 17 is "3", or whose earlier close is not
    // positive, has no rate.
    if (cell == 20) {
        bool a = false, b = false;
        const double close = f[10].trimmed().toDouble(&a);
        const double change = f[11].trimmed().toDouble(&b);
        if (a && b && close - change > 0 && f[17] != QLatin1String("3")) {
            k.has = true;
            // nearbyint follows the current rounding mode. rankingMatchesPlainSort sets
            // round-to-nearest, so 12.5 gives 12.
            k.number = std::nearbyint(change * 10000.0 / (close - change));
        }
    } else if (cell == 4) {
        k.has = true;
        k.number = quor::codeOrderKey(held(f[4].toLatin1().constData()));
    } else if (cell == 5 || cell == 6 || cell == 13) {
        k.text = f[cell].trimmed();
        k.has = !k.text.isEmpty() && k.text != QLatin1String("-");
    } else {
        k.number = f[cell].trimmed().toDouble(&k.has);
    }
    return k;
}

} // namespace

using namespace rowstool;

// QtTest runs initTestCase first and then the slots in the order declared. Every slot after it
// reads data_, allRows_ and goodStore_ from it.
class TestRowsTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void csvQuoting();
    void requestSources();
    void wholeMarket();
    void codeErrors_data();
    void codeErrors();
    void lettersInCodeOrder_data();
    void lettersInCodeOrder();
    void exitStatus_data();
    void exitStatus();
    void outputThroughSymlink();
    void outputToDevice_data();
    void outputToDevice();
    void outputToFifo();
    void outputErrors_data();
    void outputErrors();
    void damagedSeries();
    void randomDamage();
    void rankingMatchesPlainSort_data();
    void rankingMatchesPlainSort();
    void rankingFilterAndTop_data();
    void rankingFilterAndTop();
    void rankingArguments_data();
    void rankingArguments();

private:
    // status stays -1 when the process crashed or outlasted the wait, so it never equals an
    // expected 0, 1 or 2.
    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList& arguments) const;
    // Runs that go side by side (each its own process).
    std::vector<Run> runTogether(const std::vector<QStringList>& runs) const;
    // A device node as /dev has it: made in the test's folder when this
    // process may (root), so that a run that replaced it harms nothing.
    QString deviceNode(const char* name, dev_t device) const;
    // The damaged store's folder put back to the undamaged store.
    bool restoreDamaged() const;
    QString damagedStore() const { return damaged_ + QStringLiteral("/market.db"); }

    // Every folder, node and file the tests make lives here and goes when the test object does.
    QTemporaryDir dir_;
    // The undamaged market, which most runs read and none alter.
    QString data_;
    // A second market made with the same options. Its store is overwritten by damagedSeries and
    // put back from goodStore_.
    QString damaged_;
    // The bytes of damaged_'s store before any damage. They are the source both for restoring and
    // for randomDamage's copies.
    QByteArray goodStore_;
    // The whole-market CSV of data_ with no options, the reference that the output, damage and
    // ranking tests compare with.
    QByteArray allRows_;
};

void TestRowsTool::initTestCase()
{
    QVERIFY(dir_.isValid());
    data_ = dir_.filePath(QStringLiteral("market"));
    demo::DemoOptions options;
    options.seed = 11;
    options.issues = 40;
    options.days = 300;
    std::string error;
    // The error string carries generateDemoMarket's message into the failure text.
    QVERIFY2(demo::generateDemoMarket(data_.toStdString(), options, nullptr, &error), error.c_str());
    damaged_ = dir_.filePath(QStringLiteral("damaged"));
    QVERIFY(makeMarket(damaged_));
    // Read before any test damages the store.
    goodStore_ = readFile(damagedStore());
    QVERIFY(!goodStore_.isEmpty());
    // allRows_ comes from a real run, so every later comparison also depends on this run
    // succeeding.
    const Run all = run({"--data", data_});
    QCOMPARE(all.status, 0);
    allRows_ = all.out;
}

QString TestRowsTool::deviceNode(const char* name, dev_t device) const
{
    const QString own = dir_.filePath(QString::fromLatin1(name));
    // Only root may mknod. An existing node from an earlier row is reused, and anyone else falls
    // back to the node under /dev, which isCharDevice then checks.
    if (::geteuid() == 0 && (QFile::exists(own) || ::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, device) == 0))
        return own;
    return QStringLiteral("/dev/") + QString::fromLatin1(name);
}

bool TestRowsTool::restoreDamaged() const
{
    return writeFile(damagedStore(), goodStore_);
}

TestRowsTool::Run TestRowsTool::run(const QStringList& arguments) const
{
    // One run is runTogether with a single argument list.
    return runTogether({arguments}).front();
}

std::vector<TestRowsTool::Run> TestRowsTool::runTogether(const std::vector<QStringList>& runs) const
{
    // All processes start before any is waited on, so the runs overlap. unique_ptr holds each
    // QProcess, which cannot be copied or moved, while the vector grows.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : runs) {
        processes.push_back(std::make_unique<QProcess>());
        // The tool is expected next to the test executable.
        processes.back()->start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-rows"), arguments);
    }
    std::vector<Run> results(runs.size());
    for (size_t i = 0; i < processes.size(); ++i) {
        QProcess& process = *processes[i];
        // A run killed after 20 seconds keeps status -1 and empty output, so its comparisons fail
        // instead of hanging the suite.
        if (!process.waitForFinished(20000)) { // bounds a hang only
            process.kill();
            process.waitForFinished();
            continue;
        }
        Run& r = results[i];
        // A crash maps to -1 so it cannot pass for an exit code.
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = process.readAllStandardError();
    }
    return results;
}

void TestRowsTool::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("markets");
    QTest::addColumn<int>("codes");
    // period is barPeriod as an int (1 when none is given, 2 week, 3 month), and markets and codes
    // count what was given, with 0 for none.
    QTest::newRow("nothing") << QStringList{} << true << 1 << 0 << 0;
    QTest::newRow("week") << QStringList{"--period", "week"} << true << 2 << 0 << 0;
    QTest::newRow("month and two markets")
        << QStringList{"--period", "month", "--market", "tosho1", "--market", "JASDAQ"} << true << 3 << 2 << 0;
    QTest::newRow("codes") << QStringList{"--codes", "7203,6758,5"} << true << 1 << 0 << 3;
    QTest::newRow("codes with letters") << QStringList{"--codes", "130A, 7203,1A00"} << true << 1 << 0 << 3;
    QTest::newRow("unknown period") << QStringList{"--period", "year"} << false << 0 << 0 << 0;
    QTest::newRow("unknown market") << QStringList{"--market", "moon"} << false << 0 << 0 << 0;
    QTest::newRow("code out of range") << QStringList{"--codes", "7203,10000"} << false << 0 << 0 << 0;
    QTest::newRow("code not a number") << QStringList{"--codes", "72O3"} << false << 0 << 0 << 0;
    QTest::newRow("no value") << QStringList{"--output"} << false << 0 << 0 << 0;
    QTest::newRow("unknown option") << QStringList{"--colour"} << false << 0 << 0 << 0;
    // --codes and --market together are refused, since a request takes one source of issues.
    QTest::newRow("two sources") << QStringList{"--codes", "7203", "--market", "osaka"} << false << 0 << 0 << 0;
}

void TestRowsTool::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QFETCH(int, period);
    QFETCH(int, markets);
    QFETCH(int, codes);
    QString error;
    const auto options = parseArguments(args, &error);
    QCOMPARE(options.has_value(), valid);
    // The error is empty exactly when parsing succeeded, so a refusal always says why.
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        return;
    QCOMPARE(int(options->barPeriod), period);
    QCOMPARE(int(options->markets.size()), markets);
    QCOMPARE(int(options->codes.size()), codes);
}

void TestRowsTool::csvQuoting()
{
    // setCells takes column, row and text. The code is cell 4, the name cell 6 and the close cell
    // 10, as the expected lines show.
    rows::RowStore grid(4);
    grid.setCells(4, 1, "7203");
    grid.setCells(6, 1, suite::cp932("トヨタ,\"自\""));
    grid.setCells(10, 1, "   510");
    // Row 2 has only a name, so it is left out and the output keeps two data rows.
    grid.setCells(6, 2, "NO CODE"); // a row without a code is no issue's row
    grid.setCells(4, 3, "0005");
    const QList<QByteArray> lines = rowsCsv(grid).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last CRLF
    QVERIFY(lines[0].startsWith("ColPeriodHighMonth,ColPeriodHigh,"));
    QVERIFY(lines[0].endsWith("CellLowYearTag\r"));
    // The name, given in CP932, comes out as UTF-8, quoted because of its comma, with its quotes
    // doubled. The padded close keeps its spaces.
    QCOMPARE(lines[1], QString::fromUtf8(",,,,7203,,\"トヨタ,\"\"自\"\"\",,,,   510,,,,,,,,,\r").toUtf8());
    QCOMPARE(lines[2], QByteArray(",,,,0005,,,,,,,,,,,,,,,\r"));
}

void TestRowsTool::requestSources()
{
    // With no source, the request takes every code hasData marks, here two, and no code list.
    market::StartupTables tables;
    tables.hasData[7203] = 1;
    tables.hasData[6758] = 1;
    tables.markets.Tosyo1Table[7203] = 1;
    QString error;
    auto all = buildRequest(*parseArguments({}, &error), tables, &error);
    QVERIFY(all);
    QCOMPARE(all->CodeCount, 2);
    QCOMPARE(int(all->UseCodeList), 0);
    // --codes keeps the given order, and kEmptyCode follows the last code.
    auto ordered = buildRequest(*parseArguments({"--codes", "6758,7203"}, &error), tables, &error);
    QCOMPARE(int(ordered->UseCodeList), 1);
    QCOMPARE(int(ordered->Codes[0]), 6758);
    QCOMPARE(int(ordered->Codes[1]), 7203);
    QCOMPARE(int(ordered->Codes[2]), int(quor::kEmptyCode));
    // Codes with letters are held as their numbers, and "0005" as 5.
    auto letters = buildRequest(*parseArguments({"--codes", "130A,0005,1A00"}, &error), tables, &error);
    QCOMPARE(int(letters->Codes[0]), held("130A"));
    QCOMPARE(int(letters->Codes[1]), 5);
    QCOMPARE(int(letters->Codes[2]), held("1A00"));
    QCOMPARE(letters->CodeCount, 3);
    // --list naming a missing file makes buildRequest fail with an error that names the file.
    auto missing = buildRequest(*parseArguments({"--list", dir_.filePath("CREGIST.001")}, &error), tables, &error);
    QVERIFY(!missing);
    QVERIFY(error.contains("CREGIST.001"));
}

void TestRowsTool::wholeMarket()
{
    const Run all = run({"--data", data_});
    QCOMPARE(all.status, 0);
    const QList<QByteArray> lines = all.out.split('\n');
    // Every issue, index and series with data, in code order, one line each.
    QVERIFY(lines.size() > 40 + 2);
    int previous = -1;
    for (int i = 1; i < lines.size() - 1; ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        // Splitting on raw commas works only while no cell is quoted, and this check also asserts
        // it.
        QCOMPARE(cells.size(), 20);
        const quor::ParsedCode code = quor::parseIssueCode(cells[4].constData());
        QCOMPARE(code.form, quor::CodeForm::Code);
        // A strictly rising order key proves code order and that no issue appears twice.
        QVERIFY(quor::codeOrderKey(code.code) > previous);
        previous = quor::codeOrderKey(code.code);
        QCOMPARE(cells[0].size(), 2);       // month of the period high
        QVERIFY(cells[15] == "0" || cells[15] == "1" || cells[15] == "2");
    }

    // --codes keeps its order even when it runs backward. Four parts means the header, two rows
    // and the empty rest.
    const Run two = run({"--data", data_, "--codes", "0002,0001", "--period", "month"});
    QCOMPARE(two.status, 0);
    const QList<QByteArray> twoLines = two.out.split('\n');
    QCOMPARE(twoLines.size(), 4);
    QCOMPARE(twoLines[1].split(',')[4], QByteArray("0002"));
    QCOMPARE(twoLines[2].split(',')[4], QByteArray("0001"));

    const QString file = dir_.filePath(QStringLiteral("rows.csv"));
    // The file named by --output must get exactly what standard output got.
    QCOMPARE(run({"--data", data_, "--output", file}).status, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), all.out);
}

// What is no code is refused by name; a code with two letters as one this
// program does not hold.
void TestRowsTool::codeErrors_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("why");
    // named must appear in the error and why after it. In the last row the whole message is named
    // and why is empty, which any error contains.
    QTest::newRow("beyond four digits") << "7203,10000" << "10000" << "is no issue code";
    QTest::newRow("letter O") << "72O3" << "72O3" << "is no issue code";
    QTest::newRow("lower case") << "130a" << "130a" << "is no issue code";
    QTest::newRow("the service's five characters") << "130A0" << "130A0" << "is no issue code";
    QTest::newRow("letter at the third place") << "13A0" << "13A0" << "is no issue code";
    QTest::newRow("two letters") << "7203,9A7A" << "9A7A" << "not held";
    QTest::newRow("nothing") << "," << "--codes needs at least one code" << "";
}

void TestRowsTool::codeErrors()
{
    QFETCH(QString, codes);
    QFETCH(QString, named);
    QFETCH(QString, why);
    QString error;
    QVERIFY(!parseArguments({"--codes", codes}, &error));
    QVERIFY2(error.contains(named) && error.contains(why), qPrintable(error));
}

// A market of codes with letters among four-digit ones, through the tool's
// request and the row builder it runs: every code in code order, or the given
// codes in their order; the code cells show the four characters, each with
// its own issue's row.
void TestRowsTool::lettersInCodeOrder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArrayList>("codes");
    QTest::newRow("whole market") << QStringList{} << QByteArrayList{"1309", "130A", "130C", "1310", "1A00", "2000"};
    QTest::newRow("--codes") << QStringList{"--codes", "130A,2000,1A00,1309"}
                             << QByteArrayList{"130A", "2000", "1A00", "1309"};
    QTest::newRow("--codes, week") << QStringList{"--codes", "130C,1310", "--period", "week"}
                                   << QByteArrayList{"130C", "1310"};
}

void TestRowsTool::lettersInCodeOrder()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArrayList, codes);
    auto tables = std::make_unique<market::StartupTables>();
    for (const QByteArray& code : kLetterMarket)
        tables->hasData[size_t(held(code.constData()))] = 1;
    QString error;
    const auto options = parseArguments(args, &error);
    QVERIFY2(options, qPrintable(error));
    const auto request = buildRequest(*options, *tables, &error);
    QVERIFY2(request, qPrintable(error));
    rows::RowStore grid;
    // The worker fills grid from the fake procedures, and runHere must finish before rowsCsv reads
    // the grid.
    rows::TDispKabu worker(&grid, options->barPeriod, *request, letterMarketProcedures(), *tables);
    worker.runHere();
    const QByteArray csv = rowsCsv(grid);
    QCOMPARE(codeColumn(csv), codes);
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 0; i < codes.size(); ++i) {
        const QList<QByteArray> cells = lines[i + 1].split(',');
        QCOMPARE(cells[6], codes[i]); // the name
        // The data number is the code's place in kLetterMarket, as in letterDataNo, so its newest
        // bar closes at 100 times it.
        const int dataNo = int(kLetterMarket.indexOf(codes[i])) + 1;
        QCOMPARE(cells[10].trimmed().toInt(), 100 * dataNo); // the latest close
    }
}

void TestRowsTool::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    // 0 prints usage on standard output, 2 marks a bad argument, and 1 a failure at run time.
    // Every failure writes a message with the program's prefix on standard error.
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("bad argument") << QStringList{"--period", "hour"} << 2;
    QTest::newRow("no such folder") << QStringList{"--data", "/nonexistent/velkora"} << 1;
    // The test expects /tmp to exist without a store in it.
    QTest::newRow("folder without a store") << QStringList{"--data", "/tmp"} << 1;
}

void TestRowsTool::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const Run r = run(args);
    QCOMPARE(r.status, status);
    if (status == 0)
        QVERIFY(r.out.contains("Usage: velkora-rows"));
    else
        QVERIFY(r.err.startsWith("velkora-rows: "));
}

// A link keeps being a link; the file it leads to gets the rows.
void TestRowsTool::outputThroughSymlink()
{
    const QString target = dir_.filePath(QStringLiteral("target.csv"));
    const QString link = dir_.filePath(QStringLiteral("link.csv"));
    QVERIFY(writeFile(target, "old"));
    // The relative target is resolved against the link's folder, and symLinkTarget gives it back
    // as an absolute path, so it compares with target.
    QVERIFY(QFile::link(QStringLiteral("target.csv"), link)); // relative, as ln -s makes it
    const Run r = run({"--data", data_, "--output", link});
    QCOMPARE(r.status, 0);
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    // The target holds the rows and no longer "old", so it was truncated, not appended to.
    QCOMPARE(readFile(target), allRows_);
}

void TestRowsTool::outputToDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    // On Linux, 1,3 is /dev/null and 1,7 is /dev/full, and every write to /dev/full fails with
    // ENOSPC.
    QTest::newRow("/dev/null") << "null" << 1 << 3 << 0 << QString();
    QTest::newRow("/dev/full") << "full" << 1 << 7 << 1 << QString::fromUtf8(std::strerror(ENOSPC));
}

// A device is written to, never replaced; its failure is told as it is.
void TestRowsTool::outputToDevice()
{
    QFETCH(QString, name);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, status);
    QFETCH(QString, reason);
    const dev_t device = makedev(unsigned(major), unsigned(minor));
    const QString node = deviceNode(name.toLatin1().constData(), device);
    // The node is checked both before and after the run, so a run that renamed a new file over it
    // fails the second check.
    QVERIFY2(isCharDevice(node, device), qPrintable(node));
    const Run r = run({"--data", data_, "--output", node});
    QVERIFY2(isCharDevice(node, device), qPrintable(node + QStringLiteral(" was replaced")));
    QCOMPARE(r.status, status);
    if (status != 0) {
        QVERIFY2(r.err.contains(node.toUtf8()) && r.err.contains(reason.toUtf8()), r.err.constData());
    }
}

// "> fifo": the reader gets the rows and the FIFO stays one. The test holds
// the reading end open first, so the writer never waits; the rows fit the
// pipe's buffer.
void TestRowsTool::outputToFifo()
{
    // The rows must fit the pipe's buffer, since nothing reads them until the process has ended.
    QVERIFY(allRows_.size() < 65536);
    const QString fifo = dir_.filePath(QStringLiteral("rows.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // O_NONBLOCK opens the reading end without waiting for a writer. Holding it open first lets
    // the tool's open for writing go through.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    const Run r = run({"--data", data_, "--output", fifo});
    QByteArray got;
    char buffer[4096];
    ssize_t n = 0;
    // The run has ended, so all the rows sit in the pipe. read stops at end of file, or at -1 if
    // the pipe is empty and no writer is left.
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    ::close(reader);
    QCOMPARE(r.status, 0);
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QCOMPARE(got, allRows_);
}

void TestRowsTool::outputErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // A folder as output must give the EISDIR text, and a file in a missing folder the ENOENT
    // text, each with the path.
    QTest::newRow("a folder") << dir_.path() << QString::fromUtf8(std::strerror(EISDIR));
    QTest::newRow("in a missing folder") << dir_.filePath(QStringLiteral("missing/rows.csv"))
                                         << QString::fromUtf8(std::strerror(ENOENT));
}

void TestRowsTool::outputErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const Run r = run({"--data", data_, "--output", path});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(path.toUtf8()) && r.err.contains(reason.toUtf8()), r.err.constData());
    // The folder named as output must still be a folder after the failed run.
    QVERIFY(QFileInfo(dir_.path()).isDir());
}

// The day bars of one issue damaged in the file: exit 1, a message that
// names the store and the way back, and no rows (an output file keeps what
// it held).
void TestRowsTool::damagedSeries()
{
    // The store is put back first so the series is found intact in goodStore_.
    QVERIFY(restoreDamaged());
    // An issue in the middle of the list (the same market as data_).
    const QList<QByteArray> lines = allRows_.split('\n');
    // The middle element of the split lines, with header and empty rest counted, is a data row
    // whenever the market has more than a few issues.
    const int code = quor::parseIssueCode(lines[lines.size() / 2].split(',')[4].constData()).code;
    const QByteArray series = storedDayBars(damagedStore(), code);
    QVERIFY(series.size() > 100);
    QByteArray bytes = goodStore_;
    // indexOf finds where the blob's bytes lie in the raw file. Flipping 8 bytes starting 40 bytes
    // in stays inside a blob larger than 100 bytes.
    const qsizetype at = bytes.indexOf(series);
    QVERIFY(at > 0);
    for (qsizetype i = at + 40; i < at + 48; ++i)
        bytes[i] = char(bytes[i] ^ 0x55);
    QVERIFY(writeFile(damagedStore(), bytes));

    const Run r = run({"--data", damaged_});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    // The message must name the store, the damage and velkora-import, and must contain "112".
    QVERIFY2(r.err.startsWith("velkora-rows: ") && r.err.contains("damaged") && r.err.contains(damagedStore().toUtf8())
                 && r.err.contains("velkora-import") && r.err.contains("112"),
             r.err.constData());

    const QString file = dir_.filePath(QStringLiteral("kept.csv"));
    QVERIFY(writeFile(file, "kept"));
    // When the run fails, the existing output file keeps "kept": no rows are written.
    QCOMPARE(run({"--data", damaged_, "--output", file}).status, 1);
    QCOMPARE(readFile(file), QByteArray("kept"));
    // Put back again so later tests meet an undamaged store.
    QVERIFY(restoreDamaged());
}

// 64 random bytes anywhere in the store: every run prints all the rows of the
// undamaged store (the same market as data_) or ends with status 1 and the
// damaged-store message. Four folders take the trials side by side.
void TestRowsTool::randomDamage()
{
    // 20 trials at four side by side make five rounds.
    constexpr int kTrials = 20;
    constexpr int kSideBySide = 4;
    std::vector<QString> folders;
    for (int i = 0; i < kSideBySide; ++i) {
        folders.push_back(dir_.filePath(QStringLiteral("trial%1").arg(i)));
        QVERIFY(makeMarket(folders.back()));
    }
    // VELKORA_DAMAGE_SEED lets a failing trial be repeated, since the message gives the seed,
    // trial and offset.
    const quint32 seed = qEnvironmentVariableIsSet("VELKORA_DAMAGE_SEED")
                             ? quint32(qEnvironmentVariableIntValue("VELKORA_DAMAGE_SEED"))
                             : 20240611u;
    QRandomGenerator random(seed);
    int refused = 0;
    for (int first = 0; first < kTrials; first += kSideBySide) {
        std::vector<QStringList> runs;
        std::vector<qsizetype> offsets;
        for (const QString& folder : folders) {
            QByteArray bytes = goodStore_;
            // The start is bounded by size - 64 so all 64 bytes stay in the file. Offsets and
            // bytes come from one generator in folder order, so the seed fixes every trial.
            const qsizetype at = random.bounded(qint64(bytes.size() - 64));
            for (qsizetype i = at; i < at + 64; ++i)
                bytes[i] = char(random.bounded(256));
            QVERIFY(writeFile(folder + QStringLiteral("/market.db"), bytes));
            runs.push_back({"--data", folder});
            offsets.push_back(at);
        }
        // Each round overwrites all four stores, then runs the four tools together.
        const std::vector<Run> results = runTogether(runs);
        for (size_t k = 0; k < results.size(); ++k) {
            const Run& r = results[k];
            const QString store = folders[k] + QStringLiteral("/market.db");
            const QString where = QStringLiteral("seed %1, trial %2, offset %3: status %4, %5")
                                      .arg(seed).arg(first + int(k)).arg(offsets[k]).arg(r.status)
                                      .arg(QString::fromUtf8(r.err));
            if (r.status == 0) {
                // A run that does not notice the damage must print exactly the undamaged rows,
                // never fewer or altered ones.
                QVERIFY2(r.out == allRows_, qPrintable(where));
            } else {
                // Otherwise the status is exactly 1, standard output is empty, and the message
                // names this folder's store.
                QVERIFY2(r.status == 1 && r.out.isEmpty() && r.err.contains("damaged") && r.err.contains(store.toUtf8()),
                         qPrintable(where));
                ++refused;
            }
        }
    }
    // How many were refused is only reported, never checked.
    qInfo("%d of %d damaged stores refused", refused, kTrials);
}

// Every sortable column both ways: the tool's rows are its unsorted rows put
// in order by a plain sort (rows without a value last, ties in code order).
void TestRowsTool::rankingMatchesPlainSort_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("descending");
    // names[c] sorts by cell c. For example, "close" is index 10 and cell 10. rate uses the worked
    // cell 20.
    const char* const names[] = {"phmonth", "phigh", "plmonth", "plow", "code", "mark", "name", "open",
                                 "high", "low", "close", "change", "volume", "unit", "vchange"};
    for (int c = 0; c < 15; ++c) {
        QTest::addRow("%s desc", names[c]) << QString::fromLatin1(names[c]) << c << true;
        QTest::addRow("%s asc", names[c]) << QString::fromLatin1(names[c]) << c << false;
    }
    QTest::newRow("rate desc") << "rate" << 20 << true;
    QTest::newRow("rate asc") << "rate" << 20 << false;
}

void TestRowsTool::rankingMatchesPlainSort()
{
    QFETCH(QString, column);
    QFETCH(int, cell);
    QFETCH(bool, descending);
    const Run r = run({"--data", data_, "--sort", column + (descending ? ":desc" : ":asc")});
    QCOMPARE(r.status, 0);
    // Sorting must not change the header.
    QCOMPARE(r.out.left(r.out.indexOf('\n')), allRows_.left(allRows_.indexOf('\n'))); // the same header

    QStringList plain = dataLines(allRows_);
    // Sets round-to-nearest for the nearbyint in plainKey.
    std::fesetround(FE_TONEAREST);
    // stable_sort starts from allRows_, which is in code order, so equal keys keep code order. A
    // row with a value comes before one without, and two rows without values compare equal.
    std::stable_sort(plain.begin(), plain.end(), [&](const QString& x, const QString& y) {
        const PlainKey a = plainKey(csvFields(x), cell);
        const PlainKey b = plainKey(csvFields(y), cell);
        if (a.has != b.has)
            return a.has;
        if (!a.has)
            return false;
        if (cell == 5 || cell == 6 || cell == 13) {
            // The cells compare as the list holds them, in CP932.
            const QByteArray ta = suite::toCp932(a.text), tb = suite::toCp932(b.text);
            return descending ? ta > tb : ta < tb;
        }
        return descending ? a.number > b.number : a.number < b.number;
    });
    const QStringList sorted = dataLines(r.out);
    QCOMPARE(sorted.size(), plain.size());
    QCOMPARE(sorted, plain);
    // Both kinds of rows are there for the columns whose cells may be a dash.
    if (cell == 20 || cell == 11) {
        int without = 0;
        for (const QString& line : sorted)
            without += plainKey(csvFields(line), cell).has ? 0 : 1;
        QVERIFY(without > 0 && without < sorted.size());
    }
}

void TestRowsTool::rankingFilterAndTop_data()
{
    QTest::addColumn<QStringList>("args");
    // top 0 means no cut.
    QTest::addColumn<QString>("kind"); // the filter the test applies itself
    QTest::addColumn<int>("top");
    QTest::newRow("rate top 5") << QStringList{"--sort", "rate:desc", "--top", "5"} << QString() << 5;
    // A top beyond the row count gives every row.
    QTest::newRow("top beyond the rows") << QStringList{"--top", "100000"} << QString() << 0;
    QTest::newRow("new highs") << QStringList{"--filter", "high"} << "high" << 0;
    QTest::newRow("limit up") << QStringList{"--filter", "limit-up"} << "limit-up" << 0;
    QTest::newRow("limit down") << QStringList{"--filter", "limit-down"} << "limit-down" << 0;
    QTest::newRow("rise 3%") << QStringList{"--filter", "rise:3"} << "rise" << 0;
    QTest::newRow("volume twice") << QStringList{"--filter", "volume"} << "volume" << 0;
}

void TestRowsTool::rankingFilterAndTop()
{
    QFETCH(QStringList, args);
    QFETCH(QString, kind);
    QFETCH(int, top);
    const Run r = run(QStringList{"--data", data_} + args);
    QCOMPARE(r.status, 0);
    QStringList expected;
    QStringList order = dataLines(allRows_);
    if (args.contains(QStringLiteral("rate:desc"))) {
        // The expected order comes from --sort rate without a direction, so this row also requires
        // that default to order as rate:desc does.
        const Run sorted = run({"--data", data_, "--sort", "rate"});
        QCOMPARE(sorted.status, 0);
        order = dataLines(sorted.out);
    }
    for (const QString& line : order) {
        const QStringList f = csvFields(line);
        bool keep = true;
        if (kind == QLatin1String("high"))
            keep = f[15] == QLatin1String("1");
        else if (kind == QLatin1String("limit-up"))
            keep = f[16] == QLatin1String("1");
        else if (kind == QLatin1String("limit-down"))
            keep = f[16] == QLatin1String("2");
        else if (kind == QLatin1String("rise")) {
            const PlainKey k = plainKey(f, 20);
            // rise:3 keeps a rate of at least 300 hundredths, that is 3 percent.
            keep = k.has && k.number >= 300;
        } else if (kind == QLatin1String("volume")) {
            bool a = false, b = false;
            const double volume = f[12].trimmed().toDouble(&a);
            const double change = f[14].trimmed().toDouble(&b);
            // Volume minus its change is the earlier volume. For example, volume 3000 and change
            // 1600 give 1400, and 3000 >= 2800 keeps the row.
            keep = a && b && volume - change > 0 && volume >= 2 * (volume - change);
        }
        if (keep)
            expected << line;
    }
    // top cuts after filtering, from the front of the filtered order.
    if (top > 0)
        expected = expected.mid(0, top);
    QCOMPARE(dataLines(r.out), expected);
}

void TestRowsTool::rankingArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::newRow("sort") << QStringList{"--sort", "rate"} << true;
    QTest::newRow("sort asc") << QStringList{"--sort", "name:asc"} << true;
    QTest::newRow("sort unknown column") << QStringList{"--sort", "flag"} << false;
    QTest::newRow("sort unknown direction") << QStringList{"--sort", "rate:up"} << false;
    QTest::newRow("filter with threshold") << QStringList{"--filter", "fall:2.5"} << true;
    QTest::newRow("filter unknown") << QStringList{"--filter", "hot"} << false;
    QTest::newRow("top") << QStringList{"--top", "50"} << true;
    QTest::newRow("top zero") << QStringList{"--top", "0"} << false;
    QTest::newRow("top negative") << QStringList{"--top", "-3"} << false;
    QTest::newRow("top text") << QStringList{"--top", "ten"} << false;
    QTest::newRow("rate") << QStringList{"--rate"} << true;
}

void TestRowsTool::rankingArguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QString error;
    const auto options = parseArguments(args, &error);
    QCOMPARE(options.has_value(), valid);
    if (valid)
        QVERIFY(options->ranked());
    else
        QVERIFY(!error.isEmpty());
}

// Runs without a GUI application. The moc include builds the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestRowsTool)
#include "tst_RowsTool.moc"
