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
QString& titleSlot()
{
    static QString title;
    return title;
}
} // namespace

void setPlainMessageTitle(const QString& title) { titleSlot() = title; }

QString plainMessageTitle()
{
    return titleSlot().isEmpty() ? QApplication::applicationDisplayName() : titleSlot();
}

void plainMessage(const QString& text)
{
    if (handlerSlot()) {
        handlerSlot()(text);
        return;
    }
    QMessageBox::information(nullptr, plainMessageTitle(), text, QMessageBox::Ok);
}

void setPlainMessageHandler(PlainMessageHandler handler) { handlerSlot() = std::move(handler); }

} // namespace platform
