// Window messages between processes of the same user: a top-level window
// registers its class and caption as an endpoint (a local socket in the
// user's 0700 runtime folder); a send is synchronous and returns the result.
// Messages inside one process are plain calls and never go through here.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "quor/records.h"

namespace platform {

using WindowHandle = quor::QuorWindowHandle; // 0 = no window

// Runs in the thread that owns the endpoint (the main thread); its result goes
// back to the sender.
using MessageHandler = std::function<int64_t(uint32_t message, uint64_t wParam, int64_t lParam)>;

class MessageEndpoint : public QObject {
    Q_OBJECT
public:
    MessageEndpoint(const QString& windowClass, const QString& caption, MessageHandler handler,
                    QObject* parent = nullptr);
    ~MessageEndpoint() override;

    bool isListening() const;
    WindowHandle handle() const;
    QString windowClass() const;
    QString caption() const;
    void setCaption(const QString& caption);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The user's private folder for locks and endpoints: $XDG_RUNTIME_DIR/velkora,
// else a 0700 folder of the user's own under the temporary folder.
QString runtimeFolder();

// 0 when no endpoint of that class and caption is registered and alive.
WindowHandle findWindow(const QString& windowClass, const QString& caption);

// Every live endpoint: handle, class, caption.
struct WindowInfo {
    WindowHandle handle;
    QString windowClass;
    QString caption;
};
std::vector<WindowInfo> listWindows();

// The process that registered an endpoint.
int64_t windowProcessId(WindowHandle handle);
// True for an endpoint that this process registered.
bool isOwnWindow(WindowHandle handle);

// Synchronous send; empty when the target is gone, refused or did not answer in time.
std::optional<int64_t> sendMessage(WindowHandle target, uint32_t message, uint64_t wParam,
                                   int64_t lParam, int timeoutMs = 5000);

} // namespace platform
