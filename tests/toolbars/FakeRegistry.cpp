#include "FakeRegistry.h"

namespace fakereg {

namespace {

QByteArray lastRead;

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
    keys()[key][name] = text;
    return true;
}

bool deleteKey(const char* key)
{
    const QByteArray prefix = QByteArray(key) + '\\';
    for (auto it = keys().begin(); it != keys().end();) {
        if (it->first == key || it->first.startsWith(prefix))
            it = keys().erase(it);
        else
            ++it;
    }
    return true;
}

} // namespace

std::map<QByteArray, Values>& keys()
{
    static std::map<QByteArray, Values> store;
    return store;
}

void clear()
{
    keys().clear();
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
