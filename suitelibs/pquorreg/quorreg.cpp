// PQUORREG's C interface: CP932 texts in and out, the registry store, the
// suite's name tables and the data folder.
#include "quor/quorerrors.h"
#include "quor/quorreg.h"

#include "platform/WindowMessages.h"
#include "suitelibs/pquorreg/Cp932.h"
#include "suitelibs/pquorreg/RegistryStore.h"
#include "suitelibs/pquorreg/SuiteNames.h"

#include <QDir>
#include <QFile>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace quorreg;

namespace {

// One store per configured path; a changed $XDG_CONFIG_HOME gets a fresh one.
std::shared_ptr<RegistryStore> store()
{
    static std::mutex mutex;
    static std::shared_ptr<RegistryStore> current;
    // The path is recomputed on every call, outside the lock, so a change to $XDG_CONFIG_HOME
    // takes effect on the next call. Callers that already hold the old store keep it alive through
    // their shared_ptr.
    const QString path = RegistryStore::defaultPath();
    std::lock_guard lock(mutex);
    if (!current || current->path() != path)
        current = std::make_shared<RegistryStore>(path);
    return current;
}

// The two ranges are CP932's lead bytes, each of which starts a two-byte character.
bool isCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

// Copies a name into a 30-byte table entry: zero-terminated when shorter, whole
// when exactly 30 bytes, cut before a double-byte character that would not fit.
void putName(char (&entry)[quor::kSuiteNameLength], const QByteArray& name)
{
    std::memset(entry, 0, sizeof entry);
    int length = 0;
    // The loop counts whole characters that fit. For 29 single-byte characters followed by a
    // double-byte one, the last step would reach 31, which is more than 30, so 29 bytes are copied
    // and the rest stays zero.
    while (length < name.size()) {
        const int step = isCp932LeadByte(uchar(name[length])) ? 2 : 1;
        if (length + step > quor::kSuiteNameLength)
            break;
        length += step;
    }
    // A name that ends in a lone lead byte can make length one more than the name's size; the min
    // keeps the copy inside the name.
    std::memcpy(entry, name.constData(), size_t(std::min<qsizetype>(length, name.size())));
}

int32_t fillNameTable(quor::SuiteNameTable* table)
{
    if (!table)
        return quor::ErrRegBadArgument;
    // A name that CP932 cannot hold leaves its entry all zeros.
    for (int tool = 0; tool < quor::kSuiteTools; ++tool)
        putName(table->Names[tool], toCp932(toolName(tool)).value_or(QByteArray()));
    return quor::Ok;
}

// Key paths live for the life of the library.
const QByteArray* keyPathBytes(int32_t tool)
{
    // Built once, on the first call. Slot kSuiteTools holds the common key, and slots 0 to
    // kSuiteTools-1 hold the tools in order.
    static const std::array<QByteArray, quor::kSuiteTools + 1> paths = [] {
        std::array<QByteArray, quor::kSuiteTools + 1> p;
        for (int tool = 0; tool < quor::kSuiteTools; ++tool)
            p[size_t(tool)] = keyPathForTool(tool)->toLatin1();
        p[quor::kSuiteTools] = keyPathForTool(kCommonKeyTool)->toLatin1();
        return p;
    }();
    if (tool == kCommonKeyTool)
        return &paths[quor::kSuiteTools];
    if (tool >= 0 && tool < quor::kSuiteTools)
        return &paths[size_t(tool)];
    return nullptr;
}

// Texts handed out by GetQuorPath stay valid for the life of the library.
const char* internText(const QByteArray& text)
{
    static std::mutex mutex;
    static std::set<std::string> texts;
    std::lock_guard lock(mutex);
    // Nodes of a std::set never move, so each c_str() stays valid while the set lives. Equal texts
    // share one entry, so repeated calls do not grow the set.
    return texts.insert(text.toStdString()).first->c_str();
}

std::optional<int32_t> parseInteger(const QString& text)
{
    bool ok = false;
    // Surrounding whitespace is ignored, and the text must be base-10. " 42 " gives 42, while
    // "2147483648" is out of range and gives nothing.
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int32_t(v);
}

// The changes of an open update on this thread, applied at its end.
struct PendingUpdate {
    // Counts nested BeginUpdate calls; the changes are applied only when the outermost update
    // ends.
    int depth = 0;
    std::vector<StoreChange> changes;
};
// Each thread batches its own changes, and other threads see them only after they are applied.
thread_local PendingUpdate pending;

// What the pending changes say about a value: its text, missing (a key above
// it was removed), or nothing (the store decides).
std::optional<std::optional<QString>> pendingValue(const QString& keyPath, const QString& name)
{
    const QString path = foldName(normalizeKeyPath(keyPath));
    const QString folded = foldName(name);
    // Scans from the newest change backward, so the latest write or removal covering the value
    // decides. Writing A\x and then removing A makes A\x read as missing.
    for (auto it = pending.changes.rbegin(); it != pending.changes.rend(); ++it) {
        const QString changed = foldName(normalizeKeyPath(it->keyPath));
        if (it->kind == StoreChange::Kind::Write) {
            if (changed == path && foldName(it->name) == folded)
                return std::optional<QString>(it->text);
        } else if (path == changed || path.startsWith(changed + QLatin1Char('\\'))) {
            return std::optional<QString>();
        }
    }
    return std::nullopt;
}

bool change(StoreChange change)
{
    // Outside an update the change is applied at once. Inside one, only the key path is checked,
    // so an unusable path fails at this call instead of failing the whole batch at its end.
    if (pending.depth == 0)
        return store()->apply({std::move(change)});
    if (normalizeKeyPath(change.keyPath).isEmpty())
        return false;
    pending.changes.push_back(std::move(change));
    return true;
}

std::optional<QString> readText(const char* keyPath, const char* valueName)
{
    const auto key = fromCp932(keyPath);
    const auto name = fromCp932(valueName);
    if (!key || !name)
        return std::nullopt;
    // During this thread's update, its own pending changes take precedence over the store.
    if (pending.depth > 0)
        if (auto value = pendingValue(*key, *name))
            return *value;
    return store()->read(*key, *name);
}

bool writeText(const QString& keyPath, const char* valueName, const QString& text)
{
    const auto name = fromCp932(valueName);
    if (!name)
        return false;
    return change(StoreChange {StoreChange::Kind::Write, keyPath, *name, text});
}

} // namespace

QUOR_API int32_t GetMutexName(quor::SuiteNameTable* table) { return fillNameTable(table); }

QUOR_API int32_t GetWindowName(quor::SuiteNameTable* table) { return fillNameTable(table); }

QUOR_API int32_t GetQuorAppHandle(quor::SuiteWindowTable* table)
{
    if (!table)
        return quor::ErrRegBadArgument;
    // The table is zeroed first, so a tool without a matching window reads as handle 0.
    std::memset(table, 0, sizeof *table);
    if (platform::runtimeFolder().isEmpty())
        return quor::ErrRegNoWindows;
    const std::vector<platform::WindowInfo> windows = platform::listWindows();
    for (int tool = 0; tool < quor::kSuiteTools; ++tool) {
        const QString caption = toolName(tool);
        for (const platform::WindowInfo& w : windows) {
            // The first window with class "TForm1" and the tool's name as its caption is taken for
            // that tool.
            if (w.windowClass == QLatin1String("TForm1") && w.caption == caption) {
                table->Handles[tool] = w.handle;
                break;
            }
        }
    }
    return quor::Ok;
}

QUOR_API int16_t GetRegKeyName(int32_t tool, int32_t* unused, const char** keyPath)
{
    if (unused)
        *unused = 0;
    if (!keyPath)
        return quor::ErrRegBadArgument;
    const QByteArray* path = keyPathBytes(tool);
    if (!path) {
        *keyPath = nullptr;
        return quor::ErrRegNoTool;
    }
    *keyPath = path->constData();
    return quor::Ok;
}

QUOR_API bool GeneralRegReadInteger(const char* keyPath, const char* valueName, int32_t* value)
{
    if (!value)
        return false;
    const auto text = readText(keyPath, valueName);
    const auto number = text ? parseInteger(*text) : std::nullopt;
    // A missing value, or text that is not a 32-bit decimal, returns false and leaves *value
    // unchanged.
    if (!number)
        return false;
    *value = *number;
    return true;
}

QUOR_API int32_t GeneralRegReadString(const char* keyPath, const char* valueName, const char** text)
{
    if (!text)
        return quor::ErrRegBadArgument;
    // The returned pointer stays valid only until this thread's next call.
    thread_local QByteArray buffer;
    *text = nullptr;
    const auto stored = readText(keyPath, valueName);
    // A missing value still returns Ok, with *text left null.
    if (!stored)
        return quor::Ok;
    // A character CP932 cannot hold (a hand-edited store) reads as '?'.
    buffer = toCp932Lossy(*stored);
    *text = buffer.constData();
    return quor::Ok;
}

QUOR_API bool GeneralRegWriteString(const char* keyPath, const char* valueName, const char* text)
{
    const auto key = fromCp932(keyPath);
    const auto value = fromCp932(text);
    if (!key || !value)
        return false;
    return writeText(*key, valueName, *value);
}

QUOR_API bool GeneralRegDeleteKey(const char* keyPath)
{
    const auto key = fromCp932(keyPath);
    if (!key)
        return false;
    return change(StoreChange {StoreChange::Kind::DeleteKey, *key, {}, {}});
}

QUOR_API bool GeneralRegBeginUpdate(void)
{
    ++pending.depth;
    return true;
}

QUOR_API bool GeneralRegEndUpdate(void)
{
    // An EndUpdate without a matching BeginUpdate returns false.
    if (pending.depth == 0)
        return false;
    if (--pending.depth > 0)
        return true;
    std::vector<StoreChange> changes;
    // The changes are moved out before apply, so a failed apply drops them and the next update
    // starts empty.
    changes.swap(pending.changes);
    return changes.empty() || store()->apply(changes);
}

QUOR_API bool QuorRegReadInteger(int32_t tool, const char* valueName, int32_t* value)
{
    const QByteArray* key = keyPathBytes(tool);
    if (!key)
        return false;
    return GeneralRegReadInteger(key->constData(), valueName, value);
}

QUOR_API bool QuorRegWriteInteger(int32_t tool, const char* valueName, int32_t value)
{
    const QByteArray* key = keyPathBytes(tool);
    if (!key)
        return false;
    // The number is stored as decimal text, which parseInteger reads back.
    return writeText(QString::fromLatin1(*key), valueName, QString::number(value));
}

namespace {
std::mutex pathOverrideMutex;
const char* pathOverride = nullptr; // interned, so it never dangles
} // namespace

QUOR_API int32_t SetQuorPathOverride(const char* path)
{
    if (path && path[0] != '/')
        return quor::ErrRegBadArgument;
    std::lock_guard lock(pathOverrideMutex);
    // A null path clears the override. The text is interned, so the caller may free its own buffer
    // afterwards.
    pathOverride = path ? internText(QByteArray(path)) : nullptr;
    return quor::Ok;
}

QUOR_API int32_t GetQuorPath(const char** path)
{
    if (!path)
        return quor::ErrRegBadArgument;
    *path = nullptr;
    {
        std::lock_guard lock(pathOverrideMutex);
        if (pathOverride) {
            *path = pathOverride;
            return quor::Ok;
        }
    }
    // keyPathForTool always has a value for kCommonKeyTool, so the dereference cannot fail.
    QString folder = store()->read(*keyPathForTool(kCommonKeyTool), QStringLiteral("QuorPath")).value_or(QString());
    // Only an absolute folder names one place; anything else would follow the
    // working folder of whichever program asks.
    if (folder.trimmed().isEmpty() || !QDir::isAbsolutePath(folder)) {
        QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
        if (data.isEmpty() || !QDir::isAbsolutePath(data))
            data = QDir::homePath() + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/Velkora");
    }
    // cleanPath removes "." and ".." parts and duplicate slashes before the folder is encoded and
    // interned.
    const auto bytes = toCp932(QDir::cleanPath(folder));
    if (!bytes)
        return quor::ErrRegStore; // a folder CP932 cannot name
    *path = internText(*bytes);
    return quor::Ok;
}
