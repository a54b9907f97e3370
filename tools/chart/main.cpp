// velkora-chart: answers the suite's chart request. It registers as the
// suite's menu window, runs once per user, and shows no window until a chart
// is asked for; closing the chart window only hides it. The list program
// starts it on its first chart request; it ends once its window is closed and
// no program of the suite runs any more.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoStore.h"
#include "chart/ChartIdleExit.h"
#include "chart/ChartPlacement.h"
#include "chart/ChartReceiver.h"
#include "platform/QtTranslations.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WindowMessages.h"
#include "quor/quorreg.h"
#include "suite/BoundProcedures.h"
#include "suite/Cp932.h"
#include "suite/StoreErrorText.h"
#include "suite/SuiteNames.h"

namespace {

constexpr int kMenuTool = 0; // the suite's menu program in the name tables

const char kUsage[] =
    "Usage: velkora-chart [--data DIR]\n"
    "\n"
    "Shows the charts that the stock price list asks for (its chart button, or a\n"
    "double-click on a row). The list starts it when it is needed. Runs in the\n"
    "background as the suite's menu window; a second start ends at once. No\n"
    "window shows until a chart is asked for; it ends once its window is closed\n"
    "and no program of the suite runs any more.\n"
    "\n"
    "  --data DIR   the market data folder (default: the program's own)\n"
    "  --list-frame X,Y,WIDTH,HEIGHT\n"
    "               the list's window: the chart first comes up over it, on its\n"
    "               screen (default: the middle of the primary screen)\n"
    "  --frame-margins LEFT,TOP,RIGHT,BOTTOM\n"
    "               the widths of a window's frame around its contents\n"
    "  --help       this text\n";

int fail(int status, const QString& message)
{
    std::fprintf(stderr, "velkora-chart: %s\n", qPrintable(message));
    return status;
}

QString menuName(quor::GetMutexNameProc read, const QString& fallback)
{
    quor::SuiteNameTable table{};
    if (read(&table) != 0)
        return fallback;
    const QString name = suite::fromCp932(suite::suiteNameEntry(table, kMenuTool));
    return name.isEmpty() ? fallback : name;
}

// SIGTERM and SIGINT end the program through its event loop, so that the
// window leaves the message layer and the store is closed.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    platform::installQtTranslations(app);
    QString dataFolder;
    std::optional<QRect> listFrame;
    QMargins frameMargins;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] == QLatin1String("--data") && i + 1 < args.size()) {
            dataFolder = args[++i];
            continue;
        }
        if (args[i] == QLatin1String("--list-frame") && i + 1 < args.size()) {
            listFrame = chart::parseRectArgument(args[++i]);
            if (!listFrame)
                return fail(2, QStringLiteral("--list-frame wants X,Y,WIDTH,HEIGHT"));
            continue;
        }
        if (args[i] == QLatin1String("--frame-margins") && i + 1 < args.size()) {
            const std::optional<QMargins> margins = chart::parseMarginsArgument(args[++i]);
            if (!margins)
                return fail(2, QStringLiteral("--frame-margins wants LEFT,TOP,RIGHT,BOTTOM"));
            frameMargins = *margins;
            continue;
        }
        std::fprintf(stderr, "velkora-chart: unknown argument: %s\n\n%s", qPrintable(args[i]), kUsage);
        return 2;
    }

    // The menu program's own mutex: whoever plays the menu runs once.
    const QString mutexName = menuName(&GetMutexName, QStringLiteral("メニュー Velkora"));
    platform::SingleInstanceLock lock(mutexName);
    if (!lock.acquired())
        return fail(0, QStringLiteral("already running"));
    const QString windowName = menuName(&GetWindowName, QStringLiteral("メニュー Velkora 1"));
    if (platform::findWindow(QStringLiteral("TForm1"), windowName) != 0)
        return fail(1, QStringLiteral("another program plays the window \"%1\"").arg(windowName));

    if (!dataFolder.isEmpty()) {
        const QString folder = QDir(dataFolder).absolutePath();
        const QByteArray path = suite::toCp932(folder);
        if (!QDir(folder).exists() || suite::fromCp932(path) != folder || SetQuorPathOverride(path.constData()) != 0)
            return fail(2, QStringLiteral("cannot use the data folder %1").arg(folder));
    }
    const char* rootPath = nullptr;
    const QString dataRoot = GetQuorPath(&rootPath) == 0 && rootPath ? suite::fromCp932(QByteArray(rootPath)) : QString();
    // Without a store every request shows that the issue has no data.
    if (const int32_t rc = demo::openStoreFiles(); rc != 0)
        fail(0, suite::storeErrorText(rc, suite::storeName(dataRoot)));

    std::unique_ptr<QSocketNotifier> quitOnSignal;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        quitOnSignal = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
        QObject::connect(quitOnSignal.get(), &QSocketNotifier::activated, &app, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }

    int status = 0;
    {
        chart::ChartReceiver receiver(
            std::make_unique<chart::ChartSource>(suite::linkedProcedures().market, dataRoot), windowName);
        if (!receiver.isListening()) {
            demo::closeStoreFiles();
            return fail(1, QStringLiteral("cannot register the window \"%1\"").arg(windowName));
        }
        receiver.setListFrame(listFrame, frameMargins);
        chart::ChartIdleExit idleExit(receiver.window());
        QObject::connect(&receiver, &chart::ChartReceiver::chartShown, &idleExit, &chart::ChartIdleExit::markServed);
        QObject::connect(&idleExit, &chart::ChartIdleExit::idle, &app, &QCoreApplication::quit);
        // Once the loop runs: a request that comes meanwhile waits for it.
        QTimer::singleShot(0, receiver.window(), &chart::ChartWindow::warmUp);
        status = app.exec();
    }
    demo::closeStoreFiles();
    return status;
}
