/*
 * Shows modal message boxes unless a handler is set, and keeps the title they use. Both are
 * function-local statics shared by every call.
 */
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
    // An empty stored title falls back to the application's display name.
    return titleSlot().isEmpty() ? QApplication::applicationDisplayName() : titleSlot();
}

namespace {
void showPlain(QMessageBox::Icon icon, const QString& text)
{
    // With a handler set, no box is shown and the icon is not passed on, so plainMessage and
    // plainError reach the handler alike.
    if (handlerSlot()) {
        handlerSlot()(text);
        return;
    }
    QMessageBox box(icon, plainMessageTitle(), text, QMessageBox::Ok);
    box.exec();
}
} // namespace

void plainMessage(const QString& text) { showPlain(QMessageBox::Information, text); }

void plainError(const QString& text) { showPlain(QMessageBox::Critical, text); }

void setPlainMessageHandler(PlainMessageHandler handler) { handlerSlot() = std::move(handler); }

} // namespace platform
