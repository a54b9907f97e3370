// velkora-rows: its arguments, its CSV, and the program run on a small demo
// market.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "DemoMarket.h"
#include "RowsCommand.h"
#include "suite/Cp932.h"

using namespace rowstool;

class TestRowsTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void csvQuoting();
    void requestSources();
    void wholeMarket();
    void exitStatus_data();
    void exitStatus();

private:
    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList& arguments) const;

    QTemporaryDir dir_;
    QString data_;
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
    QVERIFY2(demo::generateDemoMarket(data_.toStdString(), options, nullptr, &error), error.c_str());
}

TestRowsTool::Run TestRowsTool::run(const QStringList& arguments) const
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-rows"), arguments);
    Run r;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

void TestRowsTool::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("markets");
    QTest::addColumn<int>("codes");
    QTest::newRow("nothing") << QStringList{} << true << 1 << 0 << 0;
    QTest::newRow("week") << QStringList{"--period", "week"} << true << 2 << 0 << 0;
    QTest::newRow("month and two markets")
        << QStringList{"--period", "month", "--market", "tosho1", "--market", "JASDAQ"} << true << 3 << 2 << 0;
    QTest::newRow("codes") << QStringList{"--codes", "7203,6758,5"} << true << 1 << 0 << 3;
    QTest::newRow("unknown period") << QStringList{"--period", "year"} << false << 0 << 0 << 0;
    QTest::newRow("unknown market") << QStringList{"--market", "moon"} << false << 0 << 0 << 0;
    QTest::newRow("code out of range") << QStringList{"--codes", "7203,10000"} << false << 0 << 0 << 0;
    QTest::newRow("code not a number") << QStringList{"--codes", "72O3"} << false << 0 << 0 << 0;
    QTest::newRow("no value") << QStringList{"--output"} << false << 0 << 0 << 0;
    QTest::newRow("unknown option") << QStringList{"--colour"} << false << 0 << 0 << 0;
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
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        return;
    QCOMPARE(int(options->barPeriod), period);
    QCOMPARE(int(options->markets.size()), markets);
    QCOMPARE(int(options->codes.size()), codes);
}

void TestRowsTool::csvQuoting()
{
    rows::RowStore grid(4);
    grid.setCells(4, 1, "7203");
    grid.setCells(6, 1, suite::cp932("トヨタ,\"自\""));
    grid.setCells(10, 1, "   510");
    grid.setCells(6, 2, "NO CODE"); // a row without a code is no issue's row
    grid.setCells(4, 3, "0005");
    const QList<QByteArray> lines = rowsCsv(grid).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last CRLF
    QVERIFY(lines[0].startsWith("ColPeriodHighMonth,ColPeriodHigh,"));
    QVERIFY(lines[0].endsWith("CellLowYearTag\r"));
    QCOMPARE(lines[1], QString::fromUtf8(",,,,7203,,\"トヨタ,\"\"自\"\"\",,,,   510,,,,,,,,,\r").toUtf8());
    QCOMPARE(lines[2], QByteArray(",,,,0005,,,,,,,,,,,,,,,\r"));
}

void TestRowsTool::requestSources()
{
    market::StartupTables tables;
    tables.hasData[7203] = 1;
    tables.hasData[6758] = 1;
    tables.markets.Tosyo1Table[7203] = 1;
    QString error;
    auto all = buildRequest(*parseArguments({}, &error), tables, &error);
    QVERIFY(all);
    QCOMPARE(all->CodeCount, 2);
    QCOMPARE(int(all->UseCodeList), 0);
    auto ordered = buildRequest(*parseArguments({"--codes", "6758,7203"}, &error), tables, &error);
    QCOMPARE(int(ordered->UseCodeList), 1);
    QCOMPARE(int(ordered->Codes[0]), 6758);
    QCOMPARE(int(ordered->Codes[1]), 7203);
    QCOMPARE(int(ordered->Codes[2]), int(quor::kEmptyCode));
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
        QCOMPARE(cells.size(), 20);
        const int code = cells[4].toInt();
        QVERIFY(code > previous);
        previous = code;
        QCOMPARE(cells[0].size(), 2);       // month of the period high
        QVERIFY(cells[15] == "0" || cells[15] == "1" || cells[15] == "2");
    }

    const Run two = run({"--data", data_, "--codes", "0002,0001", "--period", "month"});
    QCOMPARE(two.status, 0);
    const QList<QByteArray> twoLines = two.out.split('\n');
    QCOMPARE(twoLines.size(), 4);
    QCOMPARE(twoLines[1].split(',')[4], QByteArray("0002"));
    QCOMPARE(twoLines[2].split(',')[4], QByteArray("0001"));

    const QString file = dir_.filePath(QStringLiteral("rows.csv"));
    QCOMPARE(run({"--data", data_, "--output", file}).status, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), all.out);
}

void TestRowsTool::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("bad argument") << QStringList{"--period", "hour"} << 2;
    QTest::newRow("no such folder") << QStringList{"--data", "/nonexistent/velkora"} << 1;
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

QTEST_GUILESS_MAIN(TestRowsTool)
#include "tst_RowsTool.moc"
