// What the program asks of printing. The printing itself (the print dialogs,
// Qt Print Support and libcups) lives in a module of its own,
// libvelkora_print.so, that the program loads on its first print or printer
// set-up (PrintServiceLoader.h): none of it weighs on the start.
#pragma once

#include <QString>

class QWidget;

namespace app {
struct AppSettings;
}
namespace listwin {
class StringGrid;
}

namespace print {

class PrintService {
public:
    virtual ~PrintService() = default;

    // The boxes a print shows carry the program's title.
    virtual void setMessageTitle(const QString& title) = 0;
    // A list's print: the print dialog with the stored print settings, the
    // chosen pages to the system's default printer (else to one PDF file the
    // user chooses), and the settings stored back after a completed print.
    // Returns 1 when printed.
    virtual int printList(const QString& caption, listwin::StringGrid& grid, app::AppSettings& settings,
                          QWidget* parent) = 0;
    // The printer set-up dialog for the printer the prints go to. landscape:
    // the stored orientation, for a printer made by this first use.
    virtual void setUpPrinter(bool landscape, QWidget* parent) = 0;
};

constexpr const char* kPrintModuleFileName = "libvelkora_print.so";
constexpr const char* kPrintModuleEntry = "velkora_make_print_service";

// The module's one entry: a new service (the caller owns it), null on failure.
using MakePrintServiceEntry = PrintService* (*)();

} // namespace print
