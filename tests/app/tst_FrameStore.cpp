// The frame over the real registry store: what a start and the toolbar
// layouts cost the store, defaults that a start killed while writing them left
// incomplete, and a store the user made read-only.
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QtTest>

#include <array>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "app/toolbars/ToolbarDocks.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "quor/quorreg.h"
#include "suite/Cp932.h"
#include "tests/app/support/FakeStartupProcedures.h"
#include "tests/app/support/OneListDialog.h"
#include "tests/support/LibraryFolder.h"

using listwin::TFmChild;

namespace {

QString storeFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velkora"); }
QString storeFile() { return storeFolder() + QStringLiteral("/registry.ini"); }

QByteArray storeBytes()
{
    QFile file(storeFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the rewrites of the store: each one creates a temporary file and
// renames it over the store. Watching the creations too keeps the kernel from
// merging two renames in a row into one event.
class RewriteCounter {
public:
    RewriteCounter()
    {
        QDir().mkpath(storeFolder());
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(storeFolder()).constData(), IN_MOVED_TO | IN_CREATE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RewriteCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RewriteCounter(const RewriteCounter&) = delete;
    RewriteCounter& operator=(const RewriteCounter&) = delete;
    bool watching() const { return fd_ >= 0; }

    // The rewrites since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && qstrcmp(event->name, "registry.ini") == 0)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_ = -1;
};

app::FrameEnvironment environment()
{
    app::FrameEnvironment env;
    frametest::useFakeStartupProcedures(env);
    env.selectionDialog = [](TForm1& frame) {
        return std::make_unique<frametest::OneListDialog>(frame, 5, "全銘柄 日足");
    };
    return env;
}

const QByteArray kUserKey = QByteArrayLiteral("Software\\Velkora\\Kabuka");
constexpr std::array<const char*, 4> kToolbars = {"Toolbar971", "Toolbar972", "Toolbar973", "Toolbar974"};

QByteArray storedText(const QByteArray& key, const char* name)
{
    const char* text = nullptr;
    GeneralRegReadString(key.constData(), name, &text);
    return QByteArray(text);
}

// "DockPos" of each toolbar stored under key; -1 where none is stored.
std::vector<int> storedDockPositions(const QByteArray& key)
{
    std::vector<int> positions;
    for (const char* name : kToolbars) {
        bool ok = false;
        const int pos = storedText(key + '\\' + name, "DockPos").toInt(&ok);
        positions.push_back(ok ? pos : -1);
    }
    return positions;
}

const char* const kWriteFailed = "キーに対応するデータ値の書き込みに失敗しましたQuorRegWriteInteger";

} // namespace

class TestFrameStore : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::LibraryFolder> libraries_;
    QStringList plainBoxes_;

    // Shows the frame and opens one list window with the run command.
    static QPointer<TFmChild> showWithList(TForm1& frame)
    {
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame))
            return nullptr;
        frame.bars()->ToolbarButton971->trigger();
        return qobject_cast<TFmChild*>(frame.mdiArea()->activeSubWindow());
    }

    // Closes the list window once its worker has ended.
    static bool closeWhenLoaded(QPointer<TFmChild>& child)
    {
        if (!QTest::qWaitFor([&child] { return !child->Worker; }))
            return false;
        child->close();
        return QTest::qWaitFor([&child] { return child.isNull(); });
    }

private slots:
    void initTestCase()
    {
        platform::setPlainMessageHandler([this](const QString& text) { plainBoxes_ << text; });
        libraries_ = std::make_unique<testsupport::LibraryFolder>();
        QVERIFY(libraries_->link("PQUORREG.DLL", testsupport::realLibrary("PQUORREG.DLL")));
        QVERIFY(libraries_->link("PQUORSTD.DLL", testsupport::stubLibrary("stub_pquorstd_missing_open")));
        QVERIFY(libraries_->link("PQUORMSG.DLL", testsupport::recordingMessageLibrary()));
    }
    void init()
    {
        plainBoxes_.clear();
        QFile::remove(storeFile());
    }
    void cleanupTestCase() { libraries_.reset(); }

    // A first start writes the user's layout and the defaults in one rewrite;
    // the first list window only reads, and the last one's close stores the
    // layout in one rewrite.
    void startAndLayoutsCostOneRewriteEach()
    {
        RewriteCounter rewrites;
        QVERIFY(rewrites.watching());
        auto frame = std::make_unique<TForm1>(environment());
        QCOMPARE(rewrites.take(), 1);
        QPointer<TFmChild> child = showWithList(*frame);
        QVERIFY(child);
        QCOMPARE(rewrites.take(), 0);
        QVERIFY(closeWhenLoaded(child));
        QCOMPARE(rewrites.take(), 1);
        frame.reset();

        // A later start finds no bounds (the first never closed) but the
        // user's layout: it writes nothing.
        frame = std::make_unique<TForm1>(environment());
        QCOMPARE(rewrites.take(), 0);
    }

    // A start killed while it wrote the defaults one value at a time left the
    // right edge's default unwritten; the next start writes them again, so
    // StartDockedTo 3 docks the toolbar at the right.
    void incompleteDefaultsAreWrittenAgain()
    {
        std::make_unique<TForm1>(environment()).reset();
        QVERIFY(GeneralRegDeleteKey("Software\\Velkora\\Kabuka\\Default.Right\\Toolbar973"));
        QVERIFY(GeneralRegDeleteKey("Software\\Velkora\\Kabuka\\Default.Right\\Toolbar974"));
        QVERIFY(QuorRegWriteInteger(5, "StartDockedTo", 3));
        TForm1 frame(environment());
        QCOMPARE(frame.toolBarArea(frame.bars()->Toolbar971), Qt::RightToolBarArea);
        const char* rev = nullptr;
        GeneralRegReadString("Software\\Velkora\\Kabuka\\Default.Right\\Toolbar974", "Rev", &rev);
        QVERIFY(rev && *rev);
    }

    // A start ended before its frame showed (killed, or closed at once)
    // stores no bounds, so the next start finds none; that start must not
    // store its toolbars' unplaced starting positions as the user's layout.
    // The list toolbars come back where the first start's layout had them.
    void aStartEndedBeforeShowingLeavesTheLayout()
    {
        std::make_unique<TForm1>(environment()).reset();
        const std::vector<int> first = storedDockPositions(kUserKey);
        const std::vector<int> defaults = storedDockPositions(kUserKey + "\\Default");
        QCOMPARE(first, defaults);
        QVERIFY(defaults.back() > 0 && defaults.back() < 300);

        auto frame = std::make_unique<TForm1>(environment());
        QPointer<TFmChild> child = showWithList(*frame);
        QVERIFY(child);
        for (size_t i = 1; i < kToolbars.size(); ++i) {
            QToolBar* toolbar = frame->docks().toolbar(QString::fromLatin1(kToolbars[i]));
            QCOMPARE(frame->toolBarArea(toolbar), Qt::TopToolBarArea);
            QCOMPARE(frame->docks().dockPos(toolbar->objectName()), defaults[i]);
        }
        QVERIFY(closeWhenLoaded(child));
        QVERIFY(frame->close());
        frame.reset();
        QCOMPARE(storedDockPositions(kUserKey), defaults);
    }

    // The user's layout, stored when the last list window closed, stays when
    // that run ended without its close (killed): the next start finds no
    // bounds but does not replace the layout with its own.
    void aStartWithoutBoundsKeepsTheUsersLayout()
    {
        const QByteArray chartBar = kUserKey + "\\Toolbar973";
        auto frame = std::make_unique<TForm1>(environment());
        QPointer<TFmChild> child = showWithList(*frame);
        QVERIFY(child);
        frame->docks().setDockedTo(QStringLiteral("Toolbar973"), toolbars::DockSide::Left);
        QVERIFY(closeWhenLoaded(child));
        frame.reset();
        QCOMPARE(storedText(chartBar, "DockedTo"), QByteArray("Dock972"));

        frame = std::make_unique<TForm1>(environment());
        QCOMPARE(storedText(chartBar, "DockedTo"), QByteArray("Dock972"));
    }

    // Qt appends the application's display name, once one is set, to the
    // title of every top-level window (dialogs and boxes too); the frame sets
    // none and gives the plain box its title directly.
    void dialogTitlesCarryNoProgramTitle()
    {
        TForm1 frame(environment());
        QCOMPARE(frame.windowTitle(), QString::fromUtf8("株価一覧 Velkora 1"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(platform::plainMessageTitle(), frame.windowTitle());
    }

    // A store the user made read-only is not written at the close; the close
    // says so with the usual message and still ends.
    void aReadOnlyStoreIsReportedAndKept()
    {
        auto frame = std::make_unique<TForm1>(environment());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(::chmod(QFile::encodeName(storeFile()).constData(), 0444), 0);
        const QByteArray before = storeBytes();
        QVERIFY(frame->close());
        QCOMPARE(plainBoxes_, QStringList{QString::fromUtf8(kWriteFailed)});
        QCOMPARE(storeBytes(), before);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(storeFile()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0444));
        QCOMPARE(::chmod(QFile::encodeName(storeFile()).constData(), 0600), 0);
    }
};

QTEST_MAIN(TestFrameStore)
#include "tst_FrameStore.moc"
