// The frame over a market store on a PostgreSQL server of the test's own: a
// server that stops while the program runs is told in the store's box when
// the next list is asked for, as at the start, rather than an empty list; once
// the server is back, the next list reads it again.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QtTest>

#include "tests/suitelibs/pquorstd/PostgresStoreFixture.h"
#include "app/SelectionDialog.h"
#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "quor/quorerrors.h"
#include "quor/quormsg_recording.h"
#include "selection/RequestBuilder.h"
#include "suite/Cp932.h"
#include "suite/StoreErrorText.h"
#include "suitelibs/pquormsg/ErrorTexts.h"
#include "tests/support/LibraryFolder.h"

using listwin::TFmChild;

namespace {

constexpr int kHangBoundMs = 30000; // bounds a hang only

QString dataFolder() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Velkora"); }

// Asks for every issue with data, as the selection dialog's whole-market list.
class EveryCodeDialog : public app::SelectionDialog {
public:
    explicit EveryCodeDialog(TForm1& frame) : frame_(frame) {}
    int exec() override
    {
        selection::DisplayRequest& request = frame_.displayRequest();
        request.reset();
        const market::HasDataTable& hasData = frame_.startupTables().hasData;
        for (int c = 0; c < quor::kCodeSpace; ++c)
            if (hasData[size_t(c)]) {
                request.CodeMask[size_t(c)] = 1;
                request.CodeCount += 1;
            }
        frame_.settings().DWM = 0;
        frame_.frameState().ListCaption =
            suite::toCp932(QStringLiteral("全銘柄 日足") + selection::captionDate(frame_.startupTables().dates));
        return ModalOk;
    }
    void RefreshSiblingList(uint64_t, int64_t) override {}

private:
    TForm1& frame_;
};

// The membership files and lists of a demo market, without its market.db.
bool copyFolderWithoutStore(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(from).relativeFilePath(file);
        if (relative == QStringLiteral("market.db"))
            continue;
        const QString target = to + QLatin1Char('/') + relative;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

class TestFrameServerStore : public QObject {
    Q_OBJECT

    pgstore::ServerWithMarkets fx_;
    std::unique_ptr<testsupport::LibraryFolder> libraries_;
    QStringList plainBoxes_;

    static std::vector<quor::recording::RecordedCall> boxes() { return quor::recording::recordedCalls(); }

    static app::FrameEnvironment environment()
    {
        app::FrameEnvironment env;
        env.selectionDialog = [](TForm1& frame) { return std::make_unique<EveryCodeDialog>(frame); };
        return env;
    }

    // Opens a list and waits for its worker; the window, or null when none opened.
    static QPointer<TFmChild> openList(TForm1& frame)
    {
        TFmChild* before = frame.activeListWindow();
        frame.bars()->ToolbarButton971->trigger();
        QPointer<TFmChild> child = frame.activeListWindow();
        if (!child || child == before)
            return nullptr;
        if (!QTest::qWaitFor([&] { return !child || !child->Worker; }, kHangBoundMs))
            return nullptr;
        return child;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qgetenv("VELKORA_TEST_TMP").isEmpty(), "run through run-isolated.sh");
        platform::setPlainMessageHandler([this](const QString& text) { plainBoxes_ << text; });
        QString error;
        QVERIFY2(fx_.start(40, 120, 5, 6, &error), qPrintable(error));
        const std::string database = fx_.freshDatabase();
        QVERIFY(!database.empty());
        QVERIFY(copyFolderWithoutStore(fx_.marketA, dataFolder()));
        QVERIFY(pgstore::writeText(dataFolder() + QStringLiteral("/store.conf"),
                                   QByteArray::fromStdString(fx_.server.conninfo(database)) + "\n"));
        QVERIFY(fx_.copyInto(fx_.marketA, dataFolder()));
        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        QVERIFY(libraries_->linkStandard());
    }
    void cleanupTestCase()
    {
        libraries_.reset();
        fx_.server.stop();
    }

    void aServerGoneIsToldWhenTheNextListOpens()
    {
        quor::recording::clearRecordedCalls();
        auto frame = std::make_unique<TForm1>(environment());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QVERIFY(boxes().empty());

        const QPointer<TFmChild> first = openList(*frame);
        QVERIFY(first);
        const int rows = first->StringGrid1->RowCount();
        QVERIFY(rows > 10);
        QVERIFY(boxes().empty());

        QVERIFY(fx_.server.kill());
        frame->bars()->ToolbarButton971->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes().empty(), kHangBoundMs);
        const std::vector<quor::recording::RecordedCall> calls = boxes();
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].procedure, QStringLiteral("QuorErrorMessage"));
        QCOMPARE(calls[0].texts, QStringList{QStringLiteral("PQUORSTD.DLL")});
        QCOMPARE(calls[0].numbers.size(), size_t(1));
        const int code = int(calls[0].numbers[0]);
        QVERIFY2(code == quor::ErrNoDatabase || code == quor::ErrStoreTimeout, qPrintable(QString::number(code)));
        // No empty list beside the box: the list that was open stays the only one.
        QCOMPARE(frame->activeListWindow(), first.data());
        const QString text = quormsg::errorMessageText(QStringLiteral("PQUORSTD.DLL"), code, suite::storeName(dataFolder()));
        QVERIFY2(text.contains(QStringLiteral("PostgreSQL server ")), qPrintable(text));
        QVERIFY(plainBoxes_.isEmpty());

        // The server back: the next list reads it, with no further box.
        QString error;
        QVERIFY2(fx_.server.restart(&error), qPrintable(error));
        const QPointer<TFmChild> next = openList(*frame);
        QVERIFY(next);
        QCOMPARE(next->StringGrid1->RowCount(), rows);
        QCOMPARE(boxes().size(), size_t(1));

        frame->exitCommand();
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), kHangBoundMs);
        frame.reset();
        QCOMPARE(boxes().size(), size_t(1));
    }
};

QTEST_MAIN(TestFrameServerStore)
#include "tst_FrameServerStore.moc"
