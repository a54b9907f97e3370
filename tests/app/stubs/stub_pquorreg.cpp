// A PQUORREG stand-in whose by-name procedures a test steers; a variant built
// with STUB_OMIT_<procedure> lacks that procedure.
#include <cstring>

#include "StubControl.h"

#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {
StubRegControl control{};
void log(const char* what)
{
    if (control.log)
        control.log(what);
}
StubValue* findValue(const char* name)
{
    for (int i = 0; i < control.valueCount; ++i)
        if (std::strcmp(control.values[i].name, name) == 0)
            return &control.values[i];
    return nullptr;
}
const char kCommonKey[] = "Software\\Velkora\\Common";
const char kSettingsKey[] = "Software\\Velkora\\Kabuka";
} // namespace

STUB_API StubRegControl* StubRegControlBlock() { return &control; }

#ifndef STUB_OMIT_GetMutexName
STUB_API int32_t GetMutexName(quor::SuiteNameTable* table)
{
    log("GetMutexName");
    *table = control.mutexNames;
    return control.mutexResult;
}
#endif

#ifndef STUB_OMIT_GetWindowName
STUB_API int32_t GetWindowName(quor::SuiteNameTable* table)
{
    log("GetWindowName");
    *table = control.windowNames;
    return control.windowResult;
}
#endif

#ifndef STUB_OMIT_GetRegKeyName
STUB_API int16_t GetRegKeyName(int32_t tool, int32_t* unused, const char** keyPath)
{
    log(tool == 255 ? "GetRegKeyName(255)" : "GetRegKeyName(5)");
    *unused = 0;
    *keyPath = tool == 255 ? kCommonKey : kSettingsKey;
    return tool == 255 ? control.commonKeyResult : control.settingsKeyResult;
}
#endif

#ifndef STUB_OMIT_GeneralRegReadInteger
STUB_API bool GeneralRegReadInteger(const char* keyPath, const char* valueName, int32_t* value)
{
    log("GeneralRegReadInteger");
    if (std::strcmp(keyPath, kCommonKey) != 0 || std::strcmp(valueName, "AutoMousePos") != 0
        || !control.autoMousePresent)
        return false;
    *value = control.autoMouse;
    return true;
}
#endif

#ifndef STUB_OMIT_QuorRegReadInteger
STUB_API bool QuorRegReadInteger(int32_t tool, const char* valueName, int32_t* value)
{
    log("QuorRegReadInteger");
    const StubValue* v = tool == 5 ? findValue(valueName) : nullptr;
    if (!v || !v->present)
        return false;
    *value = v->value;
    return true;
}
#endif

#ifndef STUB_OMIT_QuorRegWriteInteger
STUB_API bool QuorRegWriteInteger(int32_t tool, const char* valueName, int32_t value)
{
    log("QuorRegWriteInteger");
    if (control.writeCount < 256) {
        std::strncpy(control.writes[control.writeCount], valueName, 31);
        control.writes[control.writeCount][31] = 0;
        control.writeValues[control.writeCount] = value;
        ++control.writeCount;
    }
    const StubValue* v = findValue(valueName);
    return tool == 5 && !(v && v->failWrite);
}
#endif
