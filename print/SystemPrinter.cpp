/*
 * Makes the program's QPrinter and picks a printer for it. A name already set, or a PDF file
 * already chosen, is kept; otherwise the system's default printer is taken when it is listed, else
 * the first listed one. With none listed, the printer stays unnamed.
 */
#include "print/SystemPrinter.h"

#include <QPrinterInfo>

namespace print {

std::unique_ptr<QPrinter> makeSystemPrinter(bool landscape)
{
    // The page arithmetic truncates per column: at the screen's 96 dpi that loses millimetres.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    selectSystemPrinter(*printer);
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}

void selectSystemPrinter(QPrinter& printer)
{
    if (!printer.printerName().isEmpty())
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return;
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty())
        return;
    const QString preferred = QPrinterInfo::defaultPrinterName();
    printer.setPrinterName(printers.contains(preferred) ? preferred : printers.front());
}

} // namespace print
