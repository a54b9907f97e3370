// The system's printer through Qt Print Support. Each page is its own print
// job named after the page. Without a printer the pages of one print go into
// one PDF file whose path the file chooser gives.
#pragma once

#include <QPainter>
#include <QStringList>
#include <functional>
#include <memory>

#include "print/PrintDevice.h"

class QPrinter;

namespace print {

class QtPrintDevice : public PrintDevice {
public:
    // Gets the suggested path; returns the chosen one, empty to withdraw.
    using FileChooser = std::function<QString(const QString& suggestedPath)>;

    // printer: the program's printer object (it keeps the orientation);
    // toPdf: write a PDF file even when a printer is set up.
    QtPrintDevice(QPrinter& printer, FileChooser chooseFile, bool toPdf = false);
    ~QtPrintDevice() override;

    bool printsToPdf() const { return pdf_; }
    // The job names of the pages printed so far, in order.
    const QStringList& jobNames() const { return jobNames_; }
    // The PDF written by the last print.
    QString pdfPath() const { return pdfPath_; }

    QString displayName() const override;
    bool isPortrait() const override;
    void setPortrait(bool portrait) override;
    int dpiX() const override;
    int dpiY() const override;
    QSize pageSize() const override;
    bool beginPrint(const QString& title) override;
    QPainter* beginPage(const QString& jobName) override;
    bool endPage() override;
    bool endPrint() override;
    QString errorString() const override { return error_; }

    // The file name suggested for a list: its caption without path
    // characters, in the user's documents folder.
    static QString suggestedPdfPath(const QString& title);

private:
    QPrinter& printer_;
    FileChooser chooseFile_;
    bool pdf_ = false;
    QPainter painter_;
    bool pagePainted_ = false; // PDF: a page is already in the file
    QStringList jobNames_;
    QString pdfPath_;
    QString error_;
};

} // namespace print
