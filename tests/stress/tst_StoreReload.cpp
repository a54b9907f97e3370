// A new store renamed over market.db while the program runs, as an import or
// the daily update does: the next list opens it and shows its date and
// values; lists opened before keep their rows, and a list that loads during
// the swap takes every row from the store it started with. The old store's
// file is let go once the last list reading it has closed.
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QtTest>
#include <unistd.h>

#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "quor/quormsg_recording.h"
#include "rows/CellTexts.h"
#include "suite/Cp932.h"
#include "tests/stress/StressMarket.h"
#include "tests/support/LibraryFolder.h"

using listwin::TFmChild;

namespace {

constexpr int kHangBoundMs = 20000; // bounds a hang only
constexpr int kIssues = 30;
constexpr int kDays = 120;
constexpr int32_t kOldDate = 20240614; // the demo market's default newest day
constexpr int32_t kNewDate = 20240621;

using GridRows = std::vector<std::array<QByteArray, rows::kRowCells>>;

// Every row as the row builder wrote it (the painter marks the close of the
// ex-rights rows it has painted; the mark is taken off again).
GridRows gridRows(const TFmChild& child)
{
    const listwin::StringGrid& grid = *child.StringGrid1;
    const QByteArray exRightsMark = suite::cp932("[ｹ]");
    GridRows rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        std::array<QByteArray, rows::kRowCells> row;
        for (int c = 0; c < rows::kRowCells; ++c)
            row[size_t(c)] = grid.Cells(c, r);
        QByteArray& close = row[listwin::ColClose];
        if (row[listwin::CellAdjustTag] == "3" && close.endsWith(exRightsMark))
            close.chop(exRightsMark.size());
        rows.push_back(row);
    }
    return rows;
}

// The descriptors this process holds of a market.db no longer in its folder.
int descriptorsOfReplacedStore()
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (size > 0 && QByteArray(target, size).endsWith("/market.db (deleted)"))
            ++n;
    }
    return n;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString captionDate(int32_t date)
{
    const QString d = QString::number(date);
    return QStringLiteral("[%1年%2月%3日]").arg(d.mid(0, 4), d.mid(4, 2), d.mid(6, 2));
}

} // namespace

class TestStoreReload : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LibraryFolder> libraries_;

    QByteArray oldStore_;
    QByteArray newStore_;

    // The other market's store written beside market.db and renamed over it.
    bool replaceStore() const
    {
        const QString beside = stresstest::storeFile() + QStringLiteral(".new");
        QFile file(beside);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(newStore_) != newStore_.size())
            return false;
        file.close();
        return ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(stresstest::storeFile()).constData())
               == 0;
    }

    static std::unique_ptr<TForm1> startFrame()
    {
        auto frame = std::make_unique<TForm1>(stresstest::frameEnvironment());
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        return frame;
    }

    // A new list of every code with data, its worker started.
    static QPointer<TFmChild> startList(TForm1& frame, int dwm)
    {
        stresstest::setNextPeriod(dwm);
        frame.bars()->ToolbarButton971->trigger();
        return frame.activeListWindow();
    }

    // Waits in an event loop that runs each of the worker's steps at once
    // (a polling wait would hold every step back by its pause).
    static bool workerEnded(const QPointer<TFmChild>& child)
    {
        if (child && child->Worker) {
            QEventLoop loop;
            QObject::connect(child->Worker, &rows::TDispKabu::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(kHangBoundMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return child && !child->Worker;
    }

    static QPointer<TFmChild> loadList(TForm1& frame, int dwm)
    {
        QPointer<TFmChild> child = startList(frame, dwm);
        return workerEnded(child) ? child : nullptr;
    }

    static void endFrame(std::unique_ptr<TForm1>& frame)
    {
        frame->exitCommand();
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), kHangBoundMs);
        frame.reset();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qgetenv("VELKORA_TEST_TMP").isEmpty(), "run through run-isolated.sh");
        platform::setPlainMessageHandler([](const QString& text) { QFAIL(qPrintable(text)); });
        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        QVERIFY(libraries_->linkStandard());
        // Another seed and a later newest day: other codes, dates and values.
        const QString other = qEnvironmentVariable("VELKORA_TEST_TMP") + QStringLiteral("/other");
        QString error;
        QVERIFY2(stresstest::makeOtherMarket(other, kIssues, kDays, kNewDate, &error), qPrintable(error));
        QVERIFY2(stresstest::makeDemoMarket(kIssues, kDays, &error), qPrintable(error));
        newStore_ = readAll(other + QStringLiteral("/market.db"));
        oldStore_ = readAll(stresstest::storeFile());
        QVERIFY(!newStore_.isEmpty() && !oldStore_.isEmpty());
    }
    void init()
    {
        // The old store back as a file of its own (the last test renamed the new one over it).
        QFile::remove(stresstest::storeFile());
        QFile file(stresstest::storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(oldStore_) == oldStore_.size());
        quor::recording::clearRecordedCalls();
    }
    void cleanup() { stresstest::releaseHold(); }
    void cleanupTestCase() { libraries_.reset(); }

    void aNewListReadsTheNewStore()
    {
        auto frame = startFrame();
        QVERIFY(frame);
        QPointer<TFmChild> old = loadList(*frame, 0);
        QVERIFY(old);
        QVERIFY2(old->windowTitle().endsWith(captionDate(kOldDate)), qPrintable(old->windowTitle()));
        const GridRows oldRows = gridRows(*old);
        QVERIFY(oldRows.size() > 40);

        QVERIFY(replaceStore());
        QPointer<TFmChild> next = loadList(*frame, 0);
        QVERIFY(next && next != old);
        QVERIFY2(next->windowTitle().endsWith(captionDate(kNewDate)), qPrintable(next->windowTitle()));
        QCOMPARE(frame->startupTables().dates.dayDate(0), kNewDate);
        QCOMPARE(next->Market()->tables->dates.dayDate(0), kNewDate);
        const GridRows newRows = gridRows(*next);
        QVERIFY(newRows.size() > 40);
        QVERIFY(newRows != oldRows);
        const QString newTitle = next->windowTitle();
        // The list opened before keeps its rows, its date and its store.
        QCOMPARE(gridRows(*old), oldRows);
        QCOMPARE(old->Market()->tables->dates.dayDate(0), kOldDate);
        QVERIFY(descriptorsOfReplacedStore() > 0);
        old->close();
        QTRY_COMPARE_WITH_TIMEOUT(descriptorsOfReplacedStore(), 0, kHangBoundMs);
        QVERIFY(quor::recording::recordedCalls().empty());
        endFrame(frame);

        // What the new list showed is what a new start shows.
        frame = startFrame();
        QVERIFY(frame);
        QPointer<TFmChild> fresh = loadList(*frame, 0);
        QVERIFY(fresh);
        QCOMPARE(fresh->windowTitle(), newTitle);
        QCOMPARE(gridRows(*fresh), newRows);
        endFrame(frame);
    }

    // The store is swapped while a list waits at an issue in its middle: the
    // list goes on to its end on the store it started with, row for row what
    // a list on that store showed; the next list reads the new store.
    void aLoadingListKeepsItsStore_data()
    {
        QTest::addColumn<int>("dwm");
        QTest::newRow("day") << 0;
        QTest::newRow("week") << 1;
    }
    void aLoadingListKeepsItsStore()
    {
        QFETCH(int, dwm);
        auto frame = startFrame();
        QVERIFY(frame);
        QPointer<TFmChild> reference = loadList(*frame, dwm);
        QVERIFY(reference);
        const GridRows oldRows = gridRows(*reference);
        QVERIFY(oldRows.size() > 40);

        // An ordinary issue in the middle of the issues (their index call can be held).
        std::vector<uint16_t> issues;
        for (const auto& row : oldRows)
            if (row[listwin::ColCode].toInt() >= 1301)
                issues.push_back(uint16_t(row[listwin::ColCode].toInt()));
        QVERIFY(issues.size() > 10);
        const uint16_t held = issues[issues.size() / 2];
        stresstest::holdCode(held);
        QPointer<TFmChild> loading = startList(*frame, dwm);
        QVERIFY(loading && loading != reference);
        QTRY_COMPARE_WITH_TIMEOUT(stresstest::waitingWorkers(), 1, kHangBoundMs);
        QVERIFY(replaceStore());
        stresstest::releaseHold();
        QVERIFY(workerEnded(loading));
        QCOMPARE(gridRows(*loading), oldRows);
        QCOMPARE(loading->windowTitle(), reference->windowTitle());

        QPointer<TFmChild> next = loadList(*frame, dwm);
        QVERIFY(next);
        QVERIFY2(next->windowTitle().endsWith(captionDate(kNewDate)), qPrintable(next->windowTitle()));
        QVERIFY(gridRows(*next) != oldRows);
        QVERIFY(quor::recording::recordedCalls().empty());
        endFrame(frame);
    }
};

QTEST_MAIN(TestStoreReload)
#include "tst_StoreReload.moc"
