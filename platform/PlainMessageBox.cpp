#include "platform/PlainMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
PlainMessageHandler& handlerSlot()
{
    static PlainMessageHandler handler;
    return handler;
}
} // namespace

void plainMessage(const QString& text)
{
    if (handlerSlot()) {
        handlerSlot()(text);
        return;
    }
    QMessageBox::information(nullptr, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

void setPlainMessageHandler(PlainMessageHandler handler) { handlerSlot() = std::move(handler); }

} // namespace platform
