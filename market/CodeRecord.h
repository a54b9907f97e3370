// One record of the suite's code files (membership files, the sibling tools'
// lists): four ASCII digits "0000".."9999", and "9999" marks the end of a list.
// What a file does with a record that is no code (skip it, or reject the whole
// file) and whether "9999" ends it is each reader's own rule.
#pragma once

#include <cstdint>
#include <optional>

namespace market {

constexpr int kCodeRecordSize = 4;
constexpr int kEndOfListCode = 9999;

// "0000".."9999" -> 0..9999; anything else (a sign, a blank, a letter, a zero
// byte) -> empty.
constexpr std::optional<uint16_t> parseCodeRecord(const char* record)
{
    int code = 0;
    for (int i = 0; i < kCodeRecordSize; ++i) {
        const char c = record[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return static_cast<uint16_t>(code); // four digits always read as 0..9999
}

} // namespace market
