#include "suite/SuiteLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace suite {

namespace {
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString libraryFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    // An installed program keeps its private libraries in lib/velkora beside
    // its bin/ folder (wherever the tree was moved); the build tree in lib/.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/velkora");
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"));
}

void setLibraryFolder(const QString& folder) { overrideFolder() = folder; }
void resetLibraryFolder() { overrideFolder().clear(); }

QString libraryFileName(const char* suiteName)
{
    QString base = QString::fromLatin1(suiteName).toLower();
    if (base.endsWith(QLatin1String(".dll")))
        base.chop(4);
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}

SuiteLibrary::SuiteLibrary(const char* suiteName)
    : library_(libraryFolder() + QLatin1Char('/') + libraryFileName(suiteName))
{
    // The bound procedures keep the real libraries mapped for the whole run, and a
    // library that owns widgets must never be unmapped under them: never unload.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    loaded_ = library_.load();
}

SuiteLibrary::~SuiteLibrary() { release(); }

void SuiteLibrary::release()
{
    // Only this load ends: QLibrary shares one handle per file, and unloading it
    // here would leave an enclosing load of the same library unable to resolve.
    loaded_ = false;
}

} // namespace suite
