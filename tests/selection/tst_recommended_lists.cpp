/*
 * Tests RecommendedLists, which holds code lists indexed by target, kind and condition, read from
 * files named by recommendedListPath. K37DataUpdate reads every list and keeps only files whose
 * header date matches the given one. ReloadRecommendedList rereads one list without that check and
 * reports a ListFileStatus. Files are written with the header and records helpers into one
 * temporary directory shared by all slots, so a slot leaves behind files that later slots may rely
 * on or overwrite.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ListFileWriter.h"
#include "selection/RecommendedLists.h"
#include "selection/SiblingPaths.h"
#include "tests/support/BoundedFifoCall.h"

using namespace selection;
using namespace selectiontest;

class TestRecommendedLists : public QObject {
    Q_OBJECT
private:
    // One directory for the whole test object, so files persist from slot to slot.
    QTemporaryDir dir;
    // The path as UTF-8 bytes, the form recommendedListPath takes.
    QByteArray root() const { return dir.path().toUtf8(); }
    bool write(int t, int k, int n, const QByteArray& bytes)
    {
        // Writes the list for target t, kind k and condition n, converted to a local file name.
        return writeFile(localPath(recommendedListPath(root(), t, k, n)), bytes);
    }

private slots:
    void names()
    {
        // Kinds 1 to 4 have two conditions, kinds 5 to 7 have seven, and any other kind has none.
        QCOMPARE(recommendedConditionCount(1), 2);
        QCOMPARE(recommendedConditionCount(4), 2);
        QCOMPARE(recommendedConditionCount(5), 7);
        QCOMPARE(recommendedConditionCount(7), 7);
        QCOMPARE(recommendedConditionCount(0), 0);
        QCOMPARE(recommendedConditionCount(8), 0);
        QCOMPARE(recommendedTargetName(5), QString::fromUtf8("持株銘柄"));
        QCOMPARE(recommendedTargetName(10), QString::fromUtf8("ＨＣ銘柄"));
        QCOMPARE(recommendedKindName(4), QString::fromUtf8("ｽﾄｯﾌﾟ高安"));
        QCOMPARE(recommendedConditionName(3, 1), QString::fromUtf8("新 高 値"));
        QCOMPARE(recommendedConditionName(6, 7), QString::fromUtf8("出来高上率"));
        // Kind 3 has only two conditions, so condition 3 has no name.
        QVERIFY(recommendedConditionName(3, 3).isEmpty());
    }

    void fullUpdateChecksTheDate()
    {
        auto lists = std::make_unique<RecommendedLists>();
        QVERIFY(write(1, 1, 2, header("20240105") + records({7203, 6758, 9999, 1301})));
        QVERIFY(write(2, 5, 7, header("20240104") + records({7203})));          // stale
        QVERIFY(write(5, 3, 1, header(" 20240105 ") + records({8411})));        // hidden target
        QVERIFY(write(10, 7, 3, header("2024A105") + records({8411})));         // bad header
        QVERIFY(write(3, 1, 1, header("20240105") + records({1301}) + "13"));   // ends in a record
        QVERIFY(write(4, 1, 1, header("20240105") + records({1301}) + "----")); // not a code
        // Header blanks around the date are accepted; a wrong date, a bad header, a trailing
        // partial record or a non-code record each leave that list empty.
        lists->K37DataUpdate(root(), 20240105);
        // Two of the four written codes are kept, in file order.
        QCOMPARE(int(lists->count(1, 1, 2)), 2);
        QCOMPARE(int(lists->codes(1, 1, 2)[0]), 7203);
        QCOMPARE(int(lists->codes(1, 1, 2)[1]), 6758);
        QCOMPARE(int(lists->count(2, 5, 7)), 0);
        QCOMPARE(int(lists->count(5, 3, 1)), 1);
        QCOMPARE(int(lists->count(10, 7, 3)), 0);
        QCOMPARE(int(lists->count(3, 1, 1)), 0);
        // An empty list also has 0 in its first slot.
        QCOMPARE(int(lists->codes(3, 1, 1)[0]), 0);
        QCOMPARE(int(lists->count(4, 1, 1)), 0);
        QCOMPARE(int(lists->count(1, 1, 1)), 0); // no file

        // A notice rereads the stale list without the date check.
        QCOMPARE(lists->ReloadRecommendedList(recommendedListPath(root(), 2, 5, 7), 2, 5, 7),
                 ListFileStatus::Read);
        QCOMPARE(int(lists->count(2, 5, 7)), 1);
        QCOMPARE(int(lists->codes(2, 5, 7)[0]), 7203);
    }

    // A FIFO in place of a recommended list (clicking 推薦銘柄, or a notice)
    // would block in open(): that list stays empty and the others are read.
    void fifoStaysEmpty()
    {
        // Reading a FIFO would block, so both calls below run under returnsWithoutBlocking.
        auto lists = std::make_unique<RecommendedLists>();
        QVERIFY(write(1, 1, 1, header("20240105") + records({7203})));
        QVERIFY(write(1, 1, 2, header("20240105") + records({6758, 8411})));
        const QString fifo = localPath(recommendedListPath(root(), 1, 1, 2));
        QVERIFY(QFile::remove(fifo));
        QVERIFY(testsupport::makeFifo(fifo));
        QVERIFY(testsupport::returnsWithoutBlocking([&] { lists->K37DataUpdate(root(), 20240105); }, fifo));
        QCOMPARE(int(lists->count(1, 1, 1)), 1);
        QCOMPARE(int(lists->count(1, 1, 2)), 0);
        ListFileStatus status = ListFileStatus::Read;
        QVERIFY(testsupport::returnsWithoutBlocking(
            [&] { status = lists->ReloadRecommendedList(recommendedListPath(root(), 1, 1, 2), 1, 1, 2); }, fifo));
        // The FIFO list is reported Damaged and stays empty, while the ordinary list beside it was
        // read.
        QCOMPARE(status, ListFileStatus::Damaged);
        QCOMPARE(int(lists->count(1, 1, 2)), 0);
        QVERIFY(QFile::remove(fifo)); // later tests write lists of that name
    }

    void reloadClearsTheOldCodes()
    {
        auto lists = std::make_unique<RecommendedLists>();
        // Header "1" matches the date 1 passed below.
        QVERIFY(write(1, 2, 1, header("1") + records({1, 2, 3})));
        lists->K37DataUpdate(root(), 1);
        QCOMPARE(int(lists->count(1, 2, 1)), 3);
        QVERIFY(write(1, 2, 1, header("1") + records({4})));
        lists->ReloadRecommendedList(recommendedListPath(root(), 1, 2, 1), 1, 2, 1);
        QCOMPARE(int(lists->count(1, 2, 1)), 1);
        // A shorter reload zeroes the slots past the new count.
        QCOMPARE(int(lists->codes(1, 2, 1)[1]), 0);
        // A file that has gone leaves the list as it was.
        QVERIFY(QFile::remove(localPath(recommendedListPath(root(), 1, 2, 1))));
        QCOMPARE(lists->ReloadRecommendedList(recommendedListPath(root(), 1, 2, 1), 1, 2, 1),
                 ListFileStatus::Missing);
        // Missing leaves the old codes; a Damaged reload then empties the list.
        QCOMPARE(int(lists->count(1, 2, 1)), 1);
        // Short header on a reload: the list is left empty.
        QVERIFY(write(1, 2, 1, QByteArray("123")));
        QCOMPARE(lists->ReloadRecommendedList(recommendedListPath(root(), 1, 2, 1), 1, 2, 1),
                 ListFileStatus::Damaged);
        QCOMPARE(int(lists->count(1, 2, 1)), 0);
    }

    void over5000CodesKeepsTheFirst5000()
    {
        auto lists = std::make_unique<RecommendedLists>();
        std::vector<int> many;
        // 6000 codes from 1301 up; i % 8000 never wraps here, so they do not repeat.
        for (int i = 0; i < 6000; ++i)
            many.push_back(1301 + i % 8000);
        QVERIFY(write(6, 5, 1, header("20240105") + records(many)));
        lists->K37DataUpdate(root(), 20240105);
        QCOMPARE(int(lists->count(6, 5, 1)), kRecommendedCodes);
        // Only the first kRecommendedCodes are kept, so slot 4999 holds 1301 + 4999 = 6300.
        QCOMPARE(int(lists->codes(6, 5, 1)[4999]), 1301 + 4999);
    }

    void outsideTheTable()
    {
        auto lists = std::make_unique<RecommendedLists>();
        // Out-of-range target, condition or index reads as an empty list, and such a reload
        // reports Missing.
        QCOMPARE(int(lists->count(11, 1, 1)), 0);
        QCOMPARE(int(lists->count(1, 1, 3)), 0); // kind 1 has two conditions
        QCOMPARE(int(lists->codes(0, 0, 0)[0]), 0);
        QCOMPARE(lists->ReloadRecommendedList("x", 1, 3, 3), ListFileStatus::Missing);
    }
};

QTEST_GUILESS_MAIN(TestRecommendedLists)
#include "tst_recommended_lists.moc"
