/*
 * Keeps the updater's API key in a per-user file and tests whether a key is there. storeApiKey
 * trims the text and checks its shape with the updater's own rules. It creates the config folder
 * and then its Velkora folder, writes the key and a newline to a new randomly named owner-only
 * file, syncs it, and renames it over the key file. A failure at any step removes the temporary
 * file and leaves the old key file as it was.
 */
#include "app/ApiKeyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/update/ApiKeyShape.h"

namespace app {

namespace {

std::string_view view(const QByteArray& text) { return {text.constData(), size_t(text.size())}; }

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Makes `folder` owner-only when it is missing; one that exists is left as it is.
bool ensureFolder(const QByteArray& folder, QString& error)
{
    if (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
        return true;
    error = QStringLiteral("フォルダ %1 を作成できません: %2").arg(QString::fromLocal8Bit(folder), reason(errno));
    return false;
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}

} // namespace

QString apiKeyFilePath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME, for example "cfg", falls back to $HOME/.config.
    if (!config.startsWith(QLatin1Char('/')))
        config = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    return config + QStringLiteral("/Velkora/jquants-api-key");
}

bool apiKeyConfigured()
{
    if (!qEnvironmentVariableIsEmpty("JQUANTS_API_KEY"))
        return true;
    struct stat st {};
    // lstat counts a symbolic link even when it points nowhere, so whatever stands at the path
    // counts as configured.
    return ::lstat(QFile::encodeName(apiKeyFilePath()).constData(), &st) == 0;
}

bool apiKeyLooksValid(const QByteArray& text)
{
    return update::apiKeyShape(update::trimmedApiKey(view(text)));
}

bool storeApiKey(const QByteArray& text, QString& error)
{
    const std::string_view key = update::trimmedApiKey(view(text));
    if (!update::apiKeyShape(key)) {
        error = QStringLiteral("API キーは空白や改行を含まない 1 行の英数字と記号です");
        return false;
    }
    const QByteArray path = QFile::encodeName(apiKeyFilePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(apiKeyFilePath()).path());
    // The parent of the Velkora folder, for example ~/.config. It is created first because mkdir
    // makes only one level.
    const QByteArray configFolder = QFile::encodeName(QFileInfo(QFile::decodeName(folder)).path());
    if (!ensureFolder(configFolder, error) || !ensureFolder(folder, error))
        return false;

    // A new file of its own name, never one that stands there or a link: the
    // key is written whole before it takes the key file's name.
    QByteArray temp;
    int fd = -1;
    // A name clash (EEXIST) draws a new random name, up to 16 times. Any other open error ends the
    // search, and errno is left for the message.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/.jquants-api-key." + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = QStringLiteral("%1 に API キーを保存できません: %2").arg(QFile::decodeName(folder), reason(errno));
        return false;
    }
    // fchmod sets exactly 0600 whatever the umask took from the open mode. fsync puts the content
    // on disk before the rename makes it the key file.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, key) && writeAll(fd, "\n") && ::fsync(fd) == 0;
    // errno is taken now because close can overwrite it.
    int why = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno;
    }
    // rename replaces the old key file in one step, so a reader finds either the old key or the
    // new one.
    if (ok && ::rename(temp.constData(), path.constData()) != 0) {
        ok = false;
        why = errno;
    }
    // The temporary file is removed on any failure after it was created, including a failed
    // rename.
    if (!ok) {
        ::unlink(temp.constData());
        error = QStringLiteral("%1 に API キーを保存できません: %2").arg(QFile::decodeName(path), reason(why));
    }
    return ok;
}

} // namespace app
