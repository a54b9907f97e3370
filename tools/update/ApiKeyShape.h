// What an API key looks like, shared by the updater, which reads the key, and
// the program, which asks the user for it and stores it. Header only, so the
// program checks a key without linking the updater's network code.
#pragma once

#include <cstddef>
#include <string_view>

namespace update {

// A key is far shorter; a longer text is something else.
constexpr size_t kLongestApiKey = 4096;

// Spaces and line breaks around a key are not part of it.
constexpr bool apiKeyBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A key goes into a request header: printable ASCII only, so nothing in it
// can end the header or start another.
constexpr bool apiKeyCharacter(char c)
{
    return c >= 0x21 && c <= 0x7E;
}

constexpr std::string_view trimmedApiKey(std::string_view text)
{
    while (!text.empty() && apiKeyBlank(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && apiKeyBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// True when `key` (already trimmed) may be a key: one word of key characters.
constexpr bool apiKeyShape(std::string_view key)
{
    for (const char c : key)
        if (!apiKeyCharacter(c))
            return false;
    return !key.empty() && key.size() <= kLongestApiKey;
}

} // namespace update
