// A whole list on a small demo market: the rows a list window's grid holds
// once its worker has ended are, cell for cell, the rows velkora-rows writes
// (less the ex-rights mark the painter adds to a painted close).
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "RowsCommand.h"
#include "listwin/FrameMessages.h"
#include "listwin/GridColumns.h"
#include "listwin/StandaloneListHost.h"
#include "listwin/TFmChild.h"
#include "market/StartupTableLoad.h"
#include "quor/quorreg.h"
#include "suite/Cp932.h"

using namespace listwin;

class TestListFill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowEqualsRowsTool_data();
    void windowEqualsRowsTool();

private:
    QTemporaryDir dir_;
    QString data_;
    StandaloneListHost host_;
};

void TestListFill::initTestCase()
{
    QVERIFY(dir_.isValid());
    data_ = dir_.filePath(QStringLiteral("market"));
    demo::DemoOptions options;
    options.seed = 5;
    options.issues = 60;
    options.days = 320;
    std::string error;
    QVERIFY2(demo::generateDemoMarket(data_.toStdString(), options, nullptr, &error), error.c_str());
    QCOMPARE(SetQuorPathOverride(suite::toCp932(data_).constData()), 0);
    QCOMPARE(demo::openStoreFiles(), 0);
    market::loadStartupTables(host_.procedures, data_, *host_.tables);
    host_.requestEveryCodeWithData();
    QVERIFY(host_.request.CodeCount > 60);
}

void TestListFill::cleanupTestCase()
{
    demo::closeStoreFiles();
}

void TestListFill::windowEqualsRowsTool_data()
{
    QTest::addColumn<int>("dwm");
    QTest::addColumn<QString>("period");
    QTest::newRow("day") << 0 << "day";
    QTest::newRow("week") << 1 << "week";
    QTest::newRow("month") << 2 << "month";
}

void TestListFill::windowEqualsRowsTool()
{
    QFETCH(int, dwm);
    QFETCH(QString, period);
    host_.appSettings.DWM = dwm;
    host_.listsDone = 0;
    QMdiArea area;
    area.show();
    auto* child = new TFmChild(host_);
    area.addSubWindow(child);
    host_.state.OpenListCount += 1;
    child->show();
    QTRY_COMPARE_WITH_TIMEOUT(host_.listsDone, 1, 20000);

    // The grid's rows in the tool's CSV form, as the row builder wrote them: the
    // painter has since marked the close of the ex-rights rows it painted.
    const StringGrid& grid = *child->StringGrid1;
    const QByteArray exRightsMark = suite::cp932("[ｹ]");
    rows::RowStore copy(grid.RowCount());
    for (int r = 1; r < grid.RowCount(); ++r) {
        for (int c = 0; c < rows::kRowCells; ++c) {
            QByteArray cell = grid.Cells(c, r);
            if (c == ColClose && grid.Cells(CellAdjustTag, r) == "3" && cell.endsWith(exRightsMark))
                cell.chop(exRightsMark.size());
            copy.setCells(c, r, cell);
        }
    }
    const QByteArray fromWindow = rowstool::rowsCsv(copy);

    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-rows"),
               {"--data", data_, "--period", period});
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray fromTool = tool.readAllStandardOutput();

    QCOMPARE(grid.RowCount() - 1, host_.request.CodeCount);
    const QList<QByteArray> a = fromWindow.split('\n');
    const QList<QByteArray> b = fromTool.split('\n');
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        QCOMPARE(a[i], b[i]);
}

QTEST_MAIN(TestListFill)
#include "tst_listfill.moc"
