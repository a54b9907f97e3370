/*
 * Routes chart requests to the menu window, starting the chart program when no such window is
 * found. request() keeps only the newest request in pending_. If the window answers, the request
 * is sent at once. Otherwise the program is checked and started detached, and a 50 ms timer polls
 * for the window. The request is sent when the window appears, or dropped with failed() after
 * kRegisterTimeoutMs, which is about 400 polls.
 */
#include "app/ChartLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "listwin/FrameMessages.h"
#include "platform/WindowMessages.h"

namespace app {

namespace {
constexpr int kPollMs = 50;
const QString kMenuClass = QStringLiteral("TForm1");
}

ChartLauncher::ChartLauncher(QString menuWindowName, QString program, QStringList arguments, QObject* parent)
    : QObject(parent), menuWindowName_(std::move(menuWindowName)), program_(std::move(program)),
      arguments_(std::move(arguments))
{
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &ChartLauncher::poll);
}

QString ChartLauncher::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-chart");
}

void ChartLauncher::request(uint64_t wParam, int64_t lParam)
{
    // This is stored before any early return, so a request made while a start is under way
    // replaces the one that was waiting.
    pending_ = Request{wParam, lParam};
    if (pollTimer_.isActive())
        return; // a start is under way: the newest request goes once it registered
    // Once the window exists, no program is started at all.
    if (sendPending())
        return;

    const QFileInfo file(program_);
    QString reason;
    if (!file.exists())
        reason = QStringLiteral("%1 が見つかりません").arg(program_);
    else if (!file.isFile() || !file.isExecutable())
        reason = QStringLiteral("%1 は実行できません").arg(program_);
    else if (!QProcess::startDetached(program_, arguments_))
        reason = QStringLiteral("%1 を起動できません").arg(program_);
    if (!reason.isEmpty()) {
        // A start that never happened must not leave a request waiting, or waiting() would stay
        // true.
        pending_.reset();
        emit failed(reason);
        return;
    }
    // The clock starts only after a successful launch; poll measures the timeout from here.
    sinceStart_.start();
    pollTimer_.start();
}

QStringList ChartLauncher::placementArguments(const QRect& outer, const QRect& client)
{
    const auto joined = [](int a, int b, int c, int d) { return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d); };
    // For example, outer (100,50,800,600) and client (108,81,784,561) give --list-frame
    // 100,50,800,600 and --frame-margins 8,31,8,8, the left, top, right and bottom widths.
    QStringList out{QStringLiteral("--list-frame"), joined(outer.x(), outer.y(), outer.width(), outer.height())};
    // A window system that tells no frame (or a client outside its frame) gives none.
    if (outer.contains(client))
        out << QStringLiteral("--frame-margins")
            << joined(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                      outer.bottom() - client.bottom());
    return out;
}

bool ChartLauncher::sendPending()
{
    const platform::WindowHandle menu = platform::findWindow(kMenuClass, menuWindowName_);
    if (menu == 0)
        return false;
    // The request is copied and cleared before sending, so the send is tried only once, even if it
    // fails.
    const Request request = *pending_;
    pending_.reset();
    // Registered but gone, or too busy to answer: the user hears of it.
    if (!platform::sendMessage(menu, frame_messages::WM_SUITECHART, request.wParam, request.lParam))
        emit failed(QStringLiteral("%1 が応答しません").arg(menuWindowName_));
    // True means the window was found, whether or not it answered; the caller then stops waiting.
    return true;
}

void ChartLauncher::poll()
{
    // Stops polling once nothing is waiting or the request has gone out.
    if (!pending_ || sendPending()) {
        pollTimer_.stop();
        return;
    }
    if (sinceStart_.elapsed() >= kRegisterTimeoutMs) {
        pollTimer_.stop();
        pending_.reset();
        emit failed(QStringLiteral("%1 が応答しません").arg(program_));
    }
}

} // namespace app
