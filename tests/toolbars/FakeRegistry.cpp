/*
 * Keeps registry keys in a process-wide map of key, name and text, and serves it through the C
 * procedures that access() hands out. accessWithUpdates() adds beginUpdate and endUpdate, which
 * count nested brackets: a write or removal made while no bracket is open raises changesOutside,
 * and closing the outermost bracket raises ended. clear() empties the store and resets the counts
 * between tests.
 */
#include "FakeRegistry.h"

namespace fakereg {

namespace {

// The text returned by readString points into this buffer and stays valid until the next
// successful read.
QByteArray lastRead;

// A missing key or name gives null text; the return value is 0 either way.
int32_t readString(const char* key, const char* name, const char** text)
{
    *text = nullptr;
    auto k = keys().find(key);
    if (k == keys().end())
        return 0;
    auto v = k->second.find(name);
    if (v == k->second.end())
        return 0;
    lastRead = v->second;
    *text = lastRead.constData();
    return 0;
}

bool writeString(const char* key, const char* name, const char* text)
{
    if (updates().depth == 0)
        ++updates().changesOutside;
    keys()[key][name] = text;
    return true;
}

bool deleteKey(const char* key)
{
    if (updates().depth == 0)
        ++updates().changesOutside;
    const QByteArray prefix = QByteArray(key) + '\\';
    // Removes the key and every key below it: deleting "A\B" also removes "A\B\C" but not "A\BC".
    for (auto it = keys().begin(); it != keys().end();) {
        if (it->first == key || it->first.startsWith(prefix))
            it = keys().erase(it);
        else
            ++it;
    }
    return true;
}

bool beginUpdate()
{
    ++updates().depth;
    return true;
}

bool endUpdate()
{
    // An endUpdate with no open update fails and leaves the counts as they were.
    if (updates().depth == 0)
        return false;
    if (--updates().depth == 0)
        ++updates().ended;
    return true;
}

} // namespace

UpdateCounts& updates()
{
    static UpdateCounts counts;
    return counts;
}

toolbars::RegistryAccess accessWithUpdates()
{
    toolbars::RegistryAccess a = access();
    a.beginUpdate = &beginUpdate;
    a.endUpdate = &endUpdate;
    return a;
}

std::map<QByteArray, Values>& keys()
{
    static std::map<QByteArray, Values> store;
    return store;
}

void clear()
{
    keys().clear();
    updates() = UpdateCounts{};
}

toolbars::RegistryAccess access()
{
    return toolbars::RegistryAccess{&readString, &writeString, &deleteKey};
}

Values valuesOf(const QByteArray& key)
{
    auto k = keys().find(key);
    return k == keys().end() ? Values{} : k->second;
}

void set(const QByteArray& key, const QByteArray& name, const QByteArray& text)
{
    keys()[key][name] = text;
}

} // namespace fakereg
