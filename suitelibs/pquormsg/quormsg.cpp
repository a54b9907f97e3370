// PQUORMSG: the suite's modal boxes. Every procedure runs its box on the GUI
// thread and returns when the user has closed it.
#include "quor/quormsg.h"
#include "quor/quorerrors.h"
#include "quor/quorreg.h"

#include "suitelibs/pquormsg/CregistChoice.h"
#include "suitelibs/pquormsg/ErrorTexts.h"
#include "suitelibs/pquormsg/SuiteText.h"
#include "suitelibs/pquormsg/TCregistForm.h"
#include "StoreLocation.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quormsg;

namespace {

// The market store as PQUORSTD opens it: the server that store.conf in the
// data folder PQUORREG names, or market.db directly under that folder.
QString storeFilePath()
{
    const char* root = nullptr;
    // A failed lookup, or a null or empty root, gives an empty string, and the error text then
    // names no location.
    if (GetQuorPath(&root) != 0 || !root || !*root)
        return {};
    const QString folder = fromCp932(root);
    // The CP932 folder is re-encoded with the local file-name encoding before storeLocation. Its
    // description, a path or a server, is what the box shows.
    return QString::fromStdString(quorstd::storeLocation(QFile::encodeName(folder).toStdString()).description);
}

// Boxes need a widget application and its thread; from another thread the call
// waits for the GUI thread to run it. Without an application there is nobody to
// show a box to: the text goes to standard error.
int32_t onGuiThread(const std::function<int32_t()>& show, const QString& fallbackText)
{
    // Without a widget application, the text goes to standard error and the result is 0, so
    // ShowCregistForm counts as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", fallbackText.toLocal8Bit().constData());
        return 0;
    }
    if (QThread::currentThread() == qApp->thread())
        return show();
    int32_t result = 0;
    // The calling thread blocks until the GUI thread has run the lambda, so the captured
    // references to its locals stay valid.
    QMetaObject::invokeMethod(qApp, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

void placeUnderMouse(QWidget* box)
{
    // Sizes the box first, so width and height are real before centring.
    box->adjustSize();
    // Centres on the cursor, then keeps the box inside the screen's free area. On a 0..1919 area,
    // a 400-wide box under x 1900 moves from 1700 to 1519. The max keeps the left edge on screen
    // when the box is wider than the area.
    QPoint at = QCursor::pos() - QPoint(box->width() / 2, box->height() / 2);
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - box->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - box->height())));
    }
    box->move(at);
}

QString joinLines(const QString& a, const QString& b, const QString& c)
{
    QStringList lines;
    // Null and empty lines are dropped, so lines "a", "" and "c" give "a\nc" with no blank line.
    for (const QString& line : {a, b, c})
        if (!line.isEmpty())
            lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QUOR_API int32_t QuorMessage(const char* caption, const char* line1, const char* line2, const char* line3,
                             int32_t kind, int32_t, int32_t, uint8_t autoMousePos)
{
    // The two unnamed numbers are ignored. Kind 2 shows an information icon and any other kind a
    // warning; the result is always 0.
    const QString title = fromCp932(caption);
    const QString text = joinLines(fromCp932(line1), fromCp932(line2), fromCp932(line3));
    return onGuiThread(
        [&] {
            QMessageBox box(kind == 2 ? QMessageBox::Information : QMessageBox::Warning, title, text,
                            QMessageBox::Ok);
            if (autoMousePos != 0)
                placeUnderMouse(&box);
            box.exec();
            return int32_t {0};
        },
        title + QLatin1String(": ") + text);
}

QUOR_API int32_t QuorErrorMessage(const char* libraryFile, int32_t code)
{
    // The store location is looked up only for the database codes that show it.
    const QString text = errorMessageText(fromCp932(libraryFile), code, quor::isStoreFileError(code) ? storeFilePath() : QString());
    return onGuiThread(
        [&] {
            QMessageBox box(QMessageBox::Critical, errorMessageCaption(), text, QMessageBox::Ok);
            box.exec();
            return int32_t {0};
        },
        text);
}

QUOR_API int32_t ShowCregistForm(int32_t tool, uint16_t* listNo, uint8_t* mode, const quor::ListDirectory* directory)
{
    // Null output pointers return 0 without a box, the same as a cancel.
    if (!listNo || !mode)
        return 0;
    // Without a directory, the table is empty, but a number can still be entered.
    const std::vector<CregistEntry> entries = directory ? directoryEntries(*directory) : std::vector<CregistEntry>();
    const CregistChoice initial = initialChoice(*listNo, *mode);
    return onGuiThread(
        [&] {
            TCregistForm form(tool, entries, initial);
            if (form.exec() != QDialog::Accepted)
                return int32_t {0};
            // The outputs are written only on acceptance; after a cancel, the caller's values stay
            // as they were.
            const CregistChoice chosen = form.choice();
            *listNo = uint16_t(chosen.listNo);
            *mode = uint8_t(chosen.mode);
            return int32_t {1};
        },
        QStringLiteral("個別登録の画面を表示できません"));
}

QUOR_API int32_t ShowQuorVersion(const char* programPath, const char* title)
{
    const QString path = fromCp932(programPath);
    const QString name = fromCp932(title);
    // The application's own version comes first; the compile-time macro is used when it is empty.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(VELKORA_VERSION);
    const QFileInfo program(path);
    QString text = name + QLatin1String("\n\n") + QStringLiteral("バージョン %1").arg(version) + QLatin1Char('\n')
        + QStringLiteral("プログラム: %1").arg(path);
    // The modification-time line is added only when the program path exists.
    if (program.exists())
        text += QLatin1Char('\n')
            + QStringLiteral("更新日時: %1").arg(program.lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    return onGuiThread(
        [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("バージョン情報"), text, QMessageBox::Ok);
            box.setObjectName(QStringLiteral("TQuorVersionForm"));
            box.exec();
            return int32_t {0};
        },
        text);
}
