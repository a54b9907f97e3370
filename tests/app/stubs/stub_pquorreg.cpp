// A PQUORREG stand-in whose by-name procedures a test steers; a variant built
// with STUB_OMIT_<procedure> lacks that procedure.
#include <cstring>

#include "StubControl.h"

// Exports each procedure with C linkage and default visibility, so the frame and the tests can
// resolve it by its plain name from the loaded library.
#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {
// Zero-initialised once per loaded library; a test reaches it through StubRegControlBlock and sets
// results, names and values before the frame calls in.
StubRegControl control{};
// Forwards the call name only when the test has set control.log, so with no hook every call stays
// silent.
void log(const char* what)
{
    if (control.log)
        control.log(what);
}
// Searches only the first valueCount entries by exact name and returns the first match, or null
// when there is none.
StubValue* findValue(const char* name)
{
    for (int i = 0; i < control.valueCount; ++i)
        if (std::strcmp(control.values[i].name, name) == 0)
            return &control.values[i];
    return nullptr;
}
// Marked maybe_unused because a variant that omits GetRegKeyName and GeneralRegReadInteger leaves
// no code that reads them.
[[maybe_unused]] const char kCommonKey[] = "Software\\Velkora\\Common";
[[maybe_unused]] const char kSettingsKey[] = "Software\\Velkora\\Kabuka";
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
// Any tool other than 255 is answered as tool 5: logged as GetRegKeyName(5), given the settings
// key and settingsKeyResult. The key path points at a static array, so it stays valid after the
// call.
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
    // Succeeds only for AutoMousePos under the common key while autoMousePresent is set; on
    // failure *value is left as the caller had it.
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
    // Only tool 5 consults the values, so any other tool fails as an absent value does.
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
    // At most 256 writes are recorded; later ones are dropped from the record but still answered.
    // Names are cut to 31 characters and terminated.
    if (control.writeCount < 256) {
        std::strncpy(control.writes[control.writeCount], valueName, 31);
        control.writes[control.writeCount][31] = 0;
        control.writeValues[control.writeCount] = value;
        ++control.writeCount;
    }
    // True only for tool 5 when the named value is not marked failWrite; the write never changes
    // values[], so a later read still finds the old value.
    const StubValue* v = findValue(valueName);
    return tool == 5 && !(v && v->failWrite);
}
#endif

// Text values for the toolbar layouts: an in-memory store, not logged (the
// start-up order tests log the integer and key calls only).
#include <map>
#include <string>
namespace {
// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<std::string, std::map<std::string, std::string>>& textStore()
{
    static std::map<std::string, std::map<std::string, std::string>> store;
    return store;
}
// Owns the text handed out; the pointer a read returns stays valid until the next successful read
// replaces it.
std::string lastText;
} // namespace

#ifndef STUB_OMIT_GeneralRegReadString
// Returns 0 in every case: a caller tells a miss only by *text being null.
STUB_API int32_t GeneralRegReadString(const char* keyPath, const char* valueName, const char** text)
{
    *text = nullptr;
    const auto key = textStore().find(keyPath);
    if (key == textStore().end())
        return 0;
    const auto value = key->second.find(valueName);
    if (value == key->second.end())
        return 0;
    lastText = value->second;
    *text = lastText.c_str();
    return 0;
}
#endif

STUB_API bool GeneralRegWriteString(const char* keyPath, const char* valueName, const char* text)
{
    textStore()[keyPath][valueName] = text;
    return true;
}

// Removes the key and every key below it: deleting "A" removes "A" and "A\\B" but not "AB",
// because the prefix is compared with its backslash.
STUB_API bool GeneralRegDeleteKey(const char* keyPath)
{
    const std::string key = keyPath;
    for (auto it = textStore().begin(); it != textStore().end();) {
        if (it->first == key || it->first.rfind(key + "\\", 0) == 0)
            it = textStore().erase(it);
        else
            ++it;
    }
    return true;
}

// Empties the text store between tests.
STUB_API void StubRegClearTexts() { textStore().clear(); }
