// The print module's service: the program's printer object, made on first
// use (making one asks the print system for its printers), and the prints of
// list windows through it.
#pragma once

#include <memory>

#include "print/PrintService.h"

class QPrinter;

namespace print {

class SystemPrintService : public PrintService {
public:
    SystemPrintService();
    ~SystemPrintService() override;

    void setMessageTitle(const QString& title) override;
    int printList(const QString& caption, listwin::StringGrid& grid, app::AppSettings& settings,
                  QWidget* parent) override;
    void setUpPrinter(bool landscape, QWidget* parent) override;

private:
    QPrinter& printer(bool landscape);

    std::unique_ptr<QPrinter> printer_;
};

} // namespace print
