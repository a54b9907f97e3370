#include "DataRoot.h"

#include <cstdlib>

#if defined(VELKORA_HAVE_PQUORREG)
#include "quor/quorreg.h"
#endif

namespace quorstd {

std::string dataRoot()
{
#if defined(VELKORA_HAVE_PQUORREG)
    const char* path = nullptr;
    if (GetQuorPath(&path) == 0 && path && *path)
        return path;
    return {};
#else
    // Until the registry library is part of the build: its default folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/Velkora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/Velkora";
    return {};
#endif
}

} // namespace quorstd
