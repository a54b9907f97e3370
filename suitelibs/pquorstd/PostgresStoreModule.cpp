#include "PostgresStoreModule.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>

#include "quor/quorerrors.h"

namespace quorstd {

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Beside the library that holds this code (the installed libraries' folder),
// or, for a program built with it, in its libraries' folder; then by name.
OpenPostgresStoreEntry loadEntry()
{
    Dl_info self{};
    std::string here;
    if (dladdr(reinterpret_cast<const void*>(&openPostgresStore), &self) && self.dli_fname)
        here = folderOf(self.dli_fname);
    const std::string candidates[] = {here + "/" + kPostgresModuleFileName,
                                      here + "/../lib/" + kPostgresModuleFileName,
                                      here + "/../lib/velkora/" + kPostgresModuleFileName, kPostgresModuleFileName};
    std::string why;
    for (const std::string& candidate : candidates) {
        // Kept for the life of the process: stores it opened may outlive any caller.
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* entry = dlsym(module, kPostgresModuleEntry))
                return reinterpret_cast<OpenPostgresStoreEntry>(entry);
            why = dlerror();
        } else if (why.empty()) {
            const char* error = dlerror();
            why = error ? error : "";
        }
    }
    std::fprintf(stderr, "velkora: the store module for PostgreSQL servers cannot be loaded: %s\n", why.c_str());
    return nullptr;
}

} // namespace

int openPostgresStore(const StoreLocation& location, std::shared_ptr<const MarketDatabase>& out)
{
    out.reset();
    static std::once_flag loaded;
    static OpenPostgresStoreEntry entry = nullptr;
    std::call_once(loaded, [] { entry = loadEntry(); });
    if (!entry)
        return quor::ErrNoDatabase;
    return entry(location.conninfo.c_str(), &out);
}

} // namespace quorstd
