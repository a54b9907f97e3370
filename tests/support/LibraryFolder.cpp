/*
 * Finds the build's libraries from the test executable's location and keeps a temporary folder of
 * symlinks that serves as the suite's library folder while a LibraryFolder lives. Each link is
 * named with suite::libraryFileName, so a load by suite name finds the library that the link
 * points at.
 */
#include "tests/support/LibraryFolder.h"

#include "suite/SuiteLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace testsupport {

QString builtLibraryFolder()
{
    // cleanPath resolves the "..", so bin/../lib becomes a plain path to lib.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"));
}

QString realLibrary(const char* suiteName)
{
    return builtLibraryFolder() + QLatin1Char('/') + suite::libraryFileName(suiteName);
}

QString recordingMessageLibrary() { return builtLibraryFolder() + QStringLiteral("/libpquormsg_recording.so"); }

QString stubLibrary(const char* stubName)
{
    return builtLibraryFolder() + QStringLiteral("/stubs/lib") + QString::fromLatin1(stubName) + QStringLiteral(".so");
}

LibraryFolder::LibraryFolder() { suite::setLibraryFolder(dir_.path()); }

LibraryFolder::~LibraryFolder() { suite::resetLibraryFolder(); }

QString LibraryFolder::path() const { return dir_.path(); }

bool LibraryFolder::link(const char* suiteName, const QString& libraryFile)
{
    if (!QFile::exists(libraryFile))
        return false;
    // QFile::link does not replace an existing file, so any earlier link is removed first; that
    // removal fails harmlessly when there is none.
    unlink(suiteName);
    return QFile::link(libraryFile, dir_.path() + QLatin1Char('/') + suite::libraryFileName(suiteName));
}

bool LibraryFolder::unlink(const char* suiteName)
{
    return QFile::remove(dir_.path() + QLatin1Char('/') + suite::libraryFileName(suiteName));
}

bool LibraryFolder::linkStandard()
{
    // Stops at the first link that fails, and the links made before it stay in place.
    return link("PQUORREG.DLL", realLibrary("PQUORREG.DLL")) && link("PQUORSTD.DLL", realLibrary("PQUORSTD.DLL"))
        && link("PQUORMSG.DLL", recordingMessageLibrary());
}

} // namespace testsupport
