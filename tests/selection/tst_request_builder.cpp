/*
 * Unit tests for buildDisplayRequest and keepCodesWithData. Before each test, init gives fresh
 * startup tables and recommended lists. A test may write a list file under the temporary
 * directory, then builds a SelectionChoice and passes it to run(). run() leaves a stale code in
 * the DisplayRequest before building, so tests that expect an empty request also show that the
 * builder cleared it. The request is then read back in one of three ways: as the set of masked
 * codes, as masked four-character texts in code order, or as the ordered Codes slots. The caption
 * and OkStepResult are compared with expected values. The index-data callback from inputs()
 * records each code it is asked about, so tests can check which codes were looked up.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <set>

#include "ListFileWriter.h"
#include "selection/RequestBuilder.h"
#include "selection/SiblingPaths.h"

using namespace selection;
using namespace selectiontest;

namespace {
// Converts UTF-8 literals so that the Japanese captions and notice texts compare as QString.
QString u(const char* text) { return QString::fromUtf8(text); }
// Caption suffix for the date 20240105, which init stores in tables->dates.Dates[0]; every caption
// built in these tests ends with it unless a test changes that date.
const char* kDate = "[2024年01月05日]";
} // namespace

// Qt Test runs init before each private slot, so every test starts from the same market tables and
// an empty lookup record; slots ending in _data feed rows to the slot of the same name.
class TestRequestBuilder : public QObject {
    Q_OBJECT
private:
    // Root of the list files the tests write; files from one test stay for the later ones, so
    // tests use different list numbers or list kinds.
    QTemporaryDir dir;
    // Held by unique_ptr so that init can replace both objects with new ones before each test.
    std::unique_ptr<market::StartupTables> tables;
    std::unique_ptr<RecommendedLists> recommended;
    // Codes that the index-data callback was asked about during the current test; init clears it.
    std::set<int> indexDataCalls;

    // The path helpers take the root as UTF-8 bytes.
    QByteArray root() const { return dir.path().toUtf8(); }
    OkStepInputs inputs()
    {
        // The callback answers from hasData at call time, so hasData changes made after init are
        // seen: a code with data gets DataNo 1 and return 0, any other code gets DataNo 0 and
        // return 104.
        return OkStepInputs{*tables, root(), *recommended, [this](uint16_t code, quor::IndexRecord* r) {
                                indexDataCalls.insert(code);
                                r->DataNo = tables->hasData[code] ? 1 : 0;
                                return tables->hasData[code] ? 0 : 104;
                            }};
    }
    // Every code whose mask byte is set, scanned over the whole code space; std::set keeps them in
    // ascending numeric order.
    static std::set<int> listed(const DisplayRequest& r)
    {
        std::set<int> codes;
        for (int c = 0; c < quor::kCodeSpace; ++c)
            if (r.CodeMask[c])
                codes.insert(c);
        return codes;
    }
    // The listed codes as their four characters, in code order.
    static QStringList inCodeOrder(const DisplayRequest& r)
    {
        QStringList codes;
        // codesInOrder orders the codes by their four characters, so a code with letters sorts
        // among the digit codes, e.g. 130A between 1309 and 1310.
        for (const uint16_t c : quor::codesInOrder())
            if (r.CodeMask[c])
                codes << chars(c);
        return codes;
    }
    // Turns a held code number back into its four characters, built from the text's data and size.
    static QString chars(int code)
    {
        const quor::CodeText t = quor::codeChars(code);
        return QString::fromLatin1(t.data(), qsizetype(t.size()));
    }
    // The number that parseIssueCode gives for a typed code; tests use it to set hasData and to
    // compare codeSt and codeEn for codes with letters.
    static int held(const char* text) { return quor::parseIssueCode(text).code; }
    // Reads Codes as a list: the leading run of non-empty slots, stopping at the first kEmptyCode.
    // A later code after that gap returns {-1}, so a hole left in place can be told from a
    // compacted list, e.g. {empty, 7203, empty} gives {-1}.
    static std::vector<int> ordered(const DisplayRequest& r)
    {
        std::vector<int> codes;
        int slot = 0;
        while (slot < quor::kCodeSpace && r.Codes[slot] != quor::kEmptyCode)
            codes.push_back(r.Codes[slot++]);
        for (; slot < quor::kCodeSpace; ++slot)
            if (r.Codes[slot] != quor::kEmptyCode)
                return {-1}; // a gap before a later code
        return codes;
    }
    // The outputs of one build. The caption starts as 'unchanged', so a test can tell whether the
    // builder wrote it.
    struct Run {
        OkStepResult result;
        std::unique_ptr<DisplayRequest> request = std::make_unique<DisplayRequest>();
        QString caption = QStringLiteral("unchanged");
    };
    Run run(const SelectionChoice& choice)
    {
        Run r;
        // Code 42 in both the mask and slot 0 means a test that expects an empty mask or empty
        // Codes also proves the builder cleared them.
        r.request->CodeMask[42] = 1; // leftovers of an earlier OK
        r.request->Codes[0] = 42;
        r.result = buildDisplayRequest(choice, inputs(), *r.request, r.caption);
        return r;
    }
    // indexItem defaults to 1. The AllIssues tests show that item 0 takes in index codes 0, 1 and
    // 1300 and item 1 leaves them out.
    static SelectionChoice choice(Source source, int indexItem = 1)
    {
        SelectionChoice c;
        c.source = source;
        c.indexItem = indexItem;
        return c;
    }
    // The state expected after a notice: no mask byte set, CodeCount 0, and every Codes slot
    // empty, including slot 0, where run() put 42.
    static void verifyReset(const DisplayRequest& r)
    {
        QVERIFY(listedEmpty(r));
        QCOMPARE(r.CodeCount, 0);
        for (uint16_t code : r.Codes)
            QCOMPARE(code, quor::kEmptyCode);
    }
    // True when no code in the mask is set; used where a test expects nothing listed without
    // checking Codes or CodeCount.
    static bool listedEmpty(const DisplayRequest& r)
    {
        for (uint8_t m : r.CodeMask)
            if (m)
                return false;
        return true;
    }

private slots:
    void init()
    {
        // Fresh tables each test; tests that change hasData, dates or attributes do not affect the
        // next one.
        tables = std::make_unique<market::StartupTables>();
        recommended = std::make_unique<RecommendedLists>();
        indexDataCalls.clear();
        // Nine codes with data, index codes 0, 1 and 1300 among them; 9999 is left without data,
        // so the default 1301～9999 range ends at 9998.
        for (int c : {0, 1, 1300, 1301, 4751, 6758, 7203, 8411, 9998})
            tables->hasData[c] = 1;
        // The date that kDate shows in captions.
        tables->dates.Dates[0] = 20240105;
        tables->markets.Tosyo1Table[7203] = 1;
        // 5555 is a Tosyo1Table member with no hasData entry, so the market tests show that
        // members without data are dropped.
        tables->markets.Tosyo1Table[5555] = 1; // member without data
        tables->markets.ToshinTable[4751] = 1;
        tables->markets.MeisyoTable[8411] = 1;
        tables->markets.NasdaqjTable[6758] = 1;
    }

    void allIssuesWithoutIndexCodes()
    {
        // AllIssues with indexItem 1: the six data codes from 1301 up are masked and counted.
        const Run r = run(choice(Source::AllIssues, 1));
        QCOMPARE(r.result.result, ModalResult::Ok);
        QCOMPARE(listed(*r.request), (std::set<int>{1301, 4751, 6758, 7203, 8411, 9998}));
        QCOMPARE(r.request->CodeCount, 6);
        // AllIssues builds a mask, not a code list: UseCodeList stays 0 and Codes ends up empty,
        // so the 42 placed by run() is gone.
        QCOMPARE(int(r.request->UseCodeList), 0);
        QCOMPARE(ordered(*r.request), std::vector<int>{});
        QCOMPARE(r.caption, u("全銘柄 / 日足 1301～9999") + u(kDate));
        // With no range step, the result carries neither bound.
        QVERIFY(!r.result.codeSt && !r.result.codeEn);
    }

    void allIssuesWithIndexCodes()
    {
        // indexItem 0 adds the index codes 0, 1 and 1300: all nine data codes, CodeCount 9.
        const Run r = run(choice(Source::AllIssues, 0));
        QCOMPARE(listed(*r.request), (std::set<int>{0, 1, 1300, 1301, 4751, 6758, 7203, 8411, 9998}));
        QCOMPARE(r.request->CodeCount, 9);
    }

    void caption_data()
    {
        // barItem 0, 1 and 2 pick the 日足, 週足 and 月足 words; the source picks the name in front of
        // them.
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("barItem");
        QTest::addColumn<QString>("start");
        QTest::newRow("全銘柄 day") << int(Source::AllIssues) << 0 << u("全銘柄 / 日足");
        QTest::newRow("全銘柄 week") << int(Source::AllIssues) << 1 << u("全銘柄 / 週足");
        QTest::newRow("全銘柄 month") << int(Source::AllIssues) << 2 << u("全銘柄 / 月足");
        QTest::newRow("推薦銘柄") << int(Source::Recommended) << 0 << u("推薦銘柄 / 日足");
    }
    void caption()
    {
        QFETCH(int, source);
        QFETCH(int, barItem);
        QFETCH(QString, start);
        // The range and date part of the caption is the same for every row, so only the start is
        // checked per row.
        SelectionChoice c = choice(Source(source), 0);
        c.barItem = barItem;
        const Run r = run(c);
        QCOMPARE(r.caption, start + u(" 1301～9999") + u(kDate));
    }

    // Choices that can list nothing say why, and the dialog stays open.
    void nothingToListSaysWhy_data()
    {
        // firstAfter is the first-edit text that the result hands back, and useCodeList is the
        // UseCodeList left in the request even though the step stops.
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("market");
        QTest::addColumn<bool>("allCodes");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstAfter");
        QTest::addColumn<int>("useCodeList");
        const QString noMarket = u("市場が選ばれていません。");
        const QString reversed = u("コードの範囲が逆です（開始 > 終了）。");
        // With Markets and no market ticked, the no-market notice comes whether allCodes is set or
        // not, and ahead of any range check.
        QTest::newRow("no market ticked") << int(Source::Markets) << false << true << u("1301") << u("9999")
                                          << noMarket << u("1301") << 0;
        QTest::newRow("no market ticked, range mode")
            << int(Source::Markets) << false << false << u("2000") << u("3000") << noMarket << u("2000") << 0;
        QTest::newRow("2000 to 1000") << int(Source::AllIssues) << false << false << u("2000") << u("1000")
                                      << reversed << u("2000") << 0;
        // An emptied first edit reads as 1301, which is above 1000, so the range is reversed and
        // 1301 is handed back as the first text.
        QTest::newRow("emptied first edit above the last") << int(Source::AllIssues) << false << false << u("")
                                                           << u("1000") << reversed << u("1301") << 0;
        QTest::newRow("reversed with a market ticked") << int(Source::Markets) << true << false << u("9000")
                                                       << u("8000") << reversed << u("9000") << 0;
        // Negative bounds are compared as numbers, and -5 above -10 is reported as reversed.
        QTest::newRow("-5 to -10") << int(Source::AllIssues) << false << false << u("-5") << u("-10")
                                   << reversed << u("-5") << 0;
        // 持株管理 leaves UseCodeList 1 even when the range check stops the step.
        QTest::newRow("reversed in 持株管理") << int(Source::Holdings) << false << false << u("5000") << u("4999")
                                          << reversed << u("5000") << 1;
        // Codes with letters: their order decides, and letters that make no code are named.
        QTest::newRow("1310 to 130A") << int(Source::AllIssues) << false << false << u("1310") << u("130A")
                                      << reversed << u("1310") << 0;
        QTest::newRow("130A to 1309") << int(Source::AllIssues) << false << false << u("130A") << u("1309")
                                      << reversed << u("130A") << 0;
        // A letter in a bound shorter than four characters is not a code. The notice names the
        // trimmed 1A, while the handed-back text keeps the leading spaces.
        QTest::newRow("part of a code") << int(Source::AllIssues) << false << false << u("1A") << u("9999")
                                        << u("「1A」は銘柄コードではありません。") << u("1A") << 0;
        QTest::newRow("Enter-formatted part of a code")
            << int(Source::AllIssues) << false << false << u("  1A") << u("") << u("「1A」は銘柄コードではありません。")
            << u("  1A") << 0;
        // Only upper-case letters make a code; 130a is named in the notice.
        QTest::newRow("lower case pasted") << int(Source::AllIssues) << false << false << u("1301") << u("130a")
                                           << u("「130a」は銘柄コードではありません。") << u("1301") << 0;
        // A code with two letters gets its own notice instead of the not-a-code one.
        QTest::newRow("two letters") << int(Source::AllIssues) << false << false << u("1301") << u("9A7A")
                                     << u("英字を２つ含むコード「9A7A」には対応していません。") << u("1301") << 0;
        // 13A0 is rejected in 持株管理 too; UseCodeList is still set to 1.
        QTest::newRow("part of a code in 持株管理") << int(Source::Holdings) << false << false << u("13A0")
                                                << u("9999") << u("「13A0」は銘柄コードではありません。")
                                                << u("13A0") << 1;
    }
    void nothingToListSaysWhy()
    {
        QFETCH(int, source);
        QFETCH(bool, market);
        QFETCH(bool, allCodes);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, text);
        QFETCH(QString, firstAfter);
        QFETCH(int, useCodeList);
        SelectionChoice c = choice(Source(source), 0);
        c.markets[MarketTosho1] = market;
        // A list number is set for every row. No 持株管理 file 001 is ever written, yet those rows get
        // the range notice, so a missing list file does not hide a bad range.
        c.listNumberText = QStringLiteral("  1");
        c.allCodes = allCodes;
        c.firstText = first;
        c.lastText = last;
        const Run r = run(c);
        // None together with a notice; the caption and the request must stay as verifyReset and
        // 'unchanged' expect.
        QCOMPARE(r.result.result, ModalResult::None);
        QVERIFY(r.result.notice);
        QCOMPARE(r.result.notice->line1, text);
        QCOMPARE(r.result.firstText, firstAfter);
        QCOMPARE(r.caption, QStringLiteral("unchanged"));
        QCOMPARE(int(r.request->UseCodeList), useCodeList);
        verifyReset(*r.request);
    }

    void codeZeroAloneIsNotAList()
    {
        // Leaves index code 0 as the only code with data that a market without members can still
        // add.
        tables->hasData[1] = 0;
        tables->hasData[1300] = 0;
        SelectionChoice c = choice(Source::Markets, 0);
        c.markets[MarketDaisho] = true; // a market without members
        const Run r = run(c); // index codes: only 0 has data
        // Code 0 is masked and counted, yet the result is Cancel, so code 0 on its own does not
        // count as something to display.
        QCOMPARE(listed(*r.request), std::set<int>{0});
        QCOMPARE(r.request->CodeCount, 1);
        QCOMPARE(r.result.result, ModalResult::Cancel);
    }

    void marginIssueInFirstSection_data()
    {
        QTest::addColumn<int>("attribute");
        QTest::addColumn<bool>("admitted");
        // Of these attribute values, only -11 lets 4751, which is a ToshinTable member and not a
        // Tosyo1Table one, into the 東証１部 list.
        QTest::newRow("-11") << -11 << true;
        QTest::newRow("11") << 11 << false;
        QTest::newRow("-2") << -2 << false;
    }
    void marginIssueInFirstSection()
    {
        QFETCH(int, attribute);
        QFETCH(bool, admitted);
        // attributes stores int8_t, so the row's int is narrowed; all three values fit.
        tables->attributes[4751] = static_cast<int8_t>(attribute);
        SelectionChoice c = choice(Source::Markets);
        c.markets[MarketTosho1] = true;
        const Run r = run(c);
        // 7203 is always listed; 5555 is a member but has no data.
        std::set<int> expected{7203};
        if (admitted)
            expected.insert(4751);
        QCOMPARE(listed(*r.request), expected);
        QCOMPARE(r.caption, u("東証１部銘柄 / 日足 1301～9999") + u(kDate));
    }

    void marketCaptionInTheRequest()
    {
        SelectionChoice c = choice(Source::Markets);
        // Three markets ticked: their names are joined with '.' in the caption, in the order
        // shown.
        c.markets[MarketToshoAll] = c.markets[MarketTosho1] = c.markets[MarketHercules] = true;
        const Run r = run(c);
        QCOMPARE(r.caption, u("東証全.東証１部銘柄.ＨＣ銘柄 / 日足 1301～9999") + u(kDate));
        // Only 6758 and 7203 are listed, so 4751 in ToshinTable and 8411 in MeisyoTable are not
        // taken in by these three choices.
        QCOMPARE(listed(*r.request), (std::set<int>{6758, 7203}));
    }

    void recommended_()
    {
        // A recommended list for target 1, kind 1 and condition 2, dated to match the tables; 5555
        // in it has no data and is dropped.
        QVERIFY(writeFile(localPath(recommendedListPath(root(), 1, 1, 2)),
                          header("20240105") + records({7203, 5555, 1301})));
        // Loads the written list for the tables' date before the build reads it.
        recommended->K37DataUpdate(root(), 20240105);
        SelectionChoice c = choice(Source::Recommended);
        c.recommendedTarget = 1;
        c.recommendedKind = 1;
        c.recommendedCondition = 2;
        const Run r = run(c);
        QCOMPARE(listed(*r.request), (std::set<int>{1301, 7203}));
        QCOMPARE(r.result.result, ModalResult::Ok);
        c.recommendedCondition = 3; // no such condition for kind 1
        QCOMPARE(run(c).result.result, ModalResult::Cancel);
    }

    void issueSelectionReadsPast9999()
    {
        // A selection result file has no header, only records. 9999 comes before 1301 in the file,
        // and 1301 is still listed, unlike a registration list; 9999 and 5555 have no data.
        QVERIFY(writeFile(localPath(selectionResultPath(root(), "007")), records({7203, 9999, 1301, 5555})));
        SelectionChoice c = choice(Source::IssueSelection);
        // The right-aligned number '  7' picks the file named 007.
        c.listNumberText = QStringLiteral("  7");
        const Run r = run(c);
        QCOMPARE(listed(*r.request), (std::set<int>{1301, 7203}));
        QCOMPARE(r.request->CodeCount, 2);
        QCOMPARE(r.caption, u("選択銘柄 / 日足 1301～9999") + u(kDate));
        QCOMPARE(r.result.result, ModalResult::Ok);
    }

    void listNumberNotANumber_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("useCodeList");
        QTest::newRow("銘柄選択") << int(Source::IssueSelection) << u("銘柄選択情報が一件もありません") << 0;
        QTest::newRow("個別登録") << int(Source::Registration) << u("個別銘柄情報が一件もありません") << 1;
        QTest::newRow("持株管理") << int(Source::Holdings) << u("持株管理銘柄情報が一件もありません") << 1;
    }
    void listNumberNotANumber()
    {
        QFETCH(int, source);
        QFETCH(QString, text);
        QFETCH(int, useCodeList);
        SelectionChoice c = choice(Source(source), 0);
        c.listNumberText = QString(); // the empty row of an empty directory
        // With allCodes off and an empty first edit, a range step would hand back 1301; the empty
        // firstText proves it was skipped.
        c.allCodes = false;
        c.firstText = QString();
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::None);
        QVERIFY(r.result.notice);
        QCOMPARE(r.result.notice->line1, text);
        QCOMPARE(r.caption, QStringLiteral("unchanged"));
        QCOMPARE(int(r.request->UseCodeList), useCodeList);
        QCOMPARE(r.result.firstText, QString()); // no range step after a notice
        verifyReset(*r.request);
    }

    void noticeThenAllIssues()
    {
        SelectionChoice c = choice(Source::Registration);
        // A registration build sets UseCodeList 1 in the request.
        Run r = run(c);
        QCOMPARE(int(r.request->UseCodeList), 1);
        // Building AllIssues into the same request afterwards has to set UseCodeList back to 0,
        // otherwise the request would still read as a code list.
        r.result = buildDisplayRequest(choice(Source::AllIssues), inputs(), *r.request, r.caption);
        QCOMPARE(int(r.request->UseCodeList), 0);
        QCOMPARE(r.result.result, ModalResult::Ok);
    }

    void outOfRangeListNumber_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("caption");
        QTest::newRow("銘柄選択 1000") << int(Source::IssueSelection) << u("1000") << u("選択銘柄");
        QTest::newRow("個別登録 0") << int(Source::Registration) << u("  0") << u("個別銘柄[]");
        QTest::newRow("持株管理 1000") << int(Source::Holdings) << u("1000") << u("持株銘柄[]");
        QTest::newRow("持株管理 missing file") << int(Source::Holdings) << u(" 12") << u("持株銘柄[12]");
    }
    void outOfRangeListNumber()
    {
        QFETCH(int, source);
        QFETCH(QString, number);
        QFETCH(QString, caption);
        SelectionChoice c = choice(Source(source), 1);
        c.listNumberText = number;
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Cancel);
        QVERIFY(!r.result.notice);
        QCOMPARE(r.caption, caption + u(" / 日足 1301～9999") + u(kDate));
        QVERIFY(listedEmpty(*r.request));
    }

    void registrationStopsAt9999()
    {
        // 9999 ends a registration list, so 4751 after it is never looked up; each code before it
        // is looked up once.
        QVERIFY(writeFile(localPath(registrationListPath(root(), "007")),
                          header("REG") + records({7203, 1301, 1300, 5555, 9999, 4751})));
        SelectionChoice c = choice(Source::Registration, 0);
        c.listNumberText = QStringLiteral("  7");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Ok);
        QCOMPARE(int(r.request->UseCodeList), 1);
        // Codes keeps the file order and keeps 1300, which has data; 5555 is dropped for lacking
        // data.
        QCOMPARE(ordered(*r.request), (std::vector<int>{7203, 1301, 1300}));
        // The mask holds only 1301 and 7203, not 1300, though indexItem is 0, and CodeCount stays
        // 0 for this code-list request.
        QCOMPARE(listed(*r.request), (std::set<int>{1301, 7203}));
        QCOMPARE(r.request->CodeCount, 0);
        QCOMPARE(indexDataCalls, (std::set<int>{1300, 1301, 5555, 7203}));
        QCOMPARE(r.caption, u("個別銘柄[7] / 日足 1301～9999") + u(kDate));
    }

    void registrationWithoutDataCloses()
    {
        // Neither 5555 nor 2222 has data, so nothing is kept: Cancel, and Codes stays empty.
        QVERIFY(writeFile(localPath(registrationListPath(root(), "002")), header("REG") + records({5555, 2222})));
        SelectionChoice c = choice(Source::Registration, 0);
        c.listNumberText = QStringLiteral("  2");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Cancel);
        QCOMPARE(ordered(*r.request), std::vector<int>{});
    }

    void holdingsKeepEveryCode()
    {
        // Holdings codes are taken without any lookup: 5555 without data and the duplicate 7203
        // stay in Codes, and 9999 ends the list, so 1301 after it is dropped.
        QVERIFY(writeFile(localPath(holdingsListPath(root(), "003")),
                          header("HOLD") + records({5555, 7203, 1300, 7203, 9999, 1301})));
        SelectionChoice c = choice(Source::Holdings, 0);
        c.listNumberText = QStringLiteral("  3");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Ok);
        QCOMPARE(ordered(*r.request), (std::vector<int>{5555, 7203, 1300, 7203}));
        // The mask holds 0, 1, 1300 and 7203, with CodeCount 4: index codes 0 and 1, which are not
        // in the file, are masked, and 5555 is not.
        QCOMPARE(listed(*r.request), (std::set<int>{0, 1, 1300, 7203}));
        QCOMPARE(r.request->CodeCount, 4);
        QVERIFY(indexDataCalls.empty());
        QCOMPARE(r.caption, u("持株銘柄[3] / 日足 1301～9999") + u(kDate));
    }

    // A list file that cannot be taken whole stops the step with a notice naming the
    // file; the request stays reset and the caption untouched.
    void damagedListFile_data()
    {
        // Damage covered: a partial record at the end, a record that is not digits, a header
        // shorter than expected, and 10001 codes, one more than exactlyCodesFit allows.
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line1");
        const QString damaged = u("銘柄リストのファイルが壊れています");
        // 10001 copies of 7203, one more than the 10000 Codes slots.
        std::vector<int> tooMany(10001, 7203);
        QTest::newRow("銘柄選択 ends in a record") << int(Source::IssueSelection) << records({7203}) + "1"
                                                 << damaged;
        QTest::newRow("銘柄選択 not a code") << int(Source::IssueSelection) << records({7203}) + "72.3"
                                           << damaged;
        QTest::newRow("個別登録 short header") << int(Source::Registration) << QByteArray(10, ' ') << damaged;
        QTest::newRow("個別登録 not a code") << int(Source::Registration)
                                         << header("R") + records({7203}) + "+123" << damaged;
        QTest::newRow("持株管理 ends in a record") << int(Source::Holdings) << header("H") + "720"
                                                 << damaged;
        QTest::newRow("個別登録 too many codes") << int(Source::Registration) << header("R") + records(tooMany)
                                             << u("銘柄リストの銘柄数が多すぎます");
        QTest::newRow("持株管理 too many codes") << int(Source::Holdings) << header("H") + records(tooMany)
                                             << u("銘柄リストの銘柄数が多すぎます");
    }
    void damagedListFile()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line1);
        // Every row uses list 005 of its own kind, so each row writes its own file.
        const QByteArray path = source == int(Source::IssueSelection) ? selectionResultPath(root(), "005")
                                : source == int(Source::Registration) ? registrationListPath(root(), "005")
                                                                      : holdingsListPath(root(), "005");
        QVERIFY(writeFile(localPath(path), bytes));
        SelectionChoice c = choice(Source(source), 0);
        c.listNumberText = QStringLiteral("  5");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::None);
        QVERIFY(r.result.notice);
        QCOMPARE(r.result.notice->line1, line1);
        // The notice's second line names the local path of the file.
        QCOMPARE(r.result.notice->line2, localPath(path));
        QCOMPARE(r.caption, QStringLiteral("unchanged"));
        verifyReset(*r.request);
        // The whole file is checked before any code is looked up.
        QVERIFY(indexDataCalls.empty());
    }

    void exactly10000CodesFit()
    {
        // 10000 codes fill every Codes slot, and the last code lands in slot 9999.
        std::vector<int> codes(10000, 7203);
        QVERIFY(writeFile(localPath(holdingsListPath(root(), "004")), header("H") + records(codes)));
        SelectionChoice c = choice(Source::Holdings);
        c.listNumberText = QStringLiteral("  4");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Ok);
        QCOMPARE(r.request->Codes[9999], uint16_t(7203));
    }

    void range_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("indexItem");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("firstAfter");
        QTest::addColumn<QString>("lastAfter");
        QTest::addColumn<int>("codeSt");
        QTest::addColumn<int>("codeEn");
        // 9000 to 9100 holds no code with data, so nothing is listed and the result is Cancel,
        // while both bounds are still returned.
        QTest::newRow("9000 to 9100 lists nothing") << u("9000") << u("9100") << 1 << QList<int>{} << u("9000")
                                                    << u("9100") << 9000 << 9100;
        // Emptied edits are handed back filled in: the first as 1301, the last as 9999.
        QTest::newRow("emptied first edit") << u("") << u("7000") << 1 << QList<int>{1301, 4751, 6758}
                                            << u("1301") << u("7000") << 1301 << 7000;
        QTest::newRow("emptied last edit") << u("7000") << u("") << 1 << QList<int>{7203, 8411, 9998}
                                           << u("7000") << u("9999") << 7000 << 9999;
        // With indexItem 0 but a range starting at 1301, none of 0, 1 or 1300 is inside the range.
        QTest::newRow("index あり from 1301 lists no index code")
            << u("1301") << u("9999") << 0 << QList<int>{1301, 4751, 6758, 7203, 8411, 9998} << u("1301")
            << u("9999") << 1301 << 9999;
        QTest::newRow("from 0 with あり") << u("0") << u("1300") << 0 << QList<int>{0, 1, 1300} << u("0")
                                         << u("1300") << 0 << 1300;
        // '  13' is handed back as typed but read as 13, so 1300 is in the range.
        QTest::newRow("Enter-formatted") << u("  13") << u("4751") << 0 << QList<int>{1300, 1301, 4751}
                                         << u("  13") << u("4751") << 13 << 4751;
    }
    void range()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, indexItem);
        QFETCH(QList<int>, codes);
        QFETCH(QString, firstAfter);
        QFETCH(QString, lastAfter);
        QFETCH(int, codeSt);
        QFETCH(int, codeEn);
        SelectionChoice c = choice(Source::AllIssues, indexItem);
        c.allCodes = false;
        c.firstText = first;
        c.lastText = last;
        const Run r = run(c);
        const std::set<int> got = listed(*r.request);
        // The set is already ascending, matching the order of the expected lists.
        QCOMPARE(QList<int>(got.begin(), got.end()), codes);
        // Cancel exactly when nothing is listed, Ok otherwise.
        QCOMPARE(r.result.result, codes.isEmpty() ? ModalResult::Cancel : ModalResult::Ok);
        QCOMPARE(r.result.firstText, firstAfter);
        QCOMPARE(r.result.lastText, lastAfter);
        QCOMPARE(r.result.codeSt.value_or(-1), codeSt);
        QCOMPARE(r.result.codeEn.value_or(-1), codeEn);
        // The caption shows the handed-back bound texts, not the numbers.
        QCOMPARE(r.caption, u("全銘柄 / 日足 ") + firstAfter + u("～") + lastAfter + u(kDate));
    }

    // A range takes in the codes whose four characters lie between the bounds',
    // whatever numbers they are held as; the caption shows the bounds as typed.
    void rangeWithLetters_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("codeSt");
        QTest::addColumn<int>("codeEn");
        // 130A falls between 1309 and 1310 by its characters.
        QTest::newRow("1309 to 1310 takes in 130A") << u("1309") << u("1310") << QStringList{"1309", "130A", "1310"}
                                                    << 1309 << 1310;
        QTest::newRow("from 130A") << u("130A") << u("1400") << QStringList{"130A", "1310", "1311"} << held("130A")
                                   << 1400;
        QTest::newRow("up to 130A") << u("1301") << u("130A") << QStringList{"1301", "1309", "130A"} << 1301
                                    << held("130A");
        QTest::newRow("130A alone") << u("130A") << u("130A") << QStringList{"130A"} << held("130A") << held("130A");
        // A letter in the second place sorts after every digit, so 1A00 comes after 1999 and
        // before 2000.
        QTest::newRow("a letter at the second place comes after 1999")
            << u("1900") << u("2000") << QStringList{"1A00", "2000"} << 1900 << 2000;
        // 9Y99 sorts after 9999, so a range up to 9999 leaves it out.
        QTest::newRow("to 9999 leaves out 9Y99") << u("2000") << u("9999") << QStringList{"2000"} << 2000 << 9999;
        QTest::newRow("emptied edits read as 1301 and 9999")
            << u("") << u("") << QStringList{"1301", "1309", "130A", "1310", "1311", "1A00", "2000"} << 1301 << 9999;
    }
    void rangeWithLetters()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, codes);
        QFETCH(int, codeSt);
        QFETCH(int, codeEn);
        for (const char* code : {"1309", "130A", "1310", "1311", "1A00", "2000", "9Y99"})
            tables->hasData[size_t(held(code))] = 1;
        // Removes the data codes from init above 1301, so only the letter test codes, 1301 and the
        // index codes keep data; indexItem 1 leaves out the index codes.
        tables->hasData[4751] = tables->hasData[6758] = tables->hasData[7203] = tables->hasData[8411] = 0;
        tables->hasData[9998] = 0;
        SelectionChoice c = choice(Source::AllIssues, 1);
        c.allCodes = false;
        c.firstText = first;
        c.lastText = last;
        const Run r = run(c);
        // Compared in code order, which is the order the range uses.
        QCOMPARE(inCodeOrder(*r.request), codes);
        // CodeCount counts codes with letters as well.
        QCOMPARE(r.request->CodeCount, int(codes.size()));
        QCOMPARE(r.result.codeSt.value_or(-1), codeSt);
        QCOMPARE(r.result.codeEn.value_or(-1), codeEn);
        QCOMPARE(r.caption, u("全銘柄 / 日足 ") + r.result.firstText + u("～") + r.result.lastText + u(kDate));
    }

    void captionShowsACodeWithLetters()
    {
        tables->hasData[size_t(held("130A"))] = 1;
        SelectionChoice c = choice(Source::AllIssues, 1);
        c.allCodes = false;
        c.firstText = u("130A");
        c.lastText = u("1400");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Ok);
        // The caption shows 130A as typed, not as its held number.
        QCOMPARE(r.caption, u("全銘柄 / 日足 130A～1400") + u(kDate));
    }

    // The sibling tools' lists keep their file order; the range only masks.
    void holdingsWithLettersKeepTheFileOrder()
    {
        for (const char* code : {"1309", "130A", "1310", "1311"})
            tables->hasData[size_t(held(code))] = 1;
        // Four records with no separator: 1311, 1310, 130A and 1309, in that order.
        QVERIFY(writeFile(localPath(holdingsListPath(root(), "006")), header("H") + "13111310130A1309"));
        SelectionChoice c = choice(Source::Holdings, 1);
        c.listNumberText = QStringLiteral("  6");
        c.allCodes = false;
        c.firstText = u("1300");
        c.lastText = u("1310");
        const Run r = run(c);
        QCOMPARE(r.result.result, ModalResult::Ok);
        // Codes keeps the file's order, 1311 outside the range included.
        QCOMPARE(ordered(*r.request), (std::vector<int>{1311, 1310, held("130A"), 1309}));
        // The mask takes only the codes from 1300 to 1310 by their characters.
        QCOMPARE(inCodeOrder(*r.request), (QStringList{"1309", "130A", "1310"}));
    }

    void registrationRangeLeavesCodes()
    {
        QVERIFY(writeFile(localPath(registrationListPath(root(), "001")), header("R") + records({7203, 1301})));
        SelectionChoice c = choice(Source::Registration, 0);
        c.listNumberText = QStringLiteral("  1");
        c.allCodes = false;
        // Only the first edit is set; 1301 is below it.
        c.firstText = u("7000");
        const Run r = run(c);
        QCOMPARE(listed(*r.request), std::set<int>{7203});
        // The range only masks: Codes keeps 1301 in file order.
        QCOMPARE(ordered(*r.request), (std::vector<int>{7203, 1301}));
    }

    void frameDropsCodesWithoutData()
    {
        auto r = std::make_unique<DisplayRequest>();
        r->UseCodeList = 1;
        r->Codes[0] = 5555;
        r->Codes[1] = 7203;
        r->Codes[2] = 2222;
        // 5555 and 2222 have no data, so slots 0 and 2 are emptied in place and 7203 stays in slot
        // 1; true because a code with data remains.
        QVERIFY(keepCodesWithData(*r, inputs().getIndexData));
        QCOMPARE(ordered(*r), std::vector<int>{-1}); // slot 0 emptied in place
        QCOMPARE(r->Codes[1], uint16_t(7203));
        QCOMPARE(r->Codes[2], quor::kEmptyCode);
        // With its only data code replaced by 5555, nothing is left and the call returns false.
        r->Codes[1] = 5555;
        QVERIFY(!keepCodesWithData(*r, inputs().getIndexData));
        // Only the last slot holding a code does not make a list.
        r->Codes[9999] = 7203;
        QVERIFY(!keepCodesWithData(*r, inputs().getIndexData));
    }

    // Codes with letters are held above the empty slot's 10000: they are codes all the same.
    void frameChecksCodesWithLetters()
    {
        // 130A gets data and 130C does not; both are held as numbers above 9999.
        const uint16_t withData = uint16_t(held("130A"));
        const uint16_t without = uint16_t(held("130C"));
        tables->hasData[withData] = 1;
        auto r = std::make_unique<DisplayRequest>();
        r->UseCodeList = 1;
        r->Codes[0] = without;
        r->Codes[1] = withData;
        QVERIFY(keepCodesWithData(*r, inputs().getIndexData));
        QCOMPARE(r->Codes[0], quor::kEmptyCode);
        QCOMPARE(r->Codes[1], withData);
        // The lookup is asked about the held number itself, so a code with letters is not taken
        // for an empty slot.
        QVERIFY(indexDataCalls.count(withData));
    }

    void dateOfNoData()
    {
        tables->dates.Dates[0] = 0;
        const Run r = run(choice(Source::AllIssues));
        // A zero date renders as [0年月日], with no month or day digits.
        QCOMPARE(r.caption, u("全銘柄 / 日足 1301～9999[0年月日]"));
    }
};

// Runs the fixture without a GUI application, since no widget is used.
QTEST_GUILESS_MAIN(TestRequestBuilder)
#include "tst_request_builder.moc"
