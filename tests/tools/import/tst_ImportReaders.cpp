// velkora-import's readers: every input format from a small fixture, CP932
// texts, code mapping and skipped codes, and every reason a row or file is
// rejected, with its file and line.
#include <QtTest>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "CsvText.h"
#include "ImportCommand.h"
#include "InputFormat.h"
#include "IssueCodes.h"
#include "ListedIssues.h"
#include "MarketMap.h"
#include "MembershipFiles.h"
#include "PriceParsers.h"
#include "StagedRows.h"
#include "XlsSheet.h"
#include "XlsSheetExtent.h"
#include "suitelibs/pquorreg/Cp932.h"

using namespace importer;

// Registering Reject lets it be a QTest data column in badInput_data and be fetched with QFETCH.
Q_DECLARE_METATYPE(importer::Reject)

namespace {

// Gives the CP932 bytes of a UTF-8 literal as a std::string, so fixtures can hold text encoded as
// a Japanese download would be.
std::string cp932(const char* utf8)
{
    const QByteArray bytes = *quorreg::toCp932(QString::fromUtf8(utf8));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Reads any price file as the importer's dispatch would.
bool readPrices(const std::string& bytes, const std::string& name, PriceTable& out, ParseLog& log,
                std::optional<uint16_t> code = std::nullopt)
{
    // Many-issue files, short or long, share one parser, while ticker rows and splits have their
    // own. Every other result, Unknown included, goes to the single-issue parser, which is where
    // badInput expects an unknown format to be reported.
    switch (detectFormat(bytes).format) {
    case InputFormat::ManyIssuesShort:
    case InputFormat::ManyIssuesLong:
        return parseManyIssuePrices(bytes, name, out, log);
    case InputFormat::TickerRows:
        return parseTickerRows(bytes, name, out, log);
    case InputFormat::Splits:
        return parseSplits(bytes, name, out, log);
    default:
        // The code argument reaches only the single-issue parser. The other parsers read the code
        // from each row.
        return parseSingleIssuePrices(bytes, name, code, out, log);
    }
}

// A resource that cannot be opened reads as an empty string, so a missing fixture fails the test's
// first check instead of stopping the run.
std::string resource(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// A many-issue file of four issues over February 2026, with what a download
// can hold on the way: blank lines, CRLF ends, quoted codes, skipped codes,
// an ex-date, no line end at the end, and `faults` bad rows of every kind in
// each half (early and late in the month). repeatAcross: its last line gives
// an issue the first day again, which the first half gave it.
std::string mixedManyIssueFile(int faults, bool repeatAcross)
{
    std::vector<std::string> lines{"Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor"};
    // The third code carries a letter and is held as 14371, so the letter path runs in both
    // halves.
    const char* codes[] = {"72030", "67580", "130A0", "99840"};
    // Eight bad-row templates cover seven reasons, BadNumber twice (a bad digit and an empty
    // price). The 130A0 row is a RepeatedDate because the good row for that day comes first, and
    // the 2199 row keeps its own date and is a FutureDate.
    const char* bad[] = {"{d},72030,10,1x,9,10,0,0,100,1,1",   "{d},72030,10,11",
                         "{d},??,10,11,9,10,0,0,100,1,1",      "{d},67580,10,9,11,10,0,0,100,1,1",
                         "{d},67580,10,11,9,10,0,0,-5,1,1",    "2199-01-01,99840,10,11,9,10,0,0,100,1,1",
                         "{d},130A0,10,11,9,10,0,0,100,1,1",   "{d},99840,10,,9,10,0,0,100,1,1"};
    // Faults placed in the early and late windows, each capped at the requested count.
    int early = 0, late = 0;
    for (int day = 1; day <= 28; ++day) {
        const std::string date = "2026-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        for (int i = 0; i < 4; ++i) {
            // Prices differ by day and by issue. On day 5 the third issue (i = 2) has open 215,
            // high 219, low 211 and close 216.
            const int price = 100 + day * 3 + i * 50;
            // On odd days the second code is quoted, so quoted and bare fields of one issue
            // alternate.
            const std::string code = day % 2 && i == 1 ? "\"" + std::string(codes[i]) + "\"" : codes[i];
            lines.push_back(date + "," + code + "," + std::to_string(price) + "," + std::to_string(price + 4) + ","
                            + std::to_string(price - 4) + "," + std::to_string(price + 1) + ",0,0,"
                            + std::to_string(1000 * day + i) + ",1," + (day == 16 && i == 0 ? "0.5" : "1.0"));
        }
        if (day == 3 || day == 20)
            lines.push_back("");
        // On the 5th and 22nd, two rows whose codes are skipped rather than rejected: one in the
        // index range and one with two letters. They add to skippedCodes but not to the reject
        // counts.
        if (day == 5 || day == 22) {
            lines.push_back(date + ",10000,1,1,1,1,0,0,1,1,1"); // an index code
            lines.push_back(date + ",9A7A0,1,1,1,1,0,0,1,1,1"); // letters at both places
        }
        // The faults, a few to a day: from the 2nd to the 10th, and from the 21st.
        int& placed = day <= 10 ? early : late;
        // Faults fall on days 2 to 10 and from 21 on. (faults + 7) / 8 per day gives 1 per day for
        // 8 faults, filling days 2 to 9 and 21 to 28, and 5 per day for 40, filling days 2 to 9
        // and exactly the eight days 21 to 28.
        const bool faultDay = (day >= 2 && day <= 10) || day >= 21;
        for (int k = 0; faultDay && k < (faults + 7) / 8 && placed < faults; ++k, ++placed) {
            // placed % 8 cycles through the templates, so each kind of fault occurs in both
            // halves.
            std::string line = bad[placed % 8];
            // The future-date template has no "{d}" and is left as written.
            if (const size_t at = line.find("{d}"); at != std::string::npos)
                line.replace(at, 3, date);
            lines.push_back(line);
        }
    }
    // The repeat sits at the very end of the file, far from the first row for 1 February. Catching
    // it needs the halves' dates compared, and the data row for this case expects only one part
    // kept.
    if (repeatAcross)
        lines.push_back("2026-02-01,67580,1,1,1,1,0,0,1,1,1");
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 == lines.size() ? "" : i % 3 ? "\n" : "\r\n");
    return text;
}

} // namespace

// Each slot feeds one reader bytes built in the test or loaded from a resource fixture, and checks
// the rows kept and the problems logged, with their file and line.
class TestImportReaders : public QObject {
    Q_OBJECT
private slots:
    void priceFormats_data();
    void priceFormats();
    void japaneseHeaderInCp932();
    void listedIssuesCp932();
    void listedIssuesUtf8WithMargins();
    void listedIssuesXlsReadsAsItsCsv();
    void xlsThatCannotBeRead_data();
    void xlsThatCannotBeRead();
    void xlsSheetIsReadAsFarAsItsCells();
    void xlsSheetOverTheCellBound();
    void damagedWorkbookIsRefused_data();
    void damagedWorkbookIsRefused();
    void lineInAnotherEncodingIsRejected();
    void longHeaderIsRefused_data();
    void longHeaderIsRefused();
    void marginList();
    void marketTable_data();
    void marketTable();
    void codes_data();
    void codes();
    void skippedCodesAreCounted();
    void splitSources();
    void noTradeRows();
    void badInput_data();
    void badInput();
    void strictStopsAtFirst();
    void repeatedDateKeepsTheFirstRow();
    void datesAfterTomorrowAreRejected();
    void rowsAreReportedWhileReading();
    void twoPartsReadAsOne_data();
    void twoPartsReadAsOne();
    void dates_data();
    void dates();
    void numbers_data();
    void numbers();
    void numbersAgreeWithFromChars();
};

// Each row is one fixture per format. It gives the file name, from which single-issue formats take
// their code, the expected format, the issue to look at, its row count and the values on its row
// with the highest close.
void TestImportReaders::priceFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("date");   // of the row with the highest close
    QTest::addColumn<double>("close");
    QTest::addColumn<double>("volume");

    // Close is 3110 rather than the Adj Close beside it, so the plain column is the one read.
    QTest::newRow("adj close") << QByteArray("Date,Open,High,Low,Close,Adj Close,Volume\n"
                                             "2026-05-26,3000,3100,2990,3050,2990.5,1200000\n"
                                             "2026-05-27,3050,3120,3040,3110,3049.1,1300000\n")
                               << "7203.T.csv" << int(InputFormat::YahooAdjClose) << 7203 << 2 << 20260527
                               << 3110.0 << 1300000.0;
    // The code comes from the file name, with the folder and the ".jp" suffix dropped.
    QTest::newRow("plain, CRLF") << QByteArray("Date,Open,High,Low,Close,Volume\r\n"
                                               "2026-05-27,100.5,101,99,100.25,500\r\n")
                                 << "dir/6758.jp.csv" << int(InputFormat::YahooPlain) << 6758 << 1 << 20260527
                                 << 100.25 << 500.0;
    // A timestamp with a zone is cut to its date.
    QTest::newRow("actions with zone")
        << QByteArray("Date,Open,High,Low,Close,Volume,Dividends,Stock Splits\n"
                      "2026-05-26 00:00:00+09:00,10,11,9,10,100,0.0,0.0\n"
                      "2026-05-27 00:00:00+09:00,10,12,10,11,200,0.0,0.0\n")
        << "9984.csv" << int(InputFormat::YahooActions) << 9984 << 2 << 20260527 << 11.0 << 200.0;
    // The code is taken from the Ticker line, since "download.csv" names none. Close is the first
    // column after Price.
    QTest::newRow("three-line header")
        << QByteArray("Price,Close,High,Low,Open,Volume\nTicker,8306.T,8306.T,8306.T,8306.T,8306.T\nDate,,,,,\n"
                      "2026-05-26,1500,1510,1490,1495,9000000\n2026-05-27,1520,1530,1500,1505,8000000\n")
        << "download.csv" << int(InputFormat::YahooThreeLine) << 8306 << 2 << 20260527 << 1520.0 << 8000000.0;
    QTest::newRow("many issues, short")
        << QByteArray("Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                      "2026-05-27,72030,3050,3120,3040,3110,0,0,1300000,4.0e9,1.0\n"
                      "2026-05-27,67580,2000,2010,1990,2005,0,0,100,2.0e5,1.0\n")
        << "daily.csv" << int(InputFormat::ManyIssuesShort) << 7203 << 1 << 20260527 << 3110.0 << 1300000.0;
    QTest::newRow("many issues, long")
        << QByteArray("Date,Code,Open,High,Low,Close,UpperLimit,LowerLimit,Volume,TurnoverValue,AdjustmentFactor,"
                      "AdjustmentOpen\n"
                      "2026-05-26,72030,3000,3100,2990,3050,0,0,1200000,3.6e9,1.0,3000\n"
                      "2026-05-27,72030,3050,3120,3040,3110,0,0,1300000,4.0e9,1.0,3050\n")
        << "quotes.csv" << int(InputFormat::ManyIssuesLong) << 7203 << 2 << 20260527 << 3110.0 << 1300000.0;
    // The W row would have the highest close, 3090, yet the expected best is 3067 and only 2 rows
    // are kept, so rows with a period other than D are left out.
    QTest::newRow("ticker rows")
        << QByteArray("<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
                      "7203.JP,D,20260428,000000,3050,3080,3040,3060,18000000,0\n"
                      "7203.JP,D,20260429,000000,3065,3101,3057,3067,19390900,0\n"
                      "7203.JP,W,20260501,000000,3065,3101,3057,3090,99999999,0\n")
        << "jp.txt" << int(InputFormat::TickerRows) << 7203 << 2 << 20260429 << 3067.0 << 19390900.0;
    // Rows are newest first and their numbers are quoted with thousands separators. The best
    // close, 3110, is on the 27th, the first row.
    QTest::newRow("japanese, newest first, quoted thousands")
        << QByteArray("日付,始値,高値,安値,終値,出来高\n"
                      "2026/05/27,\"3,050\",\"3,120\",\"3,040\",\"3,110\",\"1,300,000\"\n"
                      "2026/05/26,\"3,000\",\"3,100\",\"2,990\",\"3,050\",\"1,200,000\"\n")
        << "7203.csv" << int(InputFormat::JapaneseDaily) << 7203 << 2 << 20260527 << 3110.0 << 1300000.0;
}

// Each fixture must read with no problem logged. Every row's adjusted flag must match
// isSplitAdjusted for its format.
void TestImportReaders::priceFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(int, code);
    QFETCH(int, rows);
    const std::string text = bytes.toStdString();
    QCOMPARE(int(detectFormat(text).format), format);
    PriceTable table;
    ParseLog log;
    QVERIFY(readPrices(text, file.toStdString(), table, log));
    QCOMPARE(log.total(), 0);
    QVERIFY(table.count(uint16_t(code)));
    const std::vector<DayRow> read = rowsOf(table[uint16_t(code)]);
    QCOMPARE(int(read.size()), rows);
    // max_element keeps the first of equal closes, and the fixtures have none equal, so the best
    // row is unambiguous.
    const auto best = std::max_element(read.begin(), read.end(),
                                       [](const DayRow& a, const DayRow& b) { return a.close < b.close; });
    QTEST(int(best->date), "date");
    QTEST(best->close, "close");
    QTEST(best->volume, "volume");
    for (const DayRow& row : read)
        QCOMPARE(row.adjusted, isSplitAdjusted(InputFormat(format)));
}

void TestImportReaders::japaneseHeaderInCp932()
{
    // CP932 header with CRLF ends. The short date 2026/5/7 reads as 20260507, quoted "1,000" as
    // 1000 and "12,300" as 12300.
    const std::string bytes = cp932("日付,始値,高値,安値,終値,出来高\r\n") + "2026/5/7,\"1,000\",\"1,010\",990,1005,\"12,300\"\r\n";
    QCOMPARE(detectFormat(bytes).format, InputFormat::JapaneseDaily);
    PriceTable table;
    ParseLog log;
    // No code is passed, so 4755 comes from the file name.
    QVERIFY(parseSingleIssuePrices(bytes, "4755.csv", std::nullopt, table, log));
    QCOMPARE(rowsOf(table[4755]).size(), size_t(1));
    QCOMPARE(rowsOf(table[4755])[0].date, 20260507);
    QCOMPARE(rowsOf(table[4755])[0].open, 1000.0);
    QCOMPARE(rowsOf(table[4755])[0].volume, 12300.0);
    QVERIFY(!rowsOf(table[4755])[0].adjusted);
}

// Three listed rows, one of them a fund with "-" in every industry and size column; each must
// still be kept with no problem logged.
void TestImportReaders::listedIssuesCp932()
{
    const std::string bytes = cp932("日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分\r\n"
                                    "20260529,7203,トヨタ自動車,プライム（内国株式）,3700,輸送用機器,6,自動車・輸送機,1,TOPIX Core30\r\n"
                                    "20260529,1301,極洋,プライム（内国株式）,50,水産・農林業,1,食品,7,TOPIX Small 2\r\n"
                                    "20260529,1305,ｉＦｒｅｅＥＴＦ　ＴＯＰＩＸ（年１回決算型）,ETF・ETN,-,-,-,-,-,-\r\n");
    QCOMPARE(detectFormat(bytes).format, InputFormat::ListedIssues);
    std::map<uint16_t, ListedIssue> listed;
    ParseLog log;
    QVERIFY(parseListedIssues(bytes, "data_j.csv", listed, log));
    QCOMPARE(log.total(), 0);
    QCOMPARE(listed.size(), size_t(3));
    QCOMPARE(QString::fromStdString(listed[7203].name), QStringLiteral("トヨタ自動車"));
    QCOMPARE(QString::fromStdString(listed[7203].sizeClass), QStringLiteral("TOPIX Core30"));
    // marketOf takes both the market text and the size class. The size class is what tells the two
    // prime rows apart: Large for one, Small for the other.
    QCOMPARE(marketOf(listed[7203].market, listed[7203].sizeClass).market, int(Large));
    QCOMPARE(marketOf(listed[1301].market, listed[1301].sizeClass).market, int(Small));
    // Names are stored as CP932 in at most 20 bytes, never half a character.
    const std::string name = toCp932Name(listed[1305].name, 20);
    QVERIFY(name.size() <= 20);
    QCOMPARE(name.size() % 2, size_t(0));
    QCOMPARE(*quorreg::fromCp932(name.c_str()), QStringLiteral("ｉＦｒｅｅＥＴＦ　Ｔ")); // ten full-width characters
    // A name that fits within 20 bytes is converted whole, with nothing cut.
    QCOMPARE(toCp932Name(listed[7203].name, 20), cp932("トヨタ自動車"));
}

// UTF-8 with a byte-order mark and an extra margin column. The two margin texts map to lending and
// trading, and the empty last cell to NoMargin.
void TestImportReaders::listedIssuesUtf8WithMargins()
{
    const std::string bytes = "\xEF\xBB\xBF日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分,貸借信用区分\n"
                              "20260529,7203,トヨタ自動車,プライム（内国株式）,3700,輸送用機器,6,自動車・輸送機,1,TOPIX Core30,貸借銘柄\n"
                              "20260529,3000,何か,スタンダード（内国株式）,-,-,-,-,-,-,信用銘柄\n"
                              "20260529,4000,他,グロース（内国株式）,-,-,-,-,-,-,\n";
    std::map<uint16_t, ListedIssue> listed;
    ParseLog log;
    QVERIFY(parseListedIssues(bytes, "list.csv", listed, log));
    QCOMPARE(listed[7203].margin, int(MarginLending));
    QCOMPARE(listed[3000].margin, int(MarginTrading));
    QCOMPARE(listed[4000].margin, int(NoMargin));
}

void TestImportReaders::listedIssuesXlsReadsAsItsCsv()
{
    // One table as the exchange's .xls and as its CP932 CSV (fixtures/make_listed_issues.py).
    const std::string xls = resource(":/fixtures/listed_issues.xls");
    QVERIFY(isXls(xls));
    std::string csv, why;
    // On failure, why carries the reason, and QVERIFY2 shows it.
    QVERIFY2(xlsFirstSheetAsCsv(xls, csv, why), why.c_str());
    std::map<uint16_t, ListedIssue> fromXls, fromCsv;
    ParseLog xlsLog, csvLog;
    QVERIFY(parseListedIssues(csv, "data_j.xls", fromXls, xlsLog));
    QVERIFY(parseListedIssues(resource(":/fixtures/listed_issues_cp932.csv"), "data_j.csv", fromCsv, csvLog));
    QCOMPARE(xlsLog.total(), 0);
    QCOMPARE(csvLog.total(), 0);
    QVERIFY(xlsLog.skippedCodes().empty());
    QVERIFY(csvLog.skippedCodes().empty());
    QCOMPARE(fromXls.size(), size_t(7)); // 1301, 130A, 8233, 1332 (texts), 9990, 1305 and 2914 (doubles)
    QCOMPARE(fromCsv.size(), fromXls.size());
    for (const auto& [code, issue] : fromCsv) {
        const ListedIssue& other = fromXls[code];
        QCOMPARE(other.code, code);
        QCOMPARE(QString::fromStdString(other.name), QString::fromStdString(issue.name));
        QCOMPARE(QString::fromStdString(other.market), QString::fromStdString(issue.market));
        QCOMPARE(QString::fromStdString(other.sizeClass), QString::fromStdString(issue.sizeClass));
        QCOMPARE(other.margin, issue.margin);
    }
    QCOMPARE(QString::fromStdString(fromXls[8233].name), QStringLiteral("髙島屋"));
    QCOMPARE(QString::fromStdString(fromXls[1332].name), QStringLiteral("㈱テスト～水産"));
    QCOMPARE(QString::fromStdString(fromXls[9990].name), QStringLiteral("ABC, \"Q\" HD"));
    QCOMPARE(QString::fromStdString(fromXls[2914].sizeClass), QStringLiteral("TOPIX Large70"));
    QCOMPARE(fromXls[1301].margin, int(MarginLending));
    QCOMPARE(fromXls[9990].margin, int(MarginTrading));
    QCOMPARE(fromXls[1305].margin, int(NoMargin));
    const uint16_t letterCode = 14371; // 130A as held
    QCOMPARE(QString::fromStdString(fromXls[letterCode].name), QStringLiteral("Veritas In Silico"));
    QCOMPARE(fromXls[letterCode].margin, int(MarginTrading));
}

// keep cuts the fixture to that many bytes, and -1 keeps it whole. maxText bounds the sheet's
// text; 512 bytes is below what the fixture's sheet holds.
void TestImportReaders::xlsThatCannotBeRead_data()
{
    QTest::addColumn<int>("keep"); // bytes of the fixture kept; -1 all
    QTest::addColumn<int>("maxText");
    QTest::addColumn<QString>("why");
    QTest::newRow("cut short") << 2048 << int(kMaxSheetText) << "the OLE2 container is damaged";
    QTest::newRow("text over the bound") << -1 << 512 << "the first sheet's text is larger than 512 bytes";
}

// csv starts as "left over", so the final check shows that a refusal empties the output rather
// than leaving earlier content in it.
void TestImportReaders::xlsThatCannotBeRead()
{
    QFETCH(int, keep);
    QFETCH(int, maxText);
    QFETCH(QString, why);
    std::string xls = resource(":/fixtures/listed_issues.xls");
    if (keep >= 0)
        xls.resize(size_t(keep));
    std::string csv = "left over", reason;
    QVERIFY(!xlsFirstSheetAsCsv(xls, csv, reason, size_t(maxText)));
    QCOMPARE(QString::fromStdString(reason), why);
    QVERIFY(csv.empty());
}

void TestImportReaders::damagedWorkbookIsRefused_data()
{
    // Workbooks the fuzzer made of the listed-issues table, each of which had libfreexl read or
    // write past its buffers: a directory entry whose name claims 12,129 bytes, a header whose
    // count of table sectors names free entries, and a record that overruns libfreexl's buffer
    // (refused only because the reader runs apart from the import).
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");
    // The reason need only contain the phrase, so the detail that follows it can vary.
    QTest::newRow("name past its entry") << ":/fixtures/damaged_dir-name-overlong.xls" << "container is damaged";
    QTest::newRow("table sectors beyond the list") << ":/fixtures/damaged_fat-count-beyond-list.xls"
                                                  << "container is damaged";
    QTest::newRow("record past the reader's buffer") << ":/fixtures/damaged_record-overrun.xls"
                                                    << "its reader failed on it";
}

// Each damaged fixture still passes isXls, so the refusal comes from xlsFirstSheetAsCsv itself,
// and it must leave csv empty.
void TestImportReaders::damagedWorkbookIsRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, why);
    const std::string xls = resource(file);
    QVERIFY(isXls(xls));
    std::string csv, reason;
    QVERIFY(!xlsFirstSheetAsCsv(xls, csv, reason));
    QVERIFY2(QString::fromStdString(reason).contains(why), reason.c_str());
    QVERIFY(csv.empty());
}

void TestImportReaders::xlsSheetIsReadAsFarAsItsCells()
{
    // The table with blank rows among its rows (no cells, or formatted blank
    // cells) and a DIMENSION record claiming 65,536 rows × 256 columns
    // (fixtures/make_listed_issues.py): read as far as its cells go, the blank
    // rows passed over as empty lines, as blank lines of a CSV file are.
    const std::string xls = resource(":/fixtures/listed_issues_blank_rows.xls");
    QVERIFY(isXls(xls));
    std::string csv, why;
    QVERIFY2(xlsFirstSheetAsCsv(xls, csv, why), why.c_str());
    QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 12); // the rows up to the last with a value
    // A blank row comes out as an empty line.
    QVERIFY(csv.find("\n\n") != std::string::npos);
    // A row of formatted blank cells must not become a line of eleven empty fields.
    QVERIFY(csv.find(",,,,,,,,,,\n") == std::string::npos);
    std::map<uint16_t, ListedIssue> blankRows, plain;
    ParseLog log, plainLog;
    QVERIFY(parseListedIssues(csv, "data_j.xls", blankRows, log));
    // If blank rows were turned into fields, they would reach the parser as rows with no code;
    // none may.
    QCOMPARE(log.count(Reject::BadCode), 0);
    QCOMPARE(log.total(), 0);
    std::string plainCsv;
    QVERIFY2(xlsFirstSheetAsCsv(resource(":/fixtures/listed_issues.xls"), plainCsv, why), why.c_str());
    QVERIFY(parseListedIssues(plainCsv, "data_j.xls", plain, plainLog));
    QCOMPARE(blankRows.size(), size_t(7)); // 130A too
    // Every issue of the plain sheet must read the same from the sheet with blank rows.
    for (const auto& [code, issue] : plain) {
        QCOMPARE(QString::fromStdString(blankRows[code].name), QString::fromStdString(issue.name));
        QCOMPARE(blankRows[code].margin, issue.margin);
    }
}

void TestImportReaders::xlsSheetOverTheCellBound()
{
    // A sheet whose values span more cells than are read is refused before
    // libfreexl lays out its grid.
    std::string xls = resource(":/fixtures/listed_issues.xls");
    std::string why;
    // The sheet spans 8 rows of 11 columns, 88 cells. A bound of 87 is one short, so it is
    // refused, and the message names the bound.
    QVERIFY(!fitSheetDimensions(xls, why, 8 * 11 - 1));
    QCOMPARE(QString::fromStdString(why),
             QStringLiteral("a sheet's values span 8 rows × 11 columns, more cells than are read (87)"));
    xls = resource(":/fixtures/listed_issues.xls");
    // With the bound at exactly 88 it passes. xls was reloaded before this call and is compared
    // after it, so a sheet that already fits comes back byte for byte.
    QVERIFY2(fitSheetDimensions(xls, why, 8 * 11), why.c_str());
    QCOMPARE(xls, resource(":/fixtures/listed_issues.xls")); // its claim was its cells
}

void TestImportReaders::lineInAnotherEncodingIsRejected()
{
    // A UTF-8 table with one line saved as CP932: that line is named and left
    // out; no garbled name is kept.
    const std::string bytes = "日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分\n"
                              "20260529,7203,トヨタ自動車,プライム（内国株式）,3700,輸送用機器,6,自動車・輸送機,1,TOPIX Core30\n"
                              + cp932("20260529,6758,ソニーグループ,プライム（内国株式）,3650,電気機器,9,電機・精密,2,TOPIX Core30\n")
                              + "20260529,2914,日本たばこ産業,プライム（内国株式）,3050,食料品,1,食品,4,TOPIX Mid400\n";
    for (const bool strict : {false, true}) {
        std::map<uint16_t, ListedIssue> listed;
        ParseLog log(strict);
        QCOMPARE(parseListedIssues(bytes, "data_j.csv", listed, log), !strict);
        QCOMPARE(log.count(Reject::BadText), 1);
        QCOMPARE(int(log.problems().at(0).line), 3);
        QCOMPARE(log.problems().at(0).file, std::string("data_j.csv"));
        QVERIFY(!listed.count(6758));
        for (const auto& [code, issue] : listed)
            QVERIFY(isUtf8(issue.name) && isUtf8(issue.market));
        if (!strict) {
            QCOMPARE(listed.size(), size_t(2));
            QCOMPARE(QString::fromStdString(listed[2914].name), QStringLiteral("日本たばこ産業"));
        }
    }
}

// 3 MiB of padding is far past the header bound. The second row puts it on the Ticker line of the
// three-line header rather than on the first line.
void TestImportReaders::longHeaderIsRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    const QByteArray padding(3 * 1024 * 1024, 'x');
    QTest::newRow("first line") << "Date,Open,High,Low,Close,Volume," + padding + "\n";
    QTest::newRow("ticker line") << "Price,Close,High,Low,Open,Volume\nTicker,7203.T," + padding + "\nDate,,,,,\n";
}

// Detection gives Unknown. The parser refuses the file with one UnknownFormat problem whose detail
// names the bound, and it leaves the table empty.
void TestImportReaders::longHeaderIsRefused()
{
    QFETCH(QByteArray, head);
    const std::string bytes = (head + "2026-05-26,10,11,9,10,100\n").toStdString();
    const Detected d = detectFormat(bytes);
    QCOMPARE(d.format, InputFormat::Unknown);
    PriceTable table;
    ParseLog log;
    QVERIFY(!parseSingleIssuePrices(bytes, "7203.T.csv", std::nullopt, table, log));
    QVERIFY(table.empty());
    QCOMPARE(log.count(Reject::UnknownFormat), 1);
    QCOMPARE(QString::fromStdString(log.problems().at(0).detail), QStringLiteral("the header line is longer than 64 KiB"));
}

// Four codes: 130A is held as 14371, and 9A7A is skipped and recorded, so three margins are kept.
void TestImportReaders::marginList()
{
    const std::string bytes = cp932("コード,貸借信用区分\n7203,貸借銘柄\n6758,信用銘柄\n130A,貸借銘柄\n9A7A,信用銘柄\n");
    std::map<uint16_t, int> margins;
    ParseLog log;
    QVERIFY(parseMarginList(bytes, "margin.csv", margins, log));
    QCOMPARE(margins.size(), size_t(3));
    QCOMPARE(margins[7203], int(MarginLending));
    QCOMPARE(margins[6758], int(MarginTrading));
    QCOMPARE(margins[14371], int(MarginLending)); // 130A
    QCOMPARE(log.skippedCodes(), std::set<std::string>{"9A7A"});
}

// Each row maps a market text and a size class to a market number, its membership file and whether
// the market was recognised. Prime issues split into 1, 2 or 3 by size class. An unknown market
// falls to 3 with known false.
void TestImportReaders::marketTable_data()
{
    QTest::addColumn<QString>("market");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("known");
    QTest::newRow("prime core") << "プライム（内国株式）" << "TOPIX Core30" << 1 << "TOSYO1A.DAT" << true;
    QTest::newRow("prime large") << "プライム（内国株式）" << "TOPIX Large70" << 1 << "TOSYO1A.DAT" << true;
    QTest::newRow("prime mid") << "プライム（内国株式）" << "TOPIX Mid400" << 2 << "TOSYO1B.DAT" << true;
    QTest::newRow("prime small") << "プライム（内国株式）" << "TOPIX Small 1" << 3 << "TOSYO1C.DAT" << true;
    QTest::newRow("standard") << "スタンダード（内国株式）" << "-" << 4 << "TOSYO2.DAT" << true;
    QTest::newRow("growth") << "グロース（内国株式）" << "-" << 5 << "MOTHERS.DAT" << true;
    QTest::newRow("prime foreign") << "プライム（外国株式）" << "-" << 10 << "GAIKOK.DAT" << true;
    QTest::newRow("growth foreign") << "グロース（外国株式）" << "-" << 10 << "GAIKOK.DAT" << true;
    QTest::newRow("etf") << "ETF・ETN" << "-" << 3 << "TOSYO1C.DAT" << true;
    QTest::newRow("reit") << "REIT・ベンチャーファンド・カントリーファンド・インフラファンド" << "-" << 3 << "TOSYO1C.DAT"
                          << true;
    QTest::newRow("pro market") << "PRO Market" << "-" << 4 << "TOSYO2.DAT" << true;
    QTest::newRow("first section") << "市場第一部（内国株）" << "TOPIX Mid400" << 2 << "TOSYO1B.DAT" << true;
    QTest::newRow("second section") << "市場第二部（内国株）" << "-" << 4 << "TOSYO2.DAT" << true;
    QTest::newRow("mothers") << "マザーズ（内国株）" << "-" << 5 << "MOTHERS.DAT" << true;
    QTest::newRow("jasdaq standard") << "JASDAQ(スタンダード・内国株）" << "-" << 9 << "TENTOU.DAT" << true;
    QTest::newRow("jasdaq growth") << "JASDAQ(グロース・内国株）" << "-" << 9 << "TENTOU.DAT" << true;
    QTest::newRow("unknown") << "月面市場" << "-" << 3 << "TOSYO1C.DAT" << false;
}

void TestImportReaders::marketTable()
{
    QFETCH(QString, market);
    QFETCH(QString, size);
    QFETCH(int, number);
    QFETCH(QString, file);
    const MarketPlace place = marketOf(market.toStdString(), size.toStdString());
    QCOMPARE(place.market, number);
    QTEST(place.known, "known");
    // membershipFileOf turns a market number into an index into kMembershipFiles. Market 10, for
    // both foreign rows, gives GAIKOK.DAT.
    QCOMPARE(QString::fromLatin1(marketfiles::kMembershipFiles[membershipFileOf(place.market)]), file);
    // The attribute carries the market and both marks, and gives them back.
    for (int margin : {int(NoMargin), int(MarginTrading), int(MarginLending)}) {
        // The test expects the attribute to be negative exactly when there is a margin mark, and
        // its magnitude to exceed 20 exactly for lending, with the market and mark both
        // recoverable.
        const int8_t a = attributeOf(number, margin);
        QCOMPARE(marketOfAttribute(a), number);
        QCOMPARE(marginOfAttribute(a), margin);
        QCOMPARE(a < 0, margin != NoMargin);
        QCOMPARE(std::abs(a) > 20, margin == MarginLending);
    }
}

void TestImportReaders::codes_data()
{
    // Held numbers of codes with a letter (quor/issuecode.h): 130A is
    // 10001 + 1 * 3800 + 30 * 19, 1A00 is 10001 + 1 * 3800 + 1900.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown"); // the four characters of an issue; the skipped code's text
    // Short names for the CodeFit values, kept as ints so they fit an int column.
    const int ok = int(CodeFit::Ok), skipped = int(CodeFit::Skipped), two = int(CodeFit::TwoLetters),
              no = int(CodeFit::NotACode);
    QTest::newRow("four digits") << "7203" << ok << 7203 << "7203";
    QTest::newRow("five digits") << "72030" << ok << 7203 << "7203";
    QTest::newRow("yahoo") << "7203.T" << ok << 7203 << "7203";
    QTest::newRow("stooq") << "7203.JP" << ok << 7203 << "7203";
    QTest::newRow("stooq's file name") << "7203.jp" << ok << 7203 << "7203";
    QTest::newRow("blanks around") << " 7203 " << ok << 7203 << "7203";
    QTest::newRow("first issue") << "1301" << ok << 1301 << "1301";
    QTest::newRow("last") << "9999" << ok << 9999 << "9999";
    QTest::newRow("letter code") << "130A" << ok << 14371 << "130A";
    QTest::newRow("letter five") << "130A0" << ok << 14371 << "130A";
    QTest::newRow("letter yahoo") << "130A.T" << ok << 14371 << "130A";
    QTest::newRow("letter stooq") << "130A.JP" << ok << 14371 << "130A";
    QTest::newRow("letter, lower-case suffix") << "130A.jp" << ok << 14371 << "130A";
    QTest::newRow("letter second") << "1A00" << ok << 15701 << "1A00";
    QTest::newRow("letter second five") << "1A000" << ok << 15701 << "1A00";
    // A five-digit code whose last digit is not 0 is skipped, and its text is kept whole as 25935.
    QTest::newRow("preferred share") << "25935" << skipped << 0 << "25935";
    QTest::newRow("letter preferred share") << "130A1" << skipped << 0 << "130A1";
    QTest::newRow("index space") << "1300" << skipped << 0 << "1300";
    // A skipped five-digit code that ends in 0 is shown with that 0 dropped, as 1300.
    QTest::newRow("index space five") << "13000" << skipped << 0 << "1300";
    QTest::newRow("two letters") << "9A7A" << two << 0 << "9A7A";
    QTest::newRow("two letters five") << "9A7A0" << two << 0 << "9A7A";
    QTest::newRow("two letters yahoo") << "9A7A.T" << two << 0 << "9A7A";
    // Only an upper-case letter is taken. 130a and 130B are not codes at all, rather than skipped
    // ones.
    QTest::newRow("lower case") << "130a" << no << 0 << "";
    QTest::newRow("a letter never used") << "130B" << no << 0 << "";
    QTest::newRow("letter first") << "A30A" << no << 0 << "";
    QTest::newRow("word") << "prices" << no << 0 << "";
    QTest::newRow("three digits") << "720" << no << 0 << "";
    QTest::newRow("sign") << "-720" << no << 0 << "";
}

// A code that fits must give the same four characters back through codeText. Skipped and
// two-letter codes are checked through skippedCodeText. A text that is not a code has no text to
// check.
void TestImportReaders::codes()
{
    QFETCH(QString, text);
    QFETCH(int, fit);
    QFETCH(QString, shown);
    uint16_t code = 0;
    QCOMPARE(int(issueCode(text.toStdString(), code)), fit);
    if (fit == int(CodeFit::Ok)) {
        QTEST(int(code), "code");
        QCOMPARE(QString::fromStdString(codeText(code)), shown);
    } else if (fit != int(CodeFit::NotACode)) {
        QCOMPARE(QString::fromStdString(skippedCodeText(text.toStdString())), shown);
    }
}

// A letter code on two days, a two-letter code, a skipped five-digit code and a plain code. Only
// the letter code and the plain code make it into the table.
void TestImportReaders::skippedCodesAreCounted()
{
    const std::string many = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                             "2026-05-27,130A0,100,110,90,100,0,0,10,1000,1\n"
                             "2026-05-28,130A0,100,110,90,100,0,0,10,1000,1\n"
                             "2026-05-27,9A7A0,100,110,90,100,0,0,10,1000,1\n"
                             "2026-05-27,25935,100,110,90,100,0,0,10,1000,1\n"
                             "2026-05-27,72030,100,110,90,100,0,0,10,1000,1\n";
    PriceTable table;
    ParseLog log;
    QVERIFY(parseManyIssuePrices(many, "d.csv", table, log));
    QCOMPARE(table.size(), size_t(2));
    QCOMPARE(rowsOf(table[14371]).size(), size_t(2)); // 130A, as held
    QCOMPARE(rowsOf(table[7203]).size(), size_t(1));
    // 9A7A counts as skipped and, in twoLetterCodes, as two-letter too.
    QCOMPARE(log.skippedCodes(), (std::set<std::string>{"25935", "9A7A"}));
    QCOMPARE(log.twoLetterCodes(), std::set<std::string>{"9A7A"});
    QCOMPARE(log.total(), 0); // skipped, not rejected
    // A one-issue file is named by its code, with a letter too; one named
    // after a code that does not fit is skipped whole.
    QVERIFY(parseSingleIssuePrices("Date,Open,High,Low,Close,Volume\n2026-05-27,1,1,1,1,1\n", "x/285A.T.csv",
                                   std::nullopt, table, log));
    QCOMPARE(table.size(), size_t(3));
    // 285A is held as 10001 + 2 * 3800 + 85 * 19 = 19216.
    QCOMPARE(rowsOf(table[uint16_t(10001 + 2 * 3800 + 85 * 19)]).size(), size_t(1)); // 285A
    QVERIFY(parseSingleIssuePrices("Date,Open,High,Low,Close,Volume\n2026-05-27,1,1,1,1,1\n", "x/2A5A.T.csv",
                                   std::nullopt, table, log));
    // A file named after a two-letter code is skipped whole: the table stays at 3, and 2A5A joins
    // the two-letter set.
    QCOMPARE(table.size(), size_t(3));
    QCOMPARE(log.twoLetterCodes(), (std::set<std::string>{"2A5A", "9A7A"}));
    // Both lines of the summary name them.
    const std::string text = parseLogText(log);
    // The skipped codes are listed in sorted order, the two-letter code from a file name among
    // them.
    QVERIFY2(text.find("  skipped codes: 3 (25935 2A5A 9A7A)\n") != std::string::npos, text.c_str());
    QVERIFY2(text.find("    with two letters, which this version does not hold: 2 (2A5A 9A7A)\n") != std::string::npos,
             text.c_str());
}

// Splits come from three sources: a factor column, a Stock Splits column and a file of splits
// alone.
void TestImportReaders::splitSources()
{
    PriceTable table;
    ParseLog log;
    // The factor column on the ex-date.
    QVERIFY(parseManyIssuePrices("Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                                 "2026-05-26,72030,1000,1000,1000,1000,0,0,10,1,1.0\n"
                                 "2026-05-27,72030,500,510,490,505,0,0,20,1,0.5\n",
                                 "d.csv", table, log));
    // The factor 0.5 is kept on its ex-date row.
    QCOMPARE(rowsOf(table[7203])[1].factor, 0.5);
    // The 1.0 of the first row reads back as 0.0.
    QCOMPARE(rowsOf(table[7203])[0].factor, 0.0);
    // The Stock Splits column.
    QVERIFY(parseSingleIssuePrices("Date,Open,High,Low,Close,Volume,Dividends,Stock Splits\n"
                                   "2026-05-26,500,500,500,500,10,0,0\n2026-05-27,500,510,490,505,20,0,2.0\n",
                                   "6758.T.csv", std::nullopt, table, log));
    // Only the nonzero Stock Splits value, 2.0 on the 27th, becomes a split.
    QCOMPARE(table[6758].splits.size(), size_t(1));
    QCOMPARE(table[6758].splits[0].date, 20260527);
    QCOMPARE(table[6758].splits[0].sharesPerShare, 2.0);
    // A splits file: a split and a consolidation.
    QVERIFY(parseSplits("Code,Date,Ratio\n9984,2026-05-27,1:4\n9983,20260527,10:1\n", "splits.csv", table, log));
    QCOMPARE(table[9984].splits.at(0).sharesPerShare, 4.0);
    QCOMPARE(table[9983].splits.at(0).sharesPerShare, 0.1);
    QCOMPARE(log.total(), 0);
}

// Empty prices with zero volume give a row marked not traded, not a BadNumber as in badInput's
// "some prices empty".
void TestImportReaders::noTradeRows()
{
    PriceTable table;
    ParseLog log;
    QVERIFY(parseManyIssuePrices("Date,Code,Open,High,Low,Close,UpperLimit,LowerLimit,Volume,TurnoverValue,"
                                 "AdjustmentFactor\n"
                                 "2026-05-26,72030,1000,1000,1000,1000,0,0,10,1,1.0\n"
                                 "2026-05-27,72030,,,,,0,0,0,0,1.0\n",
                                 "d.csv", table, log));
    QCOMPARE(log.total(), 0);
    QCOMPARE(rowsOf(table[7203]).size(), size_t(2));
    QVERIFY(rowsOf(table[7203])[0].traded);
    QVERIFY(!rowsOf(table[7203])[1].traded);
}

void TestImportReaders::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file");
    QTest::addColumn<importer::Reject>("reason");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("kept"); // rows read despite it
    const QByteArray head = "Date,Open,High,Low,Close,Volume\n2026-05-26,10,11,9,10,100\n";
    QTest::newRow("missing column") << QByteArray("Date,Open,High,Low,Volume\n2026-05-26,10,11,9,100\n")
                                    << "7203.csv" << Reject::MissingColumn << 1 << 0;
    QTest::newRow("missing close column")
        << QByteArray("Date,Code,O,H,L,UL,LL,Vo,Va,AdjFactor\n2026-05-26,72030,10,11,9,0,0,100,1,1\n") << "d.csv"
        << Reject::MissingColumn << 1 << 0;
    // 30 February does not exist, so the date is rejected as BadDate rather than rolled over.
    QTest::newRow("bad date") << head + "2026-02-30,10,11,9,10,100\n" << "7203.csv" << Reject::BadDate << 3 << 1;
    QTest::newRow("date as text") << head + "yesterday,10,11,9,10,100\n" << "7203.csv" << Reject::BadDate << 3 << 1;
    QTest::newRow("high below low") << head + "2026-05-27,10,9,11,10,100\n" << "7203.csv" << Reject::HighBelowLow
                                    << 3 << 1;
    QTest::newRow("negative volume") << head + "2026-05-27,10,11,9,10,-5\n" << "7203.csv" << Reject::NegativeVolume
                                     << 3 << 1;
    QTest::newRow("bad number") << head + "2026-05-27,10,1x,9,10,100\n" << "7203.csv" << Reject::BadNumber << 3 << 1;
    QTest::newRow("some prices empty") << head + "2026-05-27,10,,9,10,100\n" << "7203.csv" << Reject::BadNumber << 3
                                       << 1;
    QTest::newRow("short row") << head + "2026-05-27,10,11\n" << "7203.csv" << Reject::ShortRow << 3 << 1;
    QTest::newRow("unknown format") << QByteArray("Symbol,Last,Bid\n7203,1,2\n") << "7203.csv"
                                    << Reject::UnknownFormat << 0 << 0;
    QTest::newRow("no code") << head << "prices.csv" << Reject::NoCode << 0 << 0;
    QTest::newRow("future date") << head + "2199-12-31,10,11,9,10,100\n" << "7203.csv" << Reject::FutureDate << 3 << 1;
    // The second 2026-05-26 is rejected; the first row of that date stays.
    QTest::newRow("repeated date") << head + "2026-05-26,20,21,19,20,100\n" << "7203.csv" << Reject::RepeatedDate << 3
                                   << 1;
    QTest::newRow("bad code") << QByteArray("Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                                            "2026-05-27,72030,10,11,9,10,0,0,1,1,1\n2026-05-27,??,10,11,9,10,0,0,1,1,1\n")
                              << "d.csv" << Reject::BadCode << 3 << 1;
}

// The parse's return value is not checked here. Exactly one problem must be logged, with its file
// and line, and a log that is not strict must not have stopped.
void TestImportReaders::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file);
    QFETCH(importer::Reject, reason);
    QFETCH(int, line);
    QFETCH(int, kept);
    PriceTable table;
    ParseLog log;
    readPrices(bytes.toStdString(), file.toStdString(), table, log);
    QCOMPARE(log.total(), 1);
    QCOMPARE(log.count(reason), 1);
    QCOMPARE(log.problems().size(), size_t(1));
    QCOMPARE(QString::fromStdString(log.problems()[0].file), file);
    QCOMPARE(int(log.problems()[0].line), line);
    size_t rows = 0;
    for (const auto& [code, series] : table)
        rows += series.rowCount();
    QCOMPARE(int(rows), kept);
    QVERIFY(!log.stopped());
}

void TestImportReaders::strictStopsAtFirst()
{
    const std::string bytes = "Date,Open,High,Low,Close,Volume\n2026-05-25,10,11,9,10,100\n"
                              "2026-05-26,10,9,11,10,100\n2026-05-27,10,11,9,10,-1\n2026-05-28,10,11,9,10,100\n";
    PriceTable loose;
    ParseLog skipping;
    // Without strict, both bad rows are logged and the two good ones kept.
    QVERIFY(parseSingleIssuePrices(bytes, "7203.csv", std::nullopt, loose, skipping));
    QCOMPARE(skipping.total(), 2);
    QCOMPARE(rowsOf(loose[7203]).size(), size_t(2));

    PriceTable strict;
    ParseLog stopping(true);
    QVERIFY(!parseSingleIssuePrices(bytes, "7203.csv", std::nullopt, strict, stopping));
    QVERIFY(stopping.stopped());
    QCOMPARE(stopping.total(), 1);
    QCOMPARE(int(stopping.problems()[0].line), 3);
    QCOMPARE(rowsOf(strict[7203]).size(), size_t(1));
}

void TestImportReaders::repeatedDateKeepsTheFirstRow()
{
    // Newest first, two issues interleaved; 7203 lists the 26th twice and the
    // 27th twice, far apart.
    const std::string bytes = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n"
                              "2026-05-27,72030,10,11,9,10,0,0,1,1,1\n"
                              "2026-05-27,67580,10,11,9,10,0,0,1,1,1\n"
                              "2026-05-26,72030,10,11,9,10,0,0,1,1,1\n"
                              "2021-01-04,72030,10,11,9,10,0,0,1,1,1\n"
                              "2026-05-26,67580,10,11,9,10,0,0,1,1,1\n"
                              "2026-05-26,72030,20,21,19,20,0,0,1,1,1\n"
                              "2026-05-27,72030,30,31,29,30,0,0,1,1,1\n";
    PriceTable table;
    ParseLog log;
    QVERIFY(parseManyIssuePrices(bytes, "d.csv", table, log));
    QCOMPARE(log.total(), 2);
    QCOMPARE(log.count(Reject::RepeatedDate), 2);
    QCOMPARE(int(log.problems()[0].line), 7);
    QCOMPARE(int(log.problems()[1].line), 8);
    QCOMPARE(rowsOf(table[7203]).size(), size_t(3));
    QCOMPARE(rowsOf(table[6758]).size(), size_t(2));
    // Every kept 7203 row has close 10, the values of its first row for each date.
    for (const DayRow& row : rowsOf(table[7203]))
        QCOMPARE(row.close, 10.0);

    PriceTable strict;
    ParseLog stopping(true);
    QVERIFY(!parseManyIssuePrices(bytes, "d.csv", strict, stopping));
    QCOMPARE(int(stopping.problems().at(0).line), 7);
}

void TestImportReaders::datesAfterTomorrowAreRejected()
{
    const std::string bytes = "Date,Open,High,Low,Close,Volume\n2026-05-30,10,11,9,10,100\n2026-05-31,10,11,9,10,100\n";
    PriceTable table;
    ParseLog log;
    log.setLatestDate(20260530);
    QVERIFY(parseSingleIssuePrices(bytes, "7203.csv", std::nullopt, table, log));
    QCOMPARE(rowsOf(table[7203]).size(), size_t(1));
    QCOMPARE(rowsOf(table[7203])[0].date, 20260530);
    QCOMPARE(log.count(Reject::FutureDate), 1);
    QCOMPARE(int(log.problems().at(0).line), 3);

    // By default the latest date taken is tomorrow.
    const QDate today = QDate::currentDate();
    PriceTable now;
    ParseLog byDefault;
    const std::string todays = "Date,Open,High,Low,Close,Volume\n" + today.toString(Qt::ISODate).toStdString()
                               + ",10,11,9,10,100\n" + today.addDays(3).toString(Qt::ISODate).toStdString()
                               + ",10,11,9,10,100\n";
    QVERIFY(parseSingleIssuePrices(todays, "7203.csv", std::nullopt, now, byDefault));
    QCOMPARE(rowsOf(now[7203]).size(), size_t(1));
    QCOMPARE(byDefault.count(Reject::FutureDate), 1);
}

void TestImportReaders::rowsAreReportedWhileReading()
{
    // 140000 rows spread over 8000 codes, from 1301 on. i / 8000 runs 0 to 17, so the dates run
    // from the 10th to the 27th.
    std::string bytes = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    for (int i = 0; i < 140000; ++i)
        bytes += "2026-05-" + std::to_string(10 + i / 8000) + "," + std::to_string(1301 + i % 8000) + "0,10,11,9,10,0,0,1,1,1\n";
    std::vector<int64_t> seen;
    ParseLog log;
    log.onRows([&](int64_t rows) { seen.push_back(rows); });
    PriceTable table;
    QVERIFY(parseManyIssuePrices(bytes, "d.csv", table, log));
    // The callback fires at each multiple of 65536 rows, 65536 and 131072, and not for the
    // remaining 8864 rows.
    QCOMPARE(seen, (std::vector<int64_t>{65536, 131072}));
}

void TestImportReaders::twoPartsReadAsOne_data()
{
    QTest::addColumn<int>("faults");       // bad rows in each half
    QTest::addColumn<bool>("repeatAcross"); // the second half repeats a date of the first
    QTest::addColumn<int>("partsKept");
    QTest::newRow("clean halves") << 0 << false << 2;
    QTest::newRow("bad rows in both halves") << 8 << false << 2;
    // Forty faults in each half, five a day.
    QTest::newRow("more problems than are kept") << 40 << false << 2;
    // A date of the first half repeated in the second means only one part is kept, yet the results
    // must match a single pass.
    QTest::newRow("a date of the first half again") << 8 << true << 1;
}

// A file read in two halves at once gives what one pass gives: the same rows
// of the same issues in the same order, the same splits, the same problems
// with the same line numbers, and the same skipped codes.
void TestImportReaders::twoPartsReadAsOne()
{
    QFETCH(int, faults);
    QFETCH(bool, repeatAcross);
    QFETCH(int, partsKept);
    const std::string text = mixedManyIssueFile(faults, repeatAcross);
    PriceTable one, two;
    ParseLog oneLog, twoLog;
    // Each ReadParts gives the number of parts asked for. After the parse, partsRead says how many
    // were kept.
    ReadParts onePart{1}, twoParts{2};
    QVERIFY(parseManyIssuePrices(text, "d.csv", one, oneLog, &onePart));
    QVERIFY(parseManyIssuePrices(text, "d.csv", two, twoLog, &twoParts));
    QCOMPARE(onePart.partsRead, 1);
    QCOMPARE(twoParts.partsRead, partsKept);

    // Each half holds faults bad rows, plus one more when the repeat is added. For 8 faults with
    // the repeat that is 17.
    QCOMPARE(oneLog.total(), int64_t(2 * faults + repeatAcross));
    QCOMPARE(twoLog.total(), oneLog.total());
    for (int r = 0; r < int(Reject::Count); ++r)
        QCOMPARE(twoLog.count(Reject(r)), oneLog.count(Reject(r)));
    QCOMPARE(twoLog.problems().size(), oneLog.problems().size());
    for (size_t i = 0; i < oneLog.problems().size(); ++i) {
        const Problem &a = oneLog.problems()[i], &b = twoLog.problems()[i];
        QCOMPARE(int(b.reason), int(a.reason));
        QCOMPARE(b.line, a.line);
        QCOMPARE(b.detail, a.detail);
    }
    if (faults > 0) // the last problem kept lies in the second half
        QVERIFY(oneLog.problems().back().line > int64_t(std::count(text.begin(), text.end(), '\n') / 2));
    QCOMPARE(twoLog.skippedCodes(), oneLog.skippedCodes());
    QCOMPARE(twoLog.twoLetterCodes(), oneLog.twoLetterCodes());

    QCOMPARE(two.size(), one.size());
    // The skipped index and two-letter rows add no issue, so only the four codes remain.
    QCOMPARE(one.size(), size_t(4));
    for (const auto& [code, series] : one) {
        QVERIFY(two.count(code));
        const std::vector<DayRow> a = rowsOf(series), b = rowsOf(two[code]);
        QCOMPARE(b.size(), a.size());
        QVERIFY(a.size() >= 27);
        for (size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].date, a[i].date);
            QCOMPARE(b[i].traded, a[i].traded);
            QCOMPARE(b[i].adjusted, a[i].adjusted);
            QCOMPARE(b[i].open, a[i].open);
            QCOMPARE(b[i].high, a[i].high);
            QCOMPARE(b[i].low, a[i].low);
            QCOMPARE(b[i].close, a[i].close);
            QCOMPARE(b[i].volume, a[i].volume);
            QCOMPARE(b[i].factor, a[i].factor);
        }
        QCOMPARE(two[code].splits.size(), series.splits.size());
    }
}

// Each text maps to the YYYYMMDD number expected, or 0 when it must not parse.
void TestImportReaders::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("date"); // 0: does not parse
    QTest::newRow("iso") << "2026-05-27" << 20260527;
    QTest::newRow("zone") << "2026-05-27 00:00:00+09:00" << 20260527;
    QTest::newRow("slashes") << "2026/05/27" << 20260527;
    QTest::newRow("short slashes") << "2026/5/7" << 20260507;
    QTest::newRow("digits") << "20260527" << 20260527;
    QTest::newRow("leap day") << "2024-02-29" << 20240229;
    // The calendar is checked: 29 February is taken in 2024 but not in 2026.
    QTest::newRow("no leap day") << "2026-02-29" << 0;
    QTest::newRow("month 13") << "2026-13-01" << 0;
    // The separators must match, and nothing may follow the date.
    QTest::newRow("mixed separators") << "2026-05/27" << 0;
    QTest::newRow("trailing text") << "2026-05-27x" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestImportReaders::dates()
{
    QFETCH(QString, text);
    QFETCH(int, date);
    int32_t ymd = 0;
    QCOMPARE(parseDate(text.toStdString(), ymd), date != 0);
    if (date)
        QCOMPARE(int(ymd), date);
}

// Each text maps to the expected NumberResult and, for Ok, its value. Thousands separators and
// blanks around the number are taken. "-" counts as empty like "", while nan and inf are Bad.
void TestImportReaders::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "3065" << int(NumberResult::Ok) << 3065.0;
    QTest::newRow("fraction") << "3065.5" << int(NumberResult::Ok) << 3065.5;
    QTest::newRow("thousands") << "1,234,567" << int(NumberResult::Ok) << 1234567.0;
    QTest::newRow("blanks") << " 12 " << int(NumberResult::Ok) << 12.0;
    QTest::newRow("exponent") << "4.0e9" << int(NumberResult::Ok) << 4.0e9;
    QTest::newRow("empty") << "" << int(NumberResult::Empty) << 0.0;
    QTest::newRow("dash") << "-" << int(NumberResult::Empty) << 0.0;
    QTest::newRow("letters") << "12a" << int(NumberResult::Bad) << 0.0;
    QTest::newRow("nan") << "nan" << int(NumberResult::Bad) << 0.0;
    QTest::newRow("infinity") << "inf" << int(NumberResult::Bad) << 0.0;
}

void TestImportReaders::numbers()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    double value = 0;
    QCOMPARE(int(parseNumber(text.toStdString(), value)), result);
    if (result == int(NumberResult::Ok))
        QTEST(value, "value");
}

// Plain decimals take a short path of their own; it must give every bit of
// what the general conversion gives, at the edges of its range too.
void TestImportReaders::numbersAgreeWithFromChars()
{
    // Edge cases by hand: signed zero, integers of 15 and 16 digits near the limit of exact
    // doubles, a long fraction, leading zeros, and forms such as "12.", ".5", "1e3" and "1.2.3",
    // whose result must follow from_chars.
    std::vector<std::string> texts = {"0", "-0", "0.0", "1.0", "0.5", "-12.25", "999999999999999",
                                      "9999999999999999", "0.000000000000001", "123456789.012345",
                                      "1234567890123456", "00012", "12.", ".5", "1e3", "1.2.3", "--1"};
    // A xorshift generator with a fixed seed, so every run tests the same 200000 texts.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // 1 to 16 digits, of which 0 to all are after the point, and one text in five is negative.
        // When every digit is a fraction, the text starts with "0.".
        const int digits = 1 + int(state % 16);
        const int fraction = int((state >> 8) % uint64_t(digits + 1));
        std::string text = (state >> 20) % 5 == 0 ? "-" : "";
        uint64_t bits = state >> 24;
        // A second generator supplies the digits. (bits >> 60) % 10 turns its top four bits into a
        // digit.
        for (int k = 0; k < digits; ++k, bits = bits * 6364136223846793005ull + 1442695040888963407ull) {
            if (k == digits - fraction && fraction > 0)
                text += k == 0 ? "0." : ".";
            text += char('0' + (bits >> 60) % 10);
        }
        texts.push_back(text);
    }
    // parseNumber must succeed exactly when from_chars reads the whole text. memcmp then requires
    // the same bits, so even -0 against 0 would count as a mismatch.
    for (const std::string& text : texts) {
        double expected = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
        const bool whole = ec == std::errc() && end == text.data() + text.size();
        double value = 0;
        const NumberResult result = parseNumber(text, value);
        QVERIFY2((result == NumberResult::Ok) == whole, text.c_str());
        if (whole)
            QVERIFY2(std::memcmp(&value, &expected, sizeof value) == 0, text.c_str());
    }
}

QTEST_GUILESS_MAIN(TestImportReaders)
#include "tst_ImportReaders.moc"
