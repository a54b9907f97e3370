#include "print/QtPrintDevice.h"

#include <QDir>
#include <QPrinter>
#include <QStandardPaths>

namespace print {

QtPrintDevice::QtPrintDevice(QPrinter& printer, FileChooser chooseFile, bool toPdf)
    : printer_(printer), chooseFile_(std::move(chooseFile))
{
    pdf_ = toPdf || printer_.printerName().isEmpty() || printer_.outputFormat() == QPrinter::PdfFormat;
    if (pdf_)
        printer_.setOutputFormat(QPrinter::PdfFormat);
}

QtPrintDevice::~QtPrintDevice()
{
    if (painter_.isActive())
        painter_.end();
}

QString QtPrintDevice::displayName() const
{
    return pdf_ ? QStringLiteral("ﾌﾟﾘﾝﾀなし: PDFﾌｧｲﾙに出力します") : printer_.printerName();
}

bool QtPrintDevice::isPortrait() const { return printer_.pageLayout().orientation() == QPageLayout::Portrait; }

void QtPrintDevice::setPortrait(bool portrait)
{
    printer_.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

int QtPrintDevice::dpiX() const { return printer_.logicalDpiX(); }
int QtPrintDevice::dpiY() const { return printer_.logicalDpiY(); }
QSize QtPrintDevice::pageSize() const { return QSize(printer_.width(), printer_.height()); }

QString QtPrintDevice::suggestedPdfPath(const QString& title)
{
    QString name = title;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 32)
            c = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("株価一覧");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

bool QtPrintDevice::beginPrint(const QString& title)
{
    error_.clear();
    jobNames_.clear();
    pagePainted_ = false;
    if (!pdf_)
        return true;
    const QString path = chooseFile_ ? chooseFile_(suggestedPdfPath(title)) : QString();
    if (path.isEmpty())
        return false;
    pdfPath_ = path;
    printer_.setOutputFileName(path);
    printer_.setDocName(title);
    return true;
}

QPainter* QtPrintDevice::beginPage(const QString& jobName)
{
    jobNames_.append(jobName);
    if (pdf_) {
        // One file for the whole print: later pages are new pages of it.
        if (!painter_.isActive()) {
            if (!painter_.begin(&printer_)) {
                error_ = QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません").arg(pdfPath_);
                return nullptr;
            }
        } else if (pagePainted_ && !printer_.newPage()) {
            error_ = QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません").arg(pdfPath_);
            return nullptr;
        }
        return &painter_;
    }
    printer_.setDocName(jobName);
    if (!painter_.begin(&printer_)) {
        error_ = QStringLiteral("ﾌﾟﾘﾝﾀ %1 で印刷を開始できません").arg(printer_.printerName());
        return nullptr;
    }
    return &painter_;
}

bool QtPrintDevice::endPage()
{
    if (pdf_) {
        pagePainted_ = true;
        return true;
    }
    const bool ended = painter_.end();
    if (!ended || printer_.printerState() == QPrinter::Error) {
        error_ = QStringLiteral("ﾌﾟﾘﾝﾀ %1 で印刷できませんでした").arg(printer_.printerName());
        return false;
    }
    return true;
}

bool QtPrintDevice::endPrint()
{
    if (pdf_ && painter_.isActive()) {
        if (!painter_.end() || printer_.printerState() == QPrinter::Error) {
            error_ = QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません").arg(pdfPath_);
            return false;
        }
    } else if (painter_.isActive()) {
        painter_.end();
    }
    return error_.isEmpty();
}

} // namespace print
