// The market store taken away under a loading list: removed, replaced by a
// folder or by a damaged copy, or made unreadable. The list's rows stop (every
// later issue gets no row), the program stays up and opens further lists, and
// the next start says what happened to the store in a box. A store damaged in
// place stops the list at the first issue it cannot read, and the list says
// so at once.
//
// "Unreadable" by its mode needs an ordinary user: root reads whatever the
// mode says, so that row is skipped when the tests run as root; the folder and
// the damaged copy stand for a store this process can no longer use.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QtTest>
#include <unistd.h>

#include "DemoStore.h"
#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "quor/quorerrors.h"
#include "quor/quormsg_recording.h"
#include "quor/quorstd.h"
#include "suitelibs/pquormsg/ErrorTexts.h"
#include "tests/stress/StressMarket.h"
#include "tests/support/LibraryFolder.h"

using listwin::TFmChild;

namespace {

constexpr int kHangBoundMs = 20000; // bounds a hang only

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Takes the store away as the row says; true when done.
bool takeStoreAway(const QString& fault, const QByteArray& good)
{
    const QString store = stresstest::storeFile();
    if (fault == "removed")
        return QFile::remove(store);
    if (fault == "folder")
        return QFile::remove(store) && QDir().mkdir(store);
    if (fault == "damaged copy") {
        // A copy whose pages are scrambled after the header, renamed over the store.
        QByteArray bytes = good;
        for (qsizetype i = 100; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
        const QString copy = store + QStringLiteral(".new");
        return writeAll(copy, bytes) && ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(store).constData()) == 0;
    }
    if (fault == "unreadable")
        return QFile::setPermissions(store, QFileDevice::Permissions());
    if (fault == "folder moved") {
        // The file itself untouched: its path no longer leads to it.
        const QString folder = QFileInfo(store).absolutePath();
        return QDir().rename(folder, folder + QStringLiteral(".moved"));
    }
    return false;
}

bool restoreStore(const QByteArray& good)
{
    const QString store = stresstest::storeFile();
    const QString folder = QFileInfo(store).absolutePath();
    if (QFileInfo::exists(folder + QStringLiteral(".moved")) && !QDir().rename(folder + QStringLiteral(".moved"), folder))
        return false;
    QDir(store).removeRecursively();
    QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(store);
    return writeAll(store, good);
}

void faultRows()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("removed") << "removed" << int(quor::ErrNoDatabase);
    QTest::newRow("replaced by a folder") << "folder" << int(quor::ErrDatabaseDamaged);
    QTest::newRow("replaced by a damaged copy") << "damaged copy" << int(quor::ErrDatabaseDamaged);
    QTest::newRow("made unreadable") << "unreadable" << int(quor::ErrDatabaseDenied);
    QTest::newRow("its folder moved away") << "folder moved" << int(quor::ErrNoDatabase);
}

bool rootMayRead(const QString& fault) { return fault == "unreadable" && ::geteuid() == 0; }
#define SKIP_WHEN_ROOT_MAY_READ(fault) \
    if (rootMayRead(fault)) \
        QSKIP("root reads a file whatever its mode; the folder and the damaged copy stand in")

// The day bars of an issue as they lie in the store file.
QByteArray storedDayBars(uint16_t code)
{
    quor::IndexRecord index{};
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    uint16_t count = 0;
    if (GetIndexData(code, &index) != 0 || GetDayKabuDataEx(index.DataNo, bars.data(), &count) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bars.data()), qsizetype(count * sizeof(quor::BarRecord)));
}

// The first ordinary issue of the market.
uint16_t firstIssue()
{
    for (uint16_t c = 1301; c < quor::kCodeSpace; ++c) {
        quor::IndexRecord index{};
        if (GetIndexData(c, &index) == 0 && index.DataNo >= 1)
            return c;
    }
    return 0;
}

} // namespace

class TestStoreFaults : public QObject {
    Q_OBJECT

    QByteArray good_;
    QStringList plainBoxes_;
    std::unique_ptr<testsupport::LibraryFolder> libraries_;

    std::vector<quor::recording::RecordedCall> boxes() const
    {
        return quor::recording::recordedCalls();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qgetenv("VELKORA_TEST_TMP").isEmpty(), "run through run-isolated.sh");
        platform::setPlainMessageHandler([this](const QString& text) { plainBoxes_ << text; });
        QString error;
        QVERIFY2(stresstest::makeDemoMarket(80, 300, &error), qPrintable(error));
        good_ = readAll(stresstest::storeFile());
        QVERIFY(!good_.isEmpty());
        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        QVERIFY(libraries_->linkStandard());
    }
    void init()
    {
        QVERIFY(restoreStore(good_));
        plainBoxes_.clear();
        quor::recording::clearRecordedCalls();
    }
    void cleanup()
    {
        // A failed check must not leave the store open for the next test.
        demo::closeStoreFiles();
        stresstest::releaseHold();
    }
    void cleanupTestCase()
    {
        stresstest::releaseHold();
        libraries_.reset();
    }

    // The store as the library sees it: the issue table stays (it was read at
    // the open), bar reads fail with the code the next open gives.
    void readsStopWithTheOpenCode_data() { faultRows(); }
    void readsStopWithTheOpenCode()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        SKIP_WHEN_ROOT_MAY_READ(fault);
        QCOMPARE(demo::openStoreFiles(), 0);
        const uint16_t issue = firstIssue();
        QVERIFY(issue != 0);
        quor::IndexRecord index{};
        QCOMPARE(GetIndexData(issue, &index), 0);
        QVERIFY(index.DataNo >= 1);
        std::vector<quor::BarRecord> bars(quor::kDayBars);
        uint16_t count = 0;
        QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.data(), &count), 0);
        QVERIFY(count > 0);

        QVERIFY(takeStoreAway(fault, good_));
        QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.data(), &count), code);
        QCOMPARE(count, uint16_t(0));
        QCOMPARE(bars[0].Close, uint16_t(0));
        quor::UserSeriesRecord series;
        QCOMPARE(GetUserInputDataEx(1281, 1, &series), code);
        QCOMPARE(GetIndexData(issue, &index), 0);
        demo::closeStoreFiles();
        QCOMPARE(OpenIndexFile(), code);
        demo::closeStoreFiles();

        // A store put back is read again from its next open.
        QVERIFY(restoreStore(good_));
        QCOMPARE(demo::openStoreFiles(), 0);
        QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.data(), &count), 0);
        QVERIFY(count > 0);
        demo::closeStoreFiles();
    }

    void aLoadingListStops_data() { faultRows(); }
    void aLoadingListStops()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        SKIP_WHEN_ROOT_MAY_READ(fault);

        auto frame = std::make_unique<TForm1>(stresstest::frameEnvironment());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QVERIFY(boxes().empty());

        // The list waits at an issue in its middle while the store goes.
        const market::HasDataTable& hasData = frame->startupTables().hasData;
        std::vector<int> codes;
        for (int c = 0; c < quor::kCodeSpace; ++c)
            if (hasData[size_t(c)])
                codes.push_back(c);
        QVERIFY(codes.size() > 40);
        const int held = codes[codes.size() / 2];
        const int rowsBefore = int(codes.size() / 2);
        stresstest::holdCode(uint16_t(held));
        stresstest::setNextPeriod(0);
        frame->bars()->ToolbarButton971->trigger();
        QPointer<TFmChild> child = frame->activeListWindow();
        QVERIFY(child);
        QTRY_COMPARE_WITH_TIMEOUT(stresstest::waitingWorkers(), 1, kHangBoundMs);
        QVERIFY(takeStoreAway(fault, good_));
        stresstest::releaseHold();
        QTRY_VERIFY_WITH_TIMEOUT(!child->Worker, kHangBoundMs);

        // The rows stop where the store went: the rows before it are whole,
        // the held issue and every later one got none.
        QCOMPARE(child->StringGrid1->RowCount(), rowsBefore + 1);
        for (int r = 1; r <= rowsBefore; ++r) {
            QCOMPARE(child->StringGrid1->Cells(listwin::ColCode, r), QByteArray::number(codes[size_t(r - 1)]).rightJustified(4, '0'));
            QVERIFY(!child->StringGrid1->Cells(listwin::ColClose, r).trimmed().isEmpty());
        }
        // The worker tells nothing; the program is up and opens the next list,
        // which keeps its header and one empty row.
        QVERIFY(boxes().empty());
        QVERIFY(plainBoxes_.isEmpty());
        QVERIFY(frame->isVisible());
        frame->bars()->ToolbarButton971->trigger();
        QPointer<TFmChild> next = frame->activeListWindow();
        QVERIFY(next && next != child);
        QTRY_VERIFY_WITH_TIMEOUT(!next->Worker, kHangBoundMs);
        QCOMPARE(next->StringGrid1->RowCount(), 2);
        QVERIFY(next->StringGrid1->Cells(listwin::ColCode, 1).isEmpty());

        frame->exitCommand();
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), kHangBoundMs);
        frame.reset();
        QVERIFY(boxes().empty());

        // The next start opens the store and says what became of it, once per
        // open procedure; the start-up reads that follow find it not open.
        frame = std::make_unique<TForm1>(stresstest::frameEnvironment());
        const std::vector<quor::recording::RecordedCall> calls = boxes();
        constexpr size_t kOpenProcedures = 8;
        QVERIFY(calls.size() >= kOpenProcedures);
        for (size_t i = 0; i < calls.size(); ++i) {
            const int64_t expected = i < kOpenProcedures ? code : int64_t(quor::ErrNotOpen);
            QCOMPARE(calls[i].procedure, QStringLiteral("QuorErrorMessage"));
            QCOMPARE(calls[i].texts, QStringList{QStringLiteral("PQUORSTD.DLL")});
            QCOMPARE(calls[i].numbers, std::vector<int64_t>{expected});
        }
        const QString text = quormsg::errorMessageText(QStringLiteral("PQUORSTD.DLL"), code, stresstest::storeFile());
        QVERIFY2(text.contains(stresstest::storeFile()), qPrintable(text));
        QVERIFY(text.contains(*quormsg::errorCodeText(code)));
        frame.reset();
    }

    // The day bars of the issue in the middle of the list damaged in the file
    // itself (it stays the file opened): the rows before it are whole, it and
    // every later issue get none, and the list tells once, naming the store
    // and the way back. The next list on the same store tells again.
    void aDamagedStoreStopsTheListAndTells()
    {
        QCOMPARE(demo::openStoreFiles(), 0);
        std::vector<int> codes; // as the frame's table of codes with data has them
        for (int c = 0; c < quor::kCodeSpace - 1; ++c) {
            quor::IndexRecord index{};
            if (GetIndexData(uint16_t(c), &index) == 0 && index.DataNo >= 1)
                codes.push_back(c);
        }
        QVERIFY(codes.size() > 40);
        const int damaged = codes[codes.size() / 2];
        const int rowsBefore = int(codes.size() / 2);
        const QByteArray series = storedDayBars(uint16_t(damaged));
        demo::closeStoreFiles();
        QVERIFY(series.size() > 100);
        QByteArray bytes = good_;
        const qsizetype at = bytes.indexOf(series);
        QVERIFY(at > 0);
        for (qsizetype i = at + 28; i < at + 36; ++i)
            bytes[i] = char(bytes[i] ^ 0x55);
        QVERIFY(writeAll(stresstest::storeFile(), bytes)); // in place: the same file

        auto frame = std::make_unique<TForm1>(stresstest::frameEnvironment());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QVERIFY(boxes().empty());
        const auto damageBoxes = [this] {
            int n = 0;
            for (const quor::recording::RecordedCall& call : boxes()) {
                if (call.procedure != QStringLiteral("QuorErrorMessage")
                    || call.texts != QStringList{QStringLiteral("PQUORSTD.DLL")}
                    || call.numbers != std::vector<int64_t>{quor::ErrDatabasePartDamaged})
                    return -1;
                ++n;
            }
            return n;
        };
        for (int list = 1; list <= 2; ++list) {
            stresstest::setNextPeriod(0);
            frame->bars()->ToolbarButton971->trigger();
            QPointer<TFmChild> child = frame->activeListWindow();
            QVERIFY(child);
            QTRY_VERIFY_WITH_TIMEOUT(!child->Worker, kHangBoundMs);
            QCOMPARE(child->StringGrid1->RowCount(), rowsBefore + 1);
            for (int r = 1; r <= rowsBefore; ++r) {
                QCOMPARE(child->StringGrid1->Cells(listwin::ColCode, r),
                         QByteArray::number(codes[size_t(r - 1)]).rightJustified(4, '0'));
                QVERIFY(!child->StringGrid1->Cells(listwin::ColClose, r).trimmed().isEmpty());
            }
            QCOMPARE(damageBoxes(), list);
        }
        QVERIFY(plainBoxes_.isEmpty());
        const QString text = quormsg::errorMessageText(QStringLiteral("PQUORSTD.DLL"), quor::ErrDatabasePartDamaged,
                                                       stresstest::storeFile());
        QVERIFY2(text.contains(stresstest::storeFile()) && text.contains(QStringLiteral("velkora-import")),
                 qPrintable(text));

        frame->exitCommand();
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), kHangBoundMs);
        frame.reset();
        QCOMPARE(damageBoxes(), 2);
    }
};

QTEST_MAIN(TestStoreFaults)
#include "tst_StoreFaults.moc"
