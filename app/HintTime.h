// How long a tool-tip hint stays visible. Qt has no application-wide setting,
// only a duration per widget; an application event filter gives every widget
// that has not chosen its own the program's hint time just before its tool tip
// shows, so widgets created later (list windows, dialogs) get it too.
#pragma once

#include <QObject>

namespace app {

constexpr int kHintPauseMs = 60000;

class HintTime : public QObject {
    Q_OBJECT
public:
    explicit HintTime(int milliseconds, QObject* parent = nullptr);
    int milliseconds() const { return ms_; }

    // Installs one filter on the application (owned by the application).
    static HintTime* install(int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int ms_;
};

} // namespace app
