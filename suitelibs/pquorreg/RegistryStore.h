// The registry store: one INI file shared by every process of the suite.
// A write locks the store's lock file, re-reads the file (another process may
// have written since), applies the change and replaces the file atomically, so
// concurrent writers never lose each other's values and a crash never leaves a
// half-written file. Changes that belong together go in one replacement.
// Reads re-read the file only when it has changed.
#pragma once

#include "suitelibs/pquorreg/IniFormat.h"

#include <QString>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace quorreg {

// One change to the store: a value written, or a key removed with every key below it.
struct StoreChange {
    enum class Kind { Write, DeleteKey };
    Kind kind = Kind::Write;
    QString keyPath;
    QString name;
    QString text;
};

// The whole contents of an open file, read in a buffer of the file's size;
// empty when it cannot be read or is larger than limit.
std::optional<QByteArray> readWholeFile(int fd, qint64 limit);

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
    // Applies all changes in one replacement of the file: afterwards the file
    // holds all of them or, when this fails or the process dies, none.
    bool apply(const std::vector<StoreChange>& changes);

    // How often this store has replaced its file.
    int rewrites() const;

    // Stores larger than this are never read or written.
    static constexpr qint64 kMaxSize = 64 * 1024 * 1024;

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
    bool loadFile(IniDocument& into, Stamp& stamp) const;
    bool replaceFile(const QByteArray& contents) const;
    void removeLeftoverTemporaries() const;

    mutable std::mutex mutex_;
    QString path_;
    IniDocument data_;
    Stamp stamp_;
    bool loaded_ = false;
    bool leftoversChecked_ = false;
    int rewrites_ = 0;
};

} // namespace quorreg
