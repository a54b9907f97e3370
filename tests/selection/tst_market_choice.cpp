/*
 * Tests how a market choice becomes a caption and which issue codes a market or a choice admits. A
 * MarketChoice is an indexable set of flags built here by choose. Admission reads
 * market::StartupTables, per-market code tables plus an attribute per code, and the tests fill
 * only the entries one row needs. marketAdmits is checked for one market, and choiceAdmits for a
 * choice holding just that market, which must agree.
 */
#include <QtTest>
#include <memory>

#include "selection/MarketChoice.h"

using namespace selection;

// Lets MarketChoice be used as a QTest data column.
Q_DECLARE_METATYPE(selection::MarketChoice)

namespace {
MarketChoice choose(std::initializer_list<int> indices)
{
    // Starts with every market off, so only the listed indices are on.
    MarketChoice c{};
    for (int i : indices)
        c[i] = true;
    return c;
}
} // namespace

class TestMarketChoice : public QObject {
    Q_OBJECT
private slots:
    void caption_data()
    {
        QTest::addColumn<MarketChoice>("choice");
        QTest::addColumn<QString>("caption");
        // No market chosen gives an empty caption.
        QTest::newRow("none") << choose({}) << QString();
        QTest::newRow("東証全 + １部 + ＨＣ")
            << choose({MarketToshoAll, MarketTosho1, MarketHercules})
            << QString::fromUtf8("東証全.東証１部銘柄.ＨＣ銘柄");
        QTest::newRow("only 名証") << choose({MarketMeisho}) << QString::fromUtf8("名証銘柄");
        // Names come out in a fixed market order joined by '.', whatever order they were chosen
        // in.
        QTest::newRow("order of the names")
            << choose({MarketGaikoku, MarketJasdaq, MarketHercules, MarketMeisho, MarketMothers,
                       MarketShinyo, MarketDaisho, MarketTosho2, MarketTosho1})
            << QString::fromUtf8("東証１部銘柄.東証２部銘柄.大証銘柄.東証信用銘柄.東証マザ.名証銘柄."
                                 "ＨＣ銘柄.ＪＱ銘柄.外国銘柄");
        QTest::newRow("only 東証全") << choose({MarketToshoAll}) << QString::fromUtf8("東証全");
    }
    void caption()
    {
        QFETCH(MarketChoice, choice);
        QFETCH(QString, caption);
        QCOMPARE(marketCaption(choice), caption);
    }

    // Margin issues (東証信用 members) count for the Tokyo sections by their attribute.
    void admission_data()
    {
        QTest::addColumn<int>("market");
        QTest::addColumn<QByteArray>("tables"); // member tables of the code
        QTest::addColumn<int>("attribute");
        QTest::addColumn<bool>("admitted");
        // A code in the margin table is admitted to １部 with attribute -11 or -1, but not +11 or
        // -2, and not without the margin table.
        QTest::newRow("１部 member") << int(MarketTosho1) << QByteArray("1") << 1 << true;
        QTest::newRow("１部 margin -11") << int(MarketTosho1) << QByteArray("S") << -11 << true;
        QTest::newRow("１部 margin -1") << int(MarketTosho1) << QByteArray("S") << -1 << true;
        QTest::newRow("１部 margin +11") << int(MarketTosho1) << QByteArray("S") << 11 << false;
        QTest::newRow("１部 margin -2") << int(MarketTosho1) << QByteArray("S") << -2 << false;
        QTest::newRow("１部 attribute -11 but no margin") << int(MarketTosho1) << QByteArray("") << -11 << false;
        // ２部 takes margin members with -4 or -14, and 東証全 takes those with -13 or -3; 東証全 also
        // takes ２部 and foreign members but not マザーズ-only ones.
        QTest::newRow("２部 margin -4") << int(MarketTosho2) << QByteArray("S") << -4 << true;
        QTest::newRow("２部 margin -14") << int(MarketTosho2) << QByteArray("S") << -14 << true;
        QTest::newRow("２部 margin -1") << int(MarketTosho2) << QByteArray("S") << -1 << false;
        QTest::newRow("全 margin -13") << int(MarketToshoAll) << QByteArray("S") << -13 << true;
        QTest::newRow("全 margin -3") << int(MarketToshoAll) << QByteArray("S") << -3 << true;
        QTest::newRow("全 margin -4") << int(MarketToshoAll) << QByteArray("S") << -4 << false;
        QTest::newRow("全 margin -128") << int(MarketToshoAll) << QByteArray("S") << -128 << false;
        QTest::newRow("全 foreign") << int(MarketToshoAll) << QByteArray("G") << 10 << true;
        QTest::newRow("全 ２部") << int(MarketToshoAll) << QByteArray("2") << 4 << true;
        QTest::newRow("全 マザーズ only") << int(MarketToshoAll) << QByteArray("M") << 5 << false;
        QTest::newRow("信用") << int(MarketShinyo) << QByteArray("S") << 3 << true;
        QTest::newRow("大証") << int(MarketDaisho) << QByteArray("D") << 6 << true;
        // The remaining markets each admit their own table: a ＨＣ-table code is not a 大証 code.
        QTest::newRow("大証 not ＨＣ") << int(MarketDaisho) << QByteArray("N") << 7 << false;
        QTest::newRow("ＨＣ") << int(MarketHercules) << QByteArray("N") << 7 << true;
        QTest::newRow("名証") << int(MarketMeisho) << QByteArray("E") << 8 << true;
        QTest::newRow("JASDAQ") << int(MarketJasdaq) << QByteArray("T") << 9 << true;
        QTest::newRow("外国") << int(MarketGaikoku) << QByteArray("G") << 10 << true;
        QTest::newRow("マザーズ") << int(MarketMothers) << QByteArray("M") << 5 << true;
        QTest::newRow("マザーズ not ２部") << int(MarketMothers) << QByteArray("2") << 4 << false;
    }
    void admission()
    {
        QFETCH(int, market);
        QFETCH(QByteArray, tables);
        QFETCH(int, attribute);
        QFETCH(bool, admitted);
        // Fresh tables, so code 4751 is listed only in the tables named by the row.
        auto t = std::make_unique<market::StartupTables>();
        const int code = 4751;
        auto& m = t->markets;
        for (char c : tables) {
            // Each letter picks a table; any other letter, such as the 'T' rows use, falls to
            // TentouTable.
            market::CodeTable* table = c == '1'   ? &m.Tosyo1Table
                                       : c == '2' ? &m.Tosyo2Table
                                       : c == 'S' ? &m.ToshinTable
                                       : c == 'G' ? &m.GaikokTable
                                       : c == 'M' ? &m.MothersTable
                                       : c == 'D' ? &m.DaisyoTable
                                       : c == 'N' ? &m.NasdaqjTable
                                       : c == 'E' ? &m.MeisyoTable
                                                  : &m.TentouTable;
            (*table)[code] = 1;
        }
        // The attribute is held as int8_t, so rows stay within its range, -128 included.
        t->attributes[code] = static_cast<int8_t>(attribute);
        QCOMPARE(marketAdmits(market, code, *t), admitted);
        MarketChoice c{};
        c[market] = true;
        QCOMPARE(choiceAdmits(c, code, *t), admitted);
        // An empty choice admits nothing, whatever the tables say.
        QVERIFY(!choiceAdmits(MarketChoice{}, code, *t));
    }

    void codesOutsideTheSpace()
    {
        auto t = std::make_unique<market::StartupTables>();
        // Negative codes, codes above 48000 and an unknown market index such as 42 are all
        // refused.
        QVERIFY(!marketAdmits(MarketTosho1, -1, *t));
        QVERIFY(!marketAdmits(MarketTosho1, 48001, *t));
        QVERIFY(!marketAdmits(42, 1301, *t));
        // 10000 is the empty slot: even a damaged table that lists it admits no such code.
        t->markets.Tosyo1Table[quor::kEmptyCode] = 1;
        QVERIFY(!marketAdmits(MarketTosho1, quor::kEmptyCode, *t));
        // parseIssueCode gives a letter code's held number, and such a code is admitted through
        // the tables like any other.
        const int code130A = quor::parseIssueCode("130A").code;
        t->markets.Tosyo1Table[size_t(code130A)] = 1;
        QVERIFY(marketAdmits(MarketTosho1, code130A, *t));
    }
};

QTEST_GUILESS_MAIN(TestMarketChoice)
#include "tst_market_choice.moc"
