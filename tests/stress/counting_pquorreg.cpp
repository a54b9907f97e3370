// PQUORREG for the stress tests: every procedure is the real library's; the
// integer writes are counted by value name, so a test sees how often the frame
// wrote each setting (a store rewrite alone does not show a write of an
// unchanged value).
#include "quor/quorreg.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace {

// Opens the library named by REAL_PQUORREG once, at the first forwarded call; if that open fails,
// the handle stays null for every later call.
void* realLibrary()
{
    static void* handle = ::dlopen(REAL_PQUORREG, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// Looks up a procedure by its exported name in that library and casts it to the caller's pointer
// type F; it gives null when the library did not open or dlsym finds no such name.
template <class F>
F real(const char* name)
{
    void* library = realLibrary();
    return library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

std::mutex countsMutex;
// The map is built at its first use; every read, change or clear of it holds countsMutex, since
// writes may come from more than one thread.
std::map<std::string, int>& counts()
{
    static std::map<std::string, int> byName;
    return byName;
}

} // namespace

namespace quor {
using SetQuorPathOverrideProc = int32_t (*)(const char*);
}

// Each procedure body keeps its own static target, so the lookup runs once per procedure,
// thread-safely, on its first call; the arguments pass through and the real result is returned
// unchanged.
#define FORWARD(Proc, name, ...) \
    static const auto target = real<quor::Proc>(#name); \
    return target(__VA_ARGS__)

QUOR_API int32_t GetMutexName(quor::SuiteNameTable* t) { FORWARD(GetMutexNameProc, GetMutexName, t); }
QUOR_API int32_t GetQuorAppHandle(quor::SuiteWindowTable* t) { FORWARD(GetQuorAppHandleProc, GetQuorAppHandle, t); }
QUOR_API int32_t GetWindowName(quor::SuiteNameTable* t) { FORWARD(GetWindowNameProc, GetWindowName, t); }
QUOR_API int16_t GetRegKeyName(int32_t tool, int32_t* unused, const char** key)
{
    FORWARD(GetRegKeyNameProc, GetRegKeyName, tool, unused, key);
}
QUOR_API bool GeneralRegReadInteger(const char* key, const char* name, int32_t* v)
{
    FORWARD(GeneralRegReadIntegerProc, GeneralRegReadInteger, key, name, v);
}
QUOR_API int32_t GeneralRegReadString(const char* key, const char* name, const char** text)
{
    FORWARD(GeneralRegReadStringProc, GeneralRegReadString, key, name, text);
}
QUOR_API bool GeneralRegWriteString(const char* key, const char* name, const char* text)
{
    FORWARD(GeneralRegWriteStringProc, GeneralRegWriteString, key, name, text);
}
QUOR_API bool GeneralRegDeleteKey(const char* key) { FORWARD(GeneralRegDeleteKeyProc, GeneralRegDeleteKey, key); }
QUOR_API bool GeneralRegBeginUpdate(void) { FORWARD(GeneralRegBeginUpdateProc, GeneralRegBeginUpdate); }
QUOR_API bool GeneralRegEndUpdate(void) { FORWARD(GeneralRegEndUpdateProc, GeneralRegEndUpdate); }
QUOR_API bool QuorRegReadInteger(int32_t tool, const char* name, int32_t* v)
{
    FORWARD(QuorRegReadIntegerProc, QuorRegReadInteger, tool, name, v);
}
QUOR_API bool QuorRegWriteInteger(int32_t tool, const char* name, int32_t v)
{
    {
        std::lock_guard lock(countsMutex);
        // A null name is counted under the empty string; the count is taken before the real write,
        // so a write the real library fails still counts.
        counts()[name ? name : ""] += 1;
    }
    FORWARD(QuorRegWriteIntegerProc, QuorRegWriteInteger, tool, name, v);
}
QUOR_API int32_t GetQuorPath(const char** path) { FORWARD(GetQuorPathProc, GetQuorPath, path); }
QUOR_API int32_t SetQuorPathOverride(const char* path)
{
    FORWARD(SetQuorPathOverrideProc, SetQuorPathOverride, path);
}

// How often QuorRegWriteInteger wrote the value name since the last reset.
extern "C" __attribute__((visibility("default"))) int CountedIntegerWrites(const char* name)
{
    std::lock_guard lock(countsMutex);
    // find rather than operator[], so asking about a name never written gives 0 without adding an
    // entry.
    const auto it = counts().find(name);
    return it == counts().end() ? 0 : it->second;
}

// The load stress test calls this at each trial's start, so the counts cover one frame's life.
extern "C" __attribute__((visibility("default"))) void ResetCountedIntegerWrites()
{
    std::lock_guard lock(countsMutex);
    counts().clear();
}
