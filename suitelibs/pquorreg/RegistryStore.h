// The registry store: one INI file shared by every process of the suite.
// A write locks the store's lock file, re-reads the file (another process may
// have written since), applies the change and replaces the file atomically, so
// concurrent writers never lose each other's values and a crash never leaves a
// half-written file. Reads re-read the file only when it has changed.
#pragma once

#include "suitelibs/pquorreg/IniFormat.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace quorreg {

class RegistryStore {
public:
    explicit RegistryStore(QString iniPath);

    const QString& path() const { return path_; }

    // Empty when the key or value does not exist (or the store cannot be read).
    std::optional<QString> read(const QString& keyPath, const QString& name);
    // False when the key path is unusable or the store cannot be written.
    bool write(const QString& keyPath, const QString& name, const QString& text);
    // Removes the key and every key below it.
    bool deleteKey(const QString& keyPath);

    // $XDG_CONFIG_HOME/Velkora/registry.ini, default ~/.config/Velkora/registry.ini.
    static QString defaultPath();

private:
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    Stamp currentStamp() const;
    bool refreshLocked();
    bool loadFile(RegistryData& into, Stamp& stamp) const;
    bool modify(const std::function<bool(RegistryData&)>& change);
    bool replaceFile(const QByteArray& contents) const;

    std::mutex mutex_;
    QString path_;
    RegistryData data_;
    Stamp stamp_;
    bool loaded_ = false;
};

} // namespace quorreg
