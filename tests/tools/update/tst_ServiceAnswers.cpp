// The service's listed issues and bars read into the importer's data: the
// codes of the rows, letters included, the market of an issue by its product
// category, an issue listed twice, and the split of a bar refused for its prices.
#include <QtTest>

#include "MarketMap.h"
#include "ServiceAnswers.h"

// Qt Test fixture that feeds hand-built JSON pages to readBarsPage and readMasterPage and checks
// three things: what each parser keeps, what it logs in its ParseLog, and what lands in its output
// containers. Each `_data` slot supplies rows for the slot of the same name without the suffix.
class TestServiceAnswers : public QObject {
    Q_OBJECT
private slots:
    void rowCodes_data();
    void rowCodes();
    void masterMarket_data();
    void masterMarket();
    void repeatedListing();
    void refusedRowKeepsItsFactor_data();
    void refusedRowKeepsItsFactor();
};

void TestServiceAnswers::rowCodes_data()
{
    QTest::addColumn<QByteArray>("code"); // as the service sends it
    QTest::addColumn<int>("held");        // -1: the row is not kept
    QTest::addColumn<QString>("skipped"); // as the summary names it; empty: not skipped
    // Set only for the "two letters" row. It says whether twoLetterCodes() in each log must hold
    // the code as well as skippedCodes().
    QTest::addColumn<bool>("twoLetters");
    QTest::newRow("four digits") << QByteArray("72030") << 7203 << "" << false;
    QTest::newRow("a letter") << QByteArray("130A0") << 14371 << "" << false; // 10001 + 1 * 3800 + 30 * 19
    QTest::newRow("a letter second") << QByteArray("1A000") << 15701 << "" << false; // 10001 + 3800 + 1900
    QTest::newRow("two letters") << QByteArray("9A7A0") << -1 << "9A7A" << true;
    // The summary's name for a skipped code is not always four characters: here all five are
    // named, while the next row names four.
    QTest::newRow("preferred share") << QByteArray("25935") << -1 << "25935" << false;
    QTest::newRow("index code") << QByteArray("13000") << -1 << "1300" << false;
    // A letter the code scheme does not use is neither held nor named as skipped, so rowCodes
    // counts it as refused: BadCode twice in each log, once per copy of the row.
    QTest::newRow("a letter never used") << QByteArray("130B0") << -1 << "" << false;
}

// The code of a row of bars and of a listing, given twice: a code with a
// letter is an issue like the four-digit ones (its second row of the day
// refused as repeated), one with two letters is skipped and named as such,
// one that is no code refused.
void TestServiceAnswers::rowCodes()
{
    QFETCH(QByteArray, code);
    QFETCH(int, held);
    QFETCH(QString, skipped);
    QFETCH(bool, twoLetters);
    // The same row is sent twice on one page. A kept code therefore appears once in rows and once
    // as RepeatedDate, and a refused code counts twice as BadCode.
    const QByteArray bar = R"({"Date":"2025-02-03","Code":")" + code + R"(","O":100,"H":110,"L":90,"C":100,"Vo":10})";
    update::DayBars bars;
    bars.day = 20250203;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    // Joining bar + ',' + bar makes one JSON array of two objects. The call must return true for
    // every row, refused ones included, because refusals are logged rather than returned as
    // errors.
    QVERIFY2(update::readBarsPage(R"({"data":[)" + (bar + ',' + bar).toStdString() + "]}", "bars", bars, log, end, error),
             error.c_str());
    // The listing page repeats its row too, so the master parser's duplicate handling is checked
    // against the same counts as the bars'.
    const QByteArray listing = R"({"Code":")" + code + R"(","CoName":"X","Mkt":"0113"})";
    std::map<uint16_t, importer::ListedIssue> listed;
    importer::ParseLog listLog;
    QVERIFY2(update::readMasterPage(R"({"data":[)" + (listing + ',' + listing).toStdString() + "]}", "master", listed,
                                    listLog, end, error),
             error.c_str());
    for (const importer::ParseLog* l : {&log, &listLog}) {
        QCOMPARE(l->skippedCodes().size(), size_t(skipped.isEmpty() ? 0 : 1));
        if (!skipped.isEmpty())
            QCOMPARE(QString::fromStdString(*l->skippedCodes().begin()), skipped);
        QCOMPARE(l->twoLetterCodes().size(), size_t(twoLetters ? 1 : 0));
        // Neither held nor named as skipped: in the data above this is only the "a letter never
        // used" row.
        const bool refused = held < 0 && skipped.isEmpty();
        QCOMPARE(l->count(importer::Reject::BadCode), int64_t(refused ? 2 : 0));
        QCOMPARE(l->count(importer::Reject::RepeatedDate), int64_t(held >= 0 ? 1 : 0));
    }
    QCOMPARE(bars.rows.size(), size_t(held >= 0 ? 1 : 0));
    QCOMPARE(listed.size(), size_t(held >= 0 ? 1 : 0));
    if (held >= 0) {
        QCOMPARE(int(bars.rows[0].first), held);
        // seen is indexed by the internal number, so it must reach past 9999. For example, "1A000"
        // sets bit 15701.
        QVERIFY(bars.seen.test(size_t(held)));
        // Both the map key and the ListedIssue's own code hold the internal number, not the
        // five-character code sent.
        QCOMPARE(int(listed.begin()->first), held);
        QCOMPARE(int(listed.begin()->second.code), held);
    }
}

void TestServiceAnswers::masterMarket_data()
{
    QTest::addColumn<QByteArray>("fields"); // the row's market fields
    QTest::addColumn<int>("market");
    QTest::newRow("domestic stock on Prime") << QByteArray(R"("Mkt":"0111","ProdCat":"011","ScaleCat":"TOPIX Core30")")
                                             << int(importer::Large);
    QTest::newRow("foreign stock on Prime") << QByteArray(R"("Mkt":"0111","ProdCat":"021")") << int(importer::Foreign);
    QTest::newRow("foreign stock on Standard") << QByteArray(R"("Mkt":"0112","ProdCat":"021")") << int(importer::Foreign);
    QTest::newRow("foreign stock on Growth") << QByteArray(R"("Mkt":"0113","ProdCat":"021")") << int(importer::Foreign);
    QTest::newRow("foreign depositary receipt") << QByteArray(R"("Mkt":"0111","ProdCat":"024")") << int(importer::Foreign);
    // ProdCat sent as the JSON number 21 instead of the string "021" must still read as the
    // foreign category.
    QTest::newRow("category as a number") << QByteArray(R"("Mkt":"0112","ProdCat":21)") << int(importer::Foreign);
    QTest::newRow("domestic stock on Standard") << QByteArray(R"("Mkt":"0112","ProdCat":"011")") << int(importer::Second);
    QTest::newRow("no category") << QByteArray(R"("Mkt":"0113")") << int(importer::Mothers);
}

void TestServiceAnswers::masterMarket()
{
    QFETCH(QByteArray, fields);
    QFETCH(int, market);
    // Code 13010 is stored under 1301, the same four-digit conversion the "four digits" row of
    // rowCodes shows for 72030.
    const QByteArray page = R"({"data":[{"Date":"2025-01-06","Code":"13010","CoName":"X",)" + fields + "}]}";
    std::map<uint16_t, importer::ListedIssue> listed;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    QVERIFY2(update::readMasterPage(page.toStdString(), "master", listed, log, end, error), error.c_str());
    QCOMPARE(int(listed.size()), 1);
    const importer::ListedIssue& issue = listed.at(1301);
    const importer::MarketPlace place = importer::marketOf(issue.market, issue.sizeClass);
    // Every row must map to a known place; on failure the raw market string is printed.
    QVERIFY2(place.known, issue.market.c_str());
    QCOMPARE(place.market, market);
}

// The first row of an issue listed twice counts, and the second is logged.
void TestServiceAnswers::repeatedListing()
{
    // Two listings of one code, with different names and markets, on one page.
    const std::string page = R"({"data":[{"Code":"13010","CoName":"First","Mkt":"0111","ProdCat":"011"},)"
                             R"({"Code":"13010","CoName":"Second","Mkt":"0113","ProdCat":"011"}]})";
    std::map<uint16_t, importer::ListedIssue> listed;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    QVERIFY2(update::readMasterPage(page, "master", listed, log, end, error), error.c_str());
    QCOMPARE(listed.at(1301).name, std::string("First"));
    // A repeated listing is counted under the same reject kind as a repeated bar day; only the
    // problem's detail, "listed again", tells them apart.
    QCOMPARE(log.count(importer::Reject::RepeatedDate), int64_t(1));
    QVERIFY(QString::fromStdString(log.problems().at(0).detail).contains("listed again"));
}

void TestServiceAnswers::refusedRowKeepsItsFactor_data()
{
    QTest::addColumn<QByteArray>("prices");
    QTest::addColumn<bool>("kept");  // the row is kept
    QTest::addColumn<int>("factors"); // factors of refused rows
    QTest::newRow("good row") << QByteArray(R"("O":100,"H":110,"L":90,"C":100,"Vo":10)") << true << 0;
    QTest::newRow("high below low") << QByteArray(R"("O":100,"H":90,"L":110,"C":100,"Vo":10)") << false << 1;
    QTest::newRow("negative volume") << QByteArray(R"("O":100,"H":110,"L":90,"C":100,"Vo":-1)") << false << 1;
    QTest::newRow("a price not a number") << QByteArray(R"("O":"x","H":110,"L":90,"C":100,"Vo":10)") << false << 1;
    QTest::newRow("negative price") << QByteArray(R"("O":-1,"H":110,"L":90,"C":100,"Vo":10)") << false << 1;
}

void TestServiceAnswers::refusedRowKeepsItsFactor()
{
    QFETCH(QByteArray, prices);
    QFETCH(bool, kept);
    QFETCH(int, factors);
    // Every row carries AdjFactor 0.5, so the test can see whether a refused row's factor survives
    // apart from the row.
    const QByteArray page = R"({"data":[{"Date":"2025-02-03","Code":"13010",)" + prices + R"(,"AdjFactor":0.5}]})";
    update::DayBars bars;
    bars.day = 20250203;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    QVERIFY2(update::readBarsPage(page.toStdString(), "bars", bars, log, end, error), error.c_str());
    // A refused row must be absent from rows, yet its factor must land in refusedFactors paired
    // with 1301. That way the split recorded on a bad row is not lost with its prices.
    QCOMPARE(bars.rows.size(), size_t(kept ? 1 : 0));
    if (kept)
        QCOMPARE(bars.rows[0].second.factor, 0.5);
    QCOMPARE(int(bars.refusedFactors.size()), factors);
    if (factors) {
        QCOMPARE(int(bars.refusedFactors[0].first), 1301);
        QCOMPARE(bars.refusedFactors[0].second, 0.5);
    }
}

QTEST_GUILESS_MAIN(TestServiceAnswers)
#include "tst_ServiceAnswers.moc"
