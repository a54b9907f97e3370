/*
 * Finds the service's API key for a run. A set, non-empty JQUANTS_API_KEY wins. Otherwise the key
 * file under the configuration folder is opened without following a link, checked through fstat by
 * unfitFile, read in a bounded loop and trimmed. Every failure leaves loadApiKey false with a
 * message built by the helpers here, saying what the user can do; paths pass through printableText
 * and the file's text is never echoed. The shape rules come from ApiKeyShape.h, so these checks
 * match those applied where the key is stored.
 */
#include "ApiKey.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ApiKeyShape.h"
#include "TerminalText.h"

namespace update {

namespace {

constexpr size_t kLongestKey = kLongestApiKey;
// A file holding the longest key plus a trailing CR LF still passes unfitFile; with kLongestKey
// 4096 that is 4098 bytes, and a 4099-byte file is refused before any read.
constexpr size_t kLongestFile = kLongestKey + 2; // with a line break, CR LF

bool blank(char c) { return apiKeyBlank(c); }
bool keyCharacter(char c) { return apiKeyCharacter(c); }
bool keyCharacters(const std::string& key) { return apiKeyShape(key); }
std::string trimmedKey(const std::string& text) { return std::string(trimmedApiKey(text)); }

// What is wrong with a file's text that is not one key, in the user's terms.
// Never the text itself: it may be the key, or half of it.
std::string notAKey(const std::string& text)
{
    // loadApiKey calls this only after its empty and length checks. So if every character is a key
    // character or a blank, the text failed apiKeyShape only because of blanks inside it: several
    // lines or words.
    for (const char c : text)
        if (!keyCharacter(c) && !blank(c))
            return "holds characters no key has: it is not a key file (the key is one line of letters, digits and "
                   "signs)";
    return "holds more than one line or word; the key is one line without spaces";
}

std::string fileText(const std::string& path)
{
    return "the API key file " + importer::printableText(path);
}

std::string tooLarge(const std::string& path, size_t bytes)
{
    return fileText(path) + " is " + std::to_string(bytes) + " bytes, too large for an API key (at most "
           + std::to_string(kLongestKey) + " bytes): it is not a key file";
}

// Why the key file could not be opened, in the user's terms.
std::string openFailure(const std::string& path, int error)
{
    // O_NOFOLLOW makes open fail with ELOOP when the last component is a link. lstat confirms a
    // link before saying so, because ELOOP can also come from a loop of links on the path, which
    // falls through to strerror.
    if (error == ELOOP) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return fileText(path) + " is a symbolic link; the key file must be a plain file of yours, not a link "
                                    "(remove the link and put the key file itself there)";
    }
    if (error == EACCES)
        return "cannot read " + fileText(path) + ": permission denied; the key file must be yours and readable by "
               "you: chmod 600 " + importer::printableText(path);
    // ENOTDIR: a component of the path that must be a folder is something else.
    if (error == ENOTDIR)
        return "cannot read " + fileText(path) + ": a folder on its path is a file";
    return "cannot read " + fileText(path) + ": " + std::strerror(error);
}

// Why a file that opened is not a key file (the same rules as ssh's for its
// keys); empty when it may hold the key.
std::string unfitFile(const std::string& path, const struct stat& st)
{
    // The type checks come first, so a folder or a device is reported as such even when it also
    // belongs to someone else or is open to others.
    if (S_ISDIR(st.st_mode))
        return fileText(path) + " is a folder; the key file must be a plain file of yours holding the key";
    if (!S_ISREG(st.st_mode))
        return fileText(path) + " is not a plain file (a pipe, a device or a socket); the key file must be a plain "
                                "file of yours holding the key";
    if (st.st_uid != ::geteuid())
        return fileText(path) + " belongs to another user; the key file must be yours (chown it, or put a key file "
                                "of your own there)";
    // 077 covers the group and other bits; any of them set, even group read (0640), refuses the
    // file, matching the chmod 600 in the message.
    if (st.st_mode & 077)
        return fileText(path) + " may be read or written by others; make it yours alone: chmod 600 "
               + importer::printableText(path);
    // The read loop checks the size again, since the file may grow after fstat.
    if (size_t(st.st_size) > kLongestFile)
        return tooLarge(path, size_t(st.st_size));
    return {};
}

} // namespace

// Only an absolute XDG_CONFIG_HOME is used; a relative or empty one falls back to HOME plus
// /.config.
std::string velkoraConfigFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/Velkora";
}

std::string keyFilePath()
{
    return velkoraConfigFolder() + "/jquants-api-key";
}

bool loadApiKey(ApiKey& key, std::string& error)
{
    // Built first because the missing-file case ends with it.
    const std::string help = "put the key in JQUANTS_API_KEY or in " + importer::printableText(keyFilePath())
                             + " (chmod 600); see velkora-update --help";
    // A set but empty variable counts as unset, so the file is tried. The value is trimmed before
    // the shape check, so " abc\n" becomes "abc", while an inner space still fails.
    if (const char* env = std::getenv("JQUANTS_API_KEY"); env && *env) {
        key.value = trimmedKey(env);
        key.place = "JQUANTS_API_KEY";
        if (!keyCharacters(key.value)) {
            error = "the API key in JQUANTS_API_KEY has characters no key has (spaces or line breaks inside?)";
            return false;
        }
        return true;
    }
    key.place = keyFilePath();
    // O_NONBLOCK keeps open from waiting on a FIFO placed at the path, which unfitFile then
    // refuses; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(key.place.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int why = errno;
        // A missing file is the ordinary first-run case and gets the help text; every other error
        // gets its own reason.
        error = why == ENOENT ? "no API key: " + help : openFailure(key.place, why);
        return false;
    }
    struct stat st {};
    std::string text;
    // The checks use fstat on the open descriptor, not stat on the path, so they describe the very
    // file that is read.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = "cannot read " + fileText(key.place) + ": " + std::strerror(errno);
    } else if (error = unfitFile(key.place, st); !error.empty()) {
        ok = false;
    } else {
        // Past the longest key file, so one that grew since fstat is told apart.
        char buffer[4096];
        ssize_t n = 0;
        // Reading stops once text passes kLongestFile, at most one buffer beyond it: with
        // 4096-byte reads a large file gives 4096, then 8192 bytes, then stops. n ends 0 at end of
        // file and negative on a read error.
        while (text.size() <= kLongestFile && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        if (n < 0) {
            error = "cannot read " + fileText(key.place) + ": " + std::strerror(errno);
            ok = false;
        } else if (text.size() > kLongestFile) {
            // The larger of the bytes read and the fstat size is reported, so a file that grew
            // shows at least what was seen.
            error = tooLarge(key.place, std::max(text.size(), size_t(st.st_size)));
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    key.value = trimmedKey(text);
    // A file holding only blanks trims to empty.
    if (key.value.empty()) {
        error = fileText(key.place) + " is empty: put the key in it, on one line (or set JQUANTS_API_KEY)";
        return false;
    }
    // The size check allowed two extra bytes for a line break, so a 4097- or 4098-character key
    // with no line break reaches here.
    if (key.value.size() > kLongestKey) {
        error = tooLarge(key.place, text.size());
        return false;
    }
    // The text is now non-empty and short enough, so apiKeyShape fails only on a character outside
    // printable ASCII; notAKey tells a foreign file from inner blanks.
    if (!keyCharacters(key.value)) {
        error = fileText(key.place) + " " + notAKey(key.value);
        return false;
    }
    return true;
}

} // namespace update
