// The system's printer through Qt Print Support. A print is one job: its
// pages are written as one PDF, which goes to the printer's CUPS queue as one
// job named by the title, or without a printer to the file the user chooses.
#pragma once

#include <QPainter>
#include <QString>
#include <functional>
#include <memory>

#include "print/PrintDevice.h"

class QPrinter;
class QTemporaryFile;
class QWidget;

namespace print {

class QtPrintDevice : public PrintDevice {
public:
    // Gets the suggested path; returns the chosen one, empty to withdraw.
    using FileChooser = std::function<QString(const QString& suggestedPath)>;

    // printer: the program's printer object (it keeps the chosen printer, its
    // options and the orientation; the device leaves its output as it is);
    // toPdf: write a PDF file even when a printer is set up.
    QtPrintDevice(QPrinter& printer, FileChooser chooseFile, bool toPdf = false);
    ~QtPrintDevice() override;

    bool printsToPdf() const { return pdf_; }
    // The pages of the last print.
    int pageCount() const { return pages_; }
    // The PDF written by the last print.
    QString pdfPath() const { return pdfPath_; }

    QString displayName() const override;
    bool isPortrait() const override;
    void setPortrait(bool portrait) override;
    int dpiX() const override;
    int dpiY() const override;
    QSize pageSize() const override;
    bool beginPrint(const QString& title) override;
    QPainter* beginPage(int number) override;
    bool endPage() override;
    bool endPrint() override;
    void abortPrint() override;
    QString errorString() const override { return error_; }

    // The file name suggested for a list: its caption without path
    // characters, in the user's documents folder, or in the home folder
    // when there is no documents folder.
    static QString suggestedPdfPath(const QString& title);
    // Makes the folder of a chosen PDF when it is missing; empty when it is
    // there now, else the text that says why it cannot be made.
    static QString makeFolderFor(const QString& path);
    // The save dialog for the PDF; a name typed without ".pdf" gets it.
    static QString askPdfPath(QWidget* parent, const QString& suggestedPath);

private:
    void endWriter();
    // Renames the finished PDF over `path`; an error text, or empty.
    QString replaceWithSpool(const QString& path);

    QPrinter& printer_;
    FileChooser chooseFile_;
    bool pdf_ = false;
    QString title_;
    std::unique_ptr<QTemporaryFile> spool_; // the PDF being written: the queue's job, or the user's file
    std::unique_ptr<QPrinter> writer_;       // writes the print's PDF
    QPainter painter_;
    int pages_ = 0;
    QString pdfPath_;
    QString error_;
};

} // namespace print
