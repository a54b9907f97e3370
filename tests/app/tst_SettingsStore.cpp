/*
 * Drives the settings read and write routines through two fake procedures that keep integers in a
 * map by name, log each call's name in order and note the tool number passed. The fakes and their
 * state are file-level globals, so init clears them before each case. The cases pin the read and
 * write order, the defaults for missing values, how each stored integer maps to a field and back,
 * which failed writes are reported, and when the four window bounds count as complete.
 */
#include <QMap>
#include <QtTest>

#include "app/SettingsStore.h"

namespace {

// A registry of tool 5's integers for the read and write procedures.
QMap<QString, int32_t> store;
QStringList readOrder;
QStringList writeOrder;
QSet<QString> failingWrites;
int lastTool = -1;

// A missing name returns false and leaves *value untouched, which is how the routine under test
// sees an absent entry.
bool fakeRead(int32_t tool, const char* name, int32_t* value)
{
    lastTool = tool;
    readOrder << QString::fromLatin1(name);
    const auto it = store.constFind(QString::fromLatin1(name));
    if (it == store.constEnd())
        return false;
    *value = *it;
    return true;
}

bool fakeWrite(int32_t tool, const char* name, int32_t value)
{
    lastTool = tool;
    // The name is logged before the failure check, so a failing write still shows in writeOrder
    // and the tests can prove every value is attempted.
    writeOrder << QString::fromLatin1(name);
    if (failingWrites.contains(QString::fromLatin1(name)))
        return false;
    store[QString::fromLatin1(name)] = value;
    return true;
}

// The one order in which readSettings reads and writeSettings writes the 37 record values; both
// are compared against it.
const QStringList kOrder = {
    "MilliSecPerRow", "SpeedSw", "Step", "MarKetNo", "ChkToshoAll", "ChkTosho1", "ChkTosho2",
    "ChkDaisho", "ChkShinyo", "ChkMeisho", "ChkTentou", "ChkGaikok", "ChkMazors", "ChkNasdaq",
    "DWM", "Sisu", "CodeSt", "CodeEn", "Eria", "StartDockedTo", "CregDlgNo", "CregDlgMode",
    "PrintRight", "PrintLeft", "PrintTop", "PrintBottom", "PrintRMargin", "PrintColorFlag",
    "PrintPageFlag", "PrintOrientation", "WindowStatus", "GridFontNo", "RankSortColumn", "RankSortOrder",
    "RankFilterKind", "RankFilterLimit", "ShowRiseRate"};

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        store.clear();
        readOrder.clear();
        writeOrder.clear();
        failingWrites.clear();
        lastTool = -1;
    }

    void emptyStoreGivesDefaults()
    {
        app::AppSettings s;
        app::readSettings(&fakeRead, s);
        // Every name is asked for even though none is found.
        QCOMPARE(readOrder, kOrder);
        QCOMPARE(lastTool, 5);
        QCOMPARE(s.MilliSecPerRow, 1);
        QCOMPARE(s.SpeedSw, false);
        QCOMPARE(s.Step, 1);
        QCOMPARE(s.MarKetNo, 1);
        QCOMPARE(s.ChkToshoAll, 1);
        QCOMPARE(s.ChkTosho1 + s.ChkTosho2 + s.ChkDaisho + s.ChkShinyo + s.ChkMeisho + s.ChkTentou
                     + s.ChkGaikok + s.ChkMazors + s.ChkNasdaq,
                 0);
        QCOMPARE(s.DWM, 0);
        QCOMPARE(s.Sisu, 1);
        QCOMPARE(s.CodeSt, 1301);
        QCOMPARE(s.CodeEn, 9999);
        QCOMPARE(s.Eria, 0);
        QCOMPARE(s.StartDockedTo, 1);
        QCOMPARE(int(s.CregDlgNo), 1);
        QCOMPARE(int(s.CregDlgMode), 1);
        QCOMPARE(s.PrintRight, 10);
        QCOMPARE(s.PrintLeft, 10);
        QCOMPARE(s.PrintTop, 10);
        QCOMPARE(s.PrintBottom, 0);
        QCOMPARE(s.PrintRMargin, false);
        QCOMPARE(s.PrintColorFlag, false);
        QCOMPARE(s.PrintPageFlag, true);
        QCOMPARE(s.PrintOrientation, false);
        QCOMPARE(int(s.WindowStatus), 0);
        QCOMPARE(s.GridFontNo, 0);
        // No ranking and no rate column: a list as it always was.
        QCOMPARE(s.RankSortColumn, -1);
        QCOMPARE(s.RankSortOrder, 0);
        QCOMPARE(s.RankFilterKind, 0);
        QCOMPARE(s.RankFilterLimit, -1);
        QCOMPARE(s.ShowRiseRate, false);
    }

    void storedForms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("writtenBack");
        // SpeedSw: only a stored 2 is kept as 2; 3 and 0 read as false and are written back as 1.
        QTest::newRow("SpeedSw 2 = at the given speed") << "SpeedSw" << 2 << 2;
        QTest::newRow("SpeedSw 3 reads false, written as 1") << "SpeedSw" << 3 << 1;
        QTest::newRow("SpeedSw 0 reads false, written as 1") << "SpeedSw" << 0 << 1;
        // PrintOrientation: 1 returns as 1, while 2 and 0 both return as 0; PrintPageFlag,
        // PrintColorFlag and ShowRiseRate likewise read 2 or 5 as false.
        QTest::newRow("PrintOrientation 1 portrait") << "PrintOrientation" << 1 << 1;
        QTest::newRow("PrintOrientation 2 landscape, written as 0") << "PrintOrientation" << 2 << 0;
        QTest::newRow("PrintOrientation 0 landscape") << "PrintOrientation" << 0 << 0;
        QTest::newRow("PrintPageFlag 1") << "PrintPageFlag" << 1 << 1;
        QTest::newRow("PrintPageFlag 2 is false") << "PrintPageFlag" << 2 << 0;
        QTest::newRow("PrintColorFlag 5 is false") << "PrintColorFlag" << 5 << 0;
        QTest::newRow("PrintRMargin 1") << "PrintRMargin" << 1 << 1;
        QTest::newRow("CregDlgNo at its highest") << "CregDlgNo" << 65535 << 65535;
        QTest::newRow("CregDlgMode at its highest") << "CregDlgMode" << 255 << 255;
        QTest::newRow("WindowStatus 1") << "WindowStatus" << 1 << 1;
        QTest::newRow("WindowStatus at its highest") << "WindowStatus" << 255 << 255;
        QTest::newRow("negative plain value") << "MilliSecPerRow" << -5 << -5;
        // A range bound with letters is stored as the number it is held as ("130A", "9Y99").
        QTest::newRow("CodeSt of a code with letters") << "CodeSt" << 14371 << 14371;
        QTest::newRow("CodeEn of a code with letters") << "CodeEn" << 48000 << 48000;
        QTest::newRow("RankSortColumn the rate") << "RankSortColumn" << 20 << 20;
        QTest::newRow("RankFilterLimit 7.5 %") << "RankFilterLimit" << 750 << 750;
        QTest::newRow("ShowRiseRate 1") << "ShowRiseRate" << 1 << 1;
        QTest::newRow("ShowRiseRate 2 is false") << "ShowRiseRate" << 2 << 0;
    }
    void storedForms()
    {
        QFETCH(QString, name);
        QFETCH(int, stored);
        QFETCH(int, writtenBack);
        store[name] = stored;
        app::AppSettings s;
        app::readSettings(&fakeRead, s);
        // writeSettings stores PendingGridFontNo under GridFontNo, as writeOrderAndPendingFont
        // shows, so it is set to the value just read.
        s.PendingGridFontNo = s.GridFontNo;
        // Emptying the map means store.value(name) afterwards can only be the written value; false
        // here means no reported write failure.
        store.clear();
        QCOMPARE(app::writeSettings(&fakeWrite, s), false);
        QCOMPARE(store.value(name), writtenBack);
    }

    // A value its field cannot hold comes from a damaged store: it is taken as
    // missing and its default is written back, never a cut-down value.
    void valuesOutOfRangeCountAsMissing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("writtenBack");
        // WindowStatus holds 0 to 255: 300, -1 and 257 fall back to the default 0 instead of being
        // cut, where 257 would become 1.
        QTest::newRow("WindowStatus 300") << "WindowStatus" << 300 << 0;
        QTest::newRow("WindowStatus -1") << "WindowStatus" << -1 << 0;
        QTest::newRow("WindowStatus 257 (would cut to 1)") << "WindowStatus" << 257 << 0;
        // CregDlgNo holds 0 to 65535 and CregDlgMode 0 to 255; outside that both fall back to
        // their default 1, so 0x102 gives 1 and not 2.
        QTest::newRow("CregDlgNo 99999999") << "CregDlgNo" << 99999999 << 1;
        QTest::newRow("CregDlgNo 65536") << "CregDlgNo" << 65536 << 1;
        QTest::newRow("CregDlgNo -1") << "CregDlgNo" << -1 << 1;
        QTest::newRow("CregDlgMode 256") << "CregDlgMode" << 256 << 1;
        QTest::newRow("CregDlgMode 0x102 (would cut to 2)") << "CregDlgMode" << 0x102 << 1;
    }
    void valuesOutOfRangeCountAsMissing()
    {
        QFETCH(QString, name);
        QFETCH(int, stored);
        QFETCH(int, writtenBack);
        store[name] = stored;
        app::AppSettings s;
        app::readSettings(&fakeRead, s);
        s.PendingGridFontNo = s.GridFontNo;
        store.clear();
        QCOMPARE(app::writeSettings(&fakeWrite, s), false);
        QCOMPARE(store.value(name), writtenBack);
    }

    void writeOrderAndPendingFont()
    {
        store["GridFontNo"] = 0;
        app::AppSettings s;
        app::readSettings(&fakeRead, s);
        // writeSettings also copies the pending font into GridFontNo, so after the call
        // s.GridFontNo reads 1.
        s.PendingGridFontNo = 1; // chosen during the run
        QCOMPARE(s.GridFontNo, 0);
        app::writeSettings(&fakeWrite, s);
        QCOMPARE(writeOrder, kOrder);
        QCOMPARE(store.value("GridFontNo"), 1);
        QCOMPARE(s.GridFontNo, 1);
    }

    void failedWritesThatCount_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("reported");
        // writeSettings returns true when the write of one of the first four names fails, and
        // false when only one of the rest fails.
        QTest::newRow("MilliSecPerRow") << "MilliSecPerRow" << true;
        QTest::newRow("Eria") << "Eria" << true;
        QTest::newRow("CregDlgNo") << "CregDlgNo" << true;
        QTest::newRow("CregDlgMode") << "CregDlgMode" << true;
        QTest::newRow("StartDockedTo not looked at") << "StartDockedTo" << false;
        QTest::newRow("PrintBottom not looked at") << "PrintBottom" << false;
        QTest::newRow("PrintOrientation not looked at") << "PrintOrientation" << false;
        QTest::newRow("WindowStatus not looked at") << "WindowStatus" << false;
        QTest::newRow("GridFontNo not looked at") << "GridFontNo" << false;
    }
    void failedWritesThatCount()
    {
        QFETCH(QString, failing);
        QFETCH(bool, reported);
        failingWrites.insert(failing);
        app::AppSettings s;
        // Nothing is read first, so the AppSettings defaults are what gets written.
        QCOMPARE(app::writeSettings(&fakeWrite, s), reported);
        QCOMPARE(writeOrder.size(), app::kSettingValueCount); // every value is still attempted
    }

    void presetWhenReadMissing()
    {
        app::AppSettings s;
        app::presetUnreadSettings(s);
        QCOMPARE(s.Step, 1);
        QCOMPARE(s.SpeedSw, false);
        // These differ from an empty-store read, which gives MilliSecPerRow 1, CodeEn 9999 and
        // PrintPageFlag true.
        QCOMPARE(s.MilliSecPerRow, 0);
        QCOMPARE(s.CodeEn, 0);
        QCOMPARE(s.PrintPageFlag, false);
    }

    void bounds_data()
    {
        QTest::addColumn<QList<int>>("values"); // left, top, height, width; -1 = missing
        QTest::addColumn<bool>("complete");
        QTest::newRow("all stored") << QList<int>{10, 20, 300, 400} << true;
        QTest::newRow("empty store") << QList<int>{-1, -1, -1, -1} << false;
        // 9999 in any bound counts as missing while 9998 is accepted; all four bounds are still
        // read, as readOrder shows, after one is missing.
        QTest::newRow("MainLeft 9999 counts as missing") << QList<int>{9999, 20, 300, 400} << false;
        QTest::newRow("MainWidth 9999") << QList<int>{10, 20, 300, 9999} << false;
        QTest::newRow("MainTop missing") << QList<int>{10, -1, 300, 400} << false;
        QTest::newRow("9998 is a value") << QList<int>{9998, 0, 1, 1} << true;
    }
    void bounds()
    {
        QFETCH(QList<int>, values);
        QFETCH(bool, complete);
        const char* names[] = {"MainLeft", "MainTop", "MainHeight", "MainWidth"};
        for (int i = 0; i < 4; ++i)
            if (values[i] != -1)
                store[names[i]] = values[i];
        const app::StoredBounds b = app::readWindowBounds(&fakeRead);
        QCOMPARE(readOrder, QStringList({"MainLeft", "MainTop", "MainHeight", "MainWidth"}));
        QCOMPARE(b.complete, complete);
        // The bound fields are compared only when complete is true.
        if (complete) {
            QCOMPARE(b.bounds.MainLeft, values[0]);
            QCOMPARE(b.bounds.MainTop, values[1]);
            QCOMPARE(b.bounds.MainHeight, values[2]);
            QCOMPARE(b.bounds.MainWidth, values[3]);
        }
    }

    void writeBoundsTriesAllFour()
    {
        failingWrites.insert("MainTop");
        app::WindowBounds b{1, 2, 3, 4};
        // Unlike writeSettings, writeWindowBounds returns true on success and false on a failure;
        // a failing MainTop does not stop MainHeight and MainWidth being tried.
        QCOMPARE(app::writeWindowBounds(&fakeWrite, b), false);
        QCOMPARE(writeOrder, QStringList({"MainLeft", "MainTop", "MainHeight", "MainWidth"}));
        failingWrites.clear();
        QCOMPARE(app::writeWindowBounds(&fakeWrite, b), true);
        QCOMPARE(store.value("MainHeight"), 3);
        QCOMPARE(store.value("MainWidth"), 4);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
