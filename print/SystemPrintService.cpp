/*
 * Runs list prints and the printer set-up over one QPrinter that the service makes on first use
 * and keeps. printList wraps it in a QtPrintDevice whose file chooser is the PDF save dialog, and
 * setUpPrinter shows Qt's print dialog on the same object.
 */
#include "print/SystemPrintService.h"

#include <QPrintDialog>
#include <QPrinter>

#include "platform/PlainMessageBox.h"
#include "print/PrintList.h"
#include "print/QtPrintDevice.h"
#include "print/SystemPrinter.h"

namespace print {

SystemPrintService::SystemPrintService() = default;
SystemPrintService::~SystemPrintService() = default;

void SystemPrintService::setMessageTitle(const QString& title)
{
    // The module holds its own copy of the box's title.
    platform::setPlainMessageTitle(title);
}

QPrinter& SystemPrintService::printer(bool landscape)
{
    // Only the first call's orientation is applied; later calls return the same printer as it
    // stands, whatever they pass.
    if (!printer_)
        printer_ = makeSystemPrinter(landscape);
    return *printer_;
}

int SystemPrintService::printList(const QString& caption, listwin::StringGrid& grid, app::AppSettings& settings,
                                  QWidget* parent)
{
    QtPrintDevice device(printer(settings.PrintOrientation), [parent](const QString& suggested) {
        return QtPrintDevice::askPdfPath(parent, suggested);
    });
    return PrintList(caption, grid, settings, device, {parent});
}

void SystemPrintService::setUpPrinter(bool landscape, QWidget* parent)
{
    QPrintDialog dialog(&printer(landscape), parent);
    dialog.exec();
}

} // namespace print
