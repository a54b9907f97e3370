// Library folders for tests that load the suite libraries by name: a temporary
// folder of symlinks named as the suite names map ("PQUORMSG.DLL" ->
// libpquormsg.so), pointing at real, recording or stub libraries, and set as
// the suite library folder while the object lives.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The build's library folder (lib/ beside the test's bin/).
QString builtLibraryFolder();
// A real suite library of the build: realLibrary("PQUORSTD.DLL").
QString realLibrary(const char* suiteName);
// libpquormsg_recording.so of the build.
QString recordingMessageLibrary();
// A stub of tests/support: stubLibrary("stub_pquorstd_failing").
QString stubLibrary(const char* stubName);

class LibraryFolder {
public:
    // Starts empty: every load by name fails until a library is linked in.
    LibraryFolder();
    ~LibraryFolder(); // restores the program's own library folder
    LibraryFolder(const LibraryFolder&) = delete;
    LibraryFolder& operator=(const LibraryFolder&) = delete;

    // Makes loads of suiteName open libraryFile; replaces an earlier link.
    // Suite libraries are never unloaded and a path once loaded stays loaded,
    // so a link changed after a load of it is not seen: use another folder.
    bool link(const char* suiteName, const QString& libraryFile);
    // Removes the link: loads of suiteName fail again.
    bool unlink(const char* suiteName);
    // The real PQUORREG and PQUORSTD and the recording PQUORMSG.
    bool linkStandard();

    QString path() const;

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
