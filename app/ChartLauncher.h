// Delivers the frame's chart requests to the suite's menu window. When no
// program plays that window, the chart program beside this one is started and
// the request is sent once it has registered; the frame never waits for it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

namespace app {

class ChartLauncher : public QObject {
    Q_OBJECT
public:
    // `menuWindowName`: the caption the menu window registers under.
    // `program`: the chart program to start; `arguments` go with it.
    ChartLauncher(QString menuWindowName, QString program, QStringList arguments, QObject* parent = nullptr);

    // Sends a chart request now when the menu window answers, else keeps it
    // (a later request replaces a waiting one) and starts the chart program
    // unless a start is already under way.
    void request(uint64_t wParam, int64_t lParam);

    bool waiting() const { return pending_.has_value(); }

    // For the next start of the chart program (one under way keeps its own).
    void setArguments(QStringList arguments) { arguments_ = std::move(arguments); }

    // Tells the chart program where the list frame is, so that its window
    // first comes up over it, on its screen: the frame's outer rectangle and
    // the widths of its window frame around the client area `client`.
    static QStringList placementArguments(const QRect& outer, const QRect& client);

    // The chart program beside the running one.
    static QString defaultProgram();

    // How long a started program has to register before the request is dropped.
    static constexpr int kRegisterTimeoutMs = 20000;

signals:
    // The program could not be started or did not register in time; `reason`
    // is for the user.
    void failed(const QString& reason);

private:
    void poll();
    bool sendPending();

    struct Request {
        uint64_t wParam;
        int64_t lParam;
    };
    QString menuWindowName_;
    QString program_;
    QStringList arguments_;
    std::optional<Request> pending_;
    QTimer pollTimer_;
    QElapsedTimer sinceStart_;
};

} // namespace app
