/*
 * Turns a command line into one of three actions on the platform message layer: registering a
 * window that prints every message it receives and answers each with a fixed number, sending one
 * message to a window found by class and caption, or listing the windows. runMsgTool picks the
 * action by the first argument, and each action checks its own argument count and parses numbers
 * with parseNumber before it calls the platform layer. The register action runs
 * QCoreApplication::exec, so a QCoreApplication must exist before runMsgTool is called. Argument
 * errors exit with 2 through usage(), and platform failures exit with 1.
 */
#include "tools/msgtool/MsgTool.h"

#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Every argument error in this file returns through here, so a bad command line always exits with
// status 2.
int usage()
{
    std::fprintf(stderr,
                 "usage: velkora-msgtool register CLASS CAPTION [--reply N]\n"
                 "       velkora-msgtool send CLASS CAPTION MSG WPARAM LPARAM\n"
                 "       velkora-msgtool list\n");
    return 2;
}

// Decimal, or hexadecimal with 0x.
template <class T>
bool parseNumber(const QString& text, T& out)
{
    // Signed targets are read through toLongLong and unsigned targets through toULongLong, and ok
    // reflects only that 64-bit parse; the cast to T then keeps whatever fits in T.
    bool ok = false;
    if constexpr (std::is_signed_v<T>)
        out = T(text.toLongLong(&ok, 0));
    else
        out = T(text.toULongLong(&ok, 0));
    return ok;
}

int registerWindow(const QStringList& args)
{
    int64_t reply = 0;
    // Only two shapes are accepted: exactly three arguments, or five with "--reply" in the fourth
    // place; "--reply" anywhere else, or any other count, prints the usage.
    if (args.size() == 5 && args[3] == QLatin1String("--reply")) {
        if (!parseNumber(args[4], reply))
            return usage();
    } else if (args.size() != 3) {
        return usage();
    }
    // Every message gets the same captured reply. Flushing after each line lets a process reading
    // a pipe see each message as soon as it arrives.
    platform::MessageEndpoint endpoint(args[1], args[2], [reply](uint32_t msg, uint64_t w, int64_t l) {
        std::printf("%u %llu %lld\n", msg, static_cast<unsigned long long>(w), static_cast<long long>(l));
        std::fflush(stdout);
        return reply;
    });
    if (!endpoint.isListening()) {
        std::fprintf(stderr, "velkora-msgtool: cannot register the window\n");
        return 1;
    }
    // The handle is printed and flushed before the event loop starts, so a caller can read it
    // before sending anything.
    std::printf("handle %llu\n", static_cast<unsigned long long>(endpoint.handle()));
    std::fflush(stdout);

    // Whatever arrives on standard input is read and discarded so the notifier stops firing for
    // it; only end of file (0) or a read error (negative) ends the loop, and the notifier is
    // disabled first so it cannot fire again.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

int sendToWindow(const QStringList& args)
{
    if (args.size() != 6)
        return usage();
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    if (!parseNumber(args[3], msg) || !parseNumber(args[4], wParam) || !parseNumber(args[5], lParam))
        return usage();
    // A handle of 0 means no window matched both the class and the caption.
    const platform::WindowHandle target = platform::findWindow(args[1], args[2]);
    if (target == 0) {
        std::fprintf(stderr, "velkora-msgtool: no such window\n");
        return 1;
    }
    // An empty result means the window gave no answer, which is told apart from an answer of 0.
    const auto result = platform::sendMessage(target, msg, wParam, lParam);
    if (!result) {
        std::fprintf(stderr, "velkora-msgtool: no answer\n");
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(*result));
    return 0;
}

int listWindows()
{
    for (const platform::WindowInfo& w : platform::listWindows())
        std::printf("%llu\t%s\t%s\n", static_cast<unsigned long long>(w.handle), w.windowClass.toUtf8().constData(),
                    w.caption.toUtf8().constData());
    return 0;
}

} // namespace

// args[0] is the subcommand. "list" must stand alone, while register and send check their own
// counts.
int runMsgTool(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    if (args[0] == QLatin1String("register"))
        return registerWindow(args);
    if (args[0] == QLatin1String("send"))
        return sendToWindow(args);
    if (args[0] == QLatin1String("list") && args.size() == 1)
        return listWindows();
    return usage();
}
