/*
 * Finds and opens the print module with dlopen and makes a PrintService from its entry. The
 * candidate paths are either the test folder alone or places relative to the binary holding this
 * code, ending with the bare file name. loadEntry tries them in order and stops at the first that
 * has the entry or at the first that exists but fails, keeping dlerror's text. loadPrintService
 * turns a missing entry or a null service into an empty pointer with a reason. The override folder
 * is process-wide static state.
 */
#include "print/PrintServiceLoader.h"

#include <QFile>
#include <dlfcn.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace print {

namespace {

QString& overrideFolder()
{
    static QString folder;
    return folder;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A path without a slash lies in the current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::vector<std::string> candidates()
{
    if (!overrideFolder().isEmpty())
        return {QFile::encodeName(overrideFolder()).toStdString() + "/" + kPrintModuleFileName};
    Dl_info self{};
    std::string here = ".";
    // dladdr on a function of this code names the file it was loaded from, so the paths follow the
    // program's place, not the working directory; /opt/x/bin/prog gives /opt/x/bin.
    if (dladdr(reinterpret_cast<const void*>(&loadPrintService), &self) && self.dli_fname)
        here = folderOf(self.dli_fname);
    return {here + "/" + kPrintModuleFileName, here + "/../lib/" + kPrintModuleFileName,
            here + "/../lib/velkora/" + kPrintModuleFileName, kPrintModuleFileName};
}

MakePrintServiceEntry loadEntry(QString* why)
{
    std::string reason;
    for (const std::string& candidate : candidates()) {
        // Never closed: what the module made may outlive any caller.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = module ? dlsym(module, kPrintModuleEntry) : nullptr;
        if (entry)
            return reinterpret_cast<MakePrintServiceEntry>(entry);
        const char* error = dlerror();
        // dlerror is read after each failure, so the kept reason is that of the last candidate
        // tried.
        reason = error ? error : "";
        // A module that is there but will not load (a library it needs is
        // missing) says more than the places where none is.
        if (module || (candidate.find('/') != std::string::npos && access(candidate.c_str(), F_OK) == 0))
            break;
    }
    if (why)
        *why = QString::fromLocal8Bit(reason.c_str());
    return nullptr;
}

} // namespace

std::unique_ptr<PrintService> loadPrintService(QString* why)
{
    const MakePrintServiceEntry entry = loadEntry(why);
    if (!entry)
        return nullptr;
    // The unique_ptr takes ownership of the service the entry made.
    std::unique_ptr<PrintService> service(entry());
    if (!service && why)
        *why = QStringLiteral("%1 made no print service").arg(QLatin1String(kPrintModuleFileName));
    return service;
}

void setPrintModuleFolder(const QString& folder) { overrideFolder() = folder; }

} // namespace print
