// The printer as the print module sees it: its name, orientation, resolution
// and printable page, and a print as one job of one or more pages.
#pragma once

#include <QSize>
#include <QString>

class QPainter;

namespace print {

class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // What the print dialog shows as the current printer.
    virtual QString displayName() const = 0;
    virtual bool isPortrait() const = 0;
    virtual void setPortrait(bool portrait) = 0;
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    // The printable area in printer pixels for the current orientation.
    virtual QSize pageSize() const = 0;

    // Starts one print job named title. False when the user withdrew (no
    // file chosen) or the printer will not print; errorString() then says
    // why (empty when withdrawn).
    virtual bool beginPrint(const QString& title) = 0;
    // The next page of the job (number: its printed page number); null on an error.
    virtual QPainter* beginPage(int number) = 0;
    virtual bool endPage() = 0;
    // Hands the job to the print system; false on its refusal.
    virtual bool endPrint() = 0;
    // Withdraws a begun job: nothing of it is printed or kept.
    virtual void abortPrint() = 0;
    virtual QString errorString() const = 0;
};

} // namespace print
