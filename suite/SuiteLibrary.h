// Loading a suite library by its suite name ("PQUORSTD.DLL") for the duration
// of one routine, and looking up its procedures by name.
#pragma once

#include <QLibrary>
#include <QString>

namespace suite {

// The folder the suite libraries are loaded from: the program's own library
// folder (../lib/velkora beside an installed program, ../lib in the build
// tree) unless a test set another one.
QString libraryFolder();
void setLibraryFolder(const QString& folder);
void resetLibraryFolder();

// "PQUORREG.DLL" -> "libpquorreg.so" (lower case, the extension dropped).
QString libraryFileName(const char* suiteName);

class SuiteLibrary {
public:
    explicit SuiteLibrary(const char* suiteName);
    ~SuiteLibrary();
    SuiteLibrary(const SuiteLibrary&) = delete;
    SuiteLibrary& operator=(const SuiteLibrary&) = delete;

    bool isLoaded() const { return loaded_; }

    // Null when the library is not loaded or lacks the procedure.
    template <class Proc>
    Proc resolve(const char* procedure) const
    {
        if (!loaded_)
            return nullptr;
        return reinterpret_cast<Proc>(library_.resolve(procedure));
    }

    // Ends the load before the destructor would.
    void release();

private:
    mutable QLibrary library_;
    bool loaded_ = false;
};

} // namespace suite
