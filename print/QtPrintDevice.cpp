#include "print/QtPrintDevice.h"

#include <QDir>
#include <QFileDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "print/CupsQueue.h"
#include "print/SystemPrinter.h"

namespace print {

QtPrintDevice::QtPrintDevice(QPrinter& printer, FileChooser chooseFile, bool toPdf)
    : printer_(printer), chooseFile_(std::move(chooseFile))
{
    if (!toPdf)
        selectSystemPrinter(printer_);
    pdf_ = toPdf || printer_.printerName().isEmpty() || printer_.outputFormat() == QPrinter::PdfFormat;
}

QtPrintDevice::~QtPrintDevice() { endWriter(); }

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
    // A fresh account may have no documents folder: the file dialog would
    // open elsewhere and the suggested name would point nowhere.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

QString QtPrintDevice::makeFolderFor(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return {};
    // Why it cannot be made: the nearest part of the path that exists says it.
    QFileInfo existing(folder);
    while (!existing.exists() && !existing.isRoot() && existing.absoluteFilePath() != existing.absolutePath())
        existing = QFileInfo(existing.absolutePath());
    const QString base = QStringLiteral("PDFﾌｧｲﾙ %1 の保存先のﾌｫﾙﾀﾞ %2 を作れません").arg(path, folder);
    if (existing.exists() && !existing.isDir())
        return base + QStringLiteral(" (%1 はﾌｫﾙﾀﾞではありません)").arg(existing.absoluteFilePath());
    if (existing.isDir() && !existing.isWritable())
        return base + QStringLiteral(" (%1 に書き込む権限がありません)").arg(existing.absoluteFilePath());
    return base;
}

QString QtPrintDevice::askPdfPath(QWidget* parent, const QString& suggestedPath)
{
    QFileDialog dialog(parent, QStringLiteral("PDFﾌｧｲﾙに保存"), QFileInfo(suggestedPath).path(),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf")); // so that the overwrite question names the real file
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool QtPrintDevice::beginPrint(const QString& title)
{
    endWriter();
    error_.clear();
    pages_ = 0;
    title_ = title;
    QString target;
    if (pdf_) {
        QString path = chooseFile_ ? chooseFile_(suggestedPdfPath(title)) : QString();
        if (path.isEmpty())
            return false;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        pdfPath_ = path;
        error_ = makeFolderFor(path);
        if (!error_.isEmpty())
            return false;
        // Written beside the file and renamed over it once whole, so that a
        // cancelled or failed print leaves a file the user had untouched.
        spool_ = std::make_unique<QTemporaryFile>(QFileInfo(path).dir().filePath(QStringLiteral(".velkora-print-XXXXXX.pdf")));
        if (!spool_->open()) {
            error_ = QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません (%2)").arg(path, spool_->errorString());
            spool_.reset();
            return false;
        }
        target = spool_->fileName();
    } else {
        // Refused before any page is drawn: a stopped queue would keep the job without a word.
        error_ = cupsQueueRefusal(printer_.printerName());
        if (!error_.isEmpty())
            return false;
        spool_ = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("velkora-print-XXXXXX.pdf")));
        if (!spool_->open()) {
            error_ = QStringLiteral("印刷ﾃﾞｰﾀの一時ﾌｧｲﾙを作れません (%1)").arg(spool_->errorString());
            spool_.reset();
            return false;
        }
        target = spool_->fileName();
    }
    // The pages are drawn at the printer's resolution on its page layout, so
    // that the page arithmetic done on the printer holds on the paper.
    writer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    writer_->setOutputFormat(QPrinter::PdfFormat);
    writer_->setResolution(printer_.resolution());
    writer_->setPageLayout(printer_.pageLayout());
    writer_->setColorMode(printer_.colorMode());
    writer_->setDocName(title);
    writer_->setOutputFileName(target);
    return true;
}

QPainter* QtPrintDevice::beginPage(int)
{
    const bool ready = !writer_ ? false : painter_.isActive() ? writer_->newPage() : painter_.begin(writer_.get());
    if (!ready) {
        error_ = pdf_ ? QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません").arg(pdfPath_)
                      : QStringLiteral("ﾌﾟﾘﾝﾀ %1 への印刷ﾃﾞｰﾀを作れません").arg(printer_.printerName());
        return nullptr;
    }
    ++pages_;
    return &painter_;
}

bool QtPrintDevice::endPage() { return true; }

bool QtPrintDevice::endPrint()
{
    if (painter_.isActive() && (!painter_.end() || writer_->printerState() == QPrinter::Error))
        error_ = pdf_ ? QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません").arg(pdfPath_)
                      : QStringLiteral("ﾌﾟﾘﾝﾀ %1 への印刷ﾃﾞｰﾀを作れません").arg(printer_.printerName());
    if (error_.isEmpty() && !pdf_ && spool_ && pages_ > 0)
        error_ = cupsSubmitPdf(printer_, spool_->fileName(), title_);
    if (error_.isEmpty() && pdf_ && spool_)
        error_ = replaceWithSpool(pdfPath_);
    endWriter();
    return error_.isEmpty();
}

QString QtPrintDevice::replaceWithSpool(const QString& path)
{
    // A file made for the user gets the permissions a new file would have
    // (the spool's own are the owner's only); one replaced keeps its own.
    const QFileInfo old(path);
    const QFileDevice::Permissions permissions = old.exists()
        ? old.permissions()
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    spool_->setPermissions(permissions);
    if (::rename(QFile::encodeName(spool_->fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("PDFﾌｧｲﾙ %1 に書き込めません (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    spool_->setAutoRemove(false); // its name is the user's file now
    return {};
}

void QtPrintDevice::abortPrint()
{
    // A cancelled print leaves no part of itself behind: the spool goes with
    // endWriter, and a file the user chose to replace stays as it was.
    endWriter();
}

void QtPrintDevice::endWriter()
{
    if (painter_.isActive())
        painter_.end();
    writer_.reset();
    spool_.reset();
}

} // namespace print
