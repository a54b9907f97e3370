// The service's listed issues and bars read into the importer's data: the
// market of an issue by its product category, an issue listed twice, and the
// split of a bar refused for its prices.
#include <QtTest>

#include "MarketMap.h"
#include "ServiceAnswers.h"

class TestServiceAnswers : public QObject {
    Q_OBJECT
private slots:
    void masterMarket_data();
    void masterMarket();
    void repeatedListing();
    void refusedRowKeepsItsFactor_data();
    void refusedRowKeepsItsFactor();
};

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
    QTest::newRow("category as a number") << QByteArray(R"("Mkt":"0112","ProdCat":21)") << int(importer::Foreign);
    QTest::newRow("domestic stock on Standard") << QByteArray(R"("Mkt":"0112","ProdCat":"011")") << int(importer::Second);
    QTest::newRow("no category") << QByteArray(R"("Mkt":"0113")") << int(importer::Mothers);
}

void TestServiceAnswers::masterMarket()
{
    QFETCH(QByteArray, fields);
    QFETCH(int, market);
    const QByteArray page = R"({"data":[{"Date":"2025-01-06","Code":"13010","CoName":"X",)" + fields + "}]}";
    std::map<uint16_t, importer::ListedIssue> listed;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    QVERIFY2(update::readMasterPage(page.toStdString(), "master", listed, log, end, error), error.c_str());
    QCOMPARE(int(listed.size()), 1);
    const importer::ListedIssue& issue = listed.at(1301);
    const importer::MarketPlace place = importer::marketOf(issue.market, issue.sizeClass);
    QVERIFY2(place.known, issue.market.c_str());
    QCOMPARE(place.market, market);
}

// The first row of an issue listed twice counts, and the second is logged.
void TestServiceAnswers::repeatedListing()
{
    const std::string page = R"({"data":[{"Code":"13010","CoName":"First","Mkt":"0111","ProdCat":"011"},)"
                             R"({"Code":"13010","CoName":"Second","Mkt":"0113","ProdCat":"011"}]})";
    std::map<uint16_t, importer::ListedIssue> listed;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    QVERIFY2(update::readMasterPage(page, "master", listed, log, end, error), error.c_str());
    QCOMPARE(listed.at(1301).name, std::string("First"));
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
    const QByteArray page = R"({"data":[{"Date":"2025-02-03","Code":"13010",)" + prices + R"(,"AdjFactor":0.5}]})";
    update::DayBars bars;
    bars.day = 20250203;
    importer::ParseLog log;
    update::PageEnd end;
    std::string error;
    QVERIFY2(update::readBarsPage(page.toStdString(), "bars", bars, log, end, error), error.c_str());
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
