// The printer as the print module sees it: its name, orientation, resolution
// and printable page, and a print of one or more page jobs.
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

    // Starts a print titled title. False when the user withdrew (no file
    // chosen) or the printer cannot print; errorString() then says why
    // (empty when withdrawn).
    virtual bool beginPrint(const QString& title) = 0;
    // One page as its own job; null on a printer error.
    virtual QPainter* beginPage(const QString& jobName) = 0;
    virtual bool endPage() = 0;
    // Ends the print after the last page, also after an error.
    virtual bool endPrint() = 0;
    virtual QString errorString() const = 0;
};

} // namespace print
