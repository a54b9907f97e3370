#include "ApiKey.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace update {

namespace {

// A key goes into a request header: printable ASCII only, so nothing in it
// can end the header or start another.
bool keyCharacters(const std::string& key)
{
    for (const char c : key)
        if (c < 0x21 || c > 0x7E)
            return false;
    return !key.empty() && key.size() <= 4096;
}

std::string trimmedKey(std::string text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

} // namespace

std::string keyFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/Velkora/jquants-api-key";
}

bool loadApiKey(ApiKey& key, std::string& error)
{
    const std::string help = "put the key in JQUANTS_API_KEY or in " + keyFilePath()
                             + " (chmod 600); see velkora-update --help";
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
    const int fd = ::open(key.place.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ENOENT ? "no API key: " + help
                                : "cannot read the API key file " + key.place + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = "cannot read the API key file " + key.place + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "the API key file " + key.place + " is not a regular file";
        ok = false;
    } else if (st.st_uid != ::geteuid()) {
        error = "the API key file " + key.place + " belongs to another user; it must be yours";
        ok = false;
    } else if (st.st_mode & 077) {
        error = "the API key file " + key.place + " may be read or written by others; make it yours alone: chmod 600 "
                + key.place;
        ok = false;
    } else {
        char buffer[4096];
        ssize_t n = 0;
        while (text.size() <= 8192 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        if (n < 0) {
            error = "cannot read the API key file " + key.place + ": " + std::strerror(errno);
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    key.value = trimmedKey(text);
    if (key.value.empty()) {
        error = "the API key file " + key.place + " is empty: " + help;
        return false;
    }
    if (!keyCharacters(key.value)) {
        error = "the API key file " + key.place + " holds more than one key (spaces or line breaks inside?)";
        return false;
    }
    return true;
}

} // namespace update
