// One record of the suite's code files (membership files, the sibling tools'
// lists): the code's four characters ("7203", "130A"), and "9999" marks the end
// of a list.
// What a file does with a record that is no code (skip it, or reject the whole
// file) and whether "9999" ends it is each reader's own rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "quor/issuecode.h"

namespace market {

constexpr int kCodeRecordSize = 4;
constexpr int kEndOfListCode = 9999;

// "0000".."9999" -> 0..9999, "130A" -> its held number (quor/issuecode.h);
// anything else (a sign, a blank, a lower-case or unused letter, a zero byte, a
// two-letter code this version does not hold) -> empty.
constexpr std::optional<uint16_t> parseCodeRecord(const char* record)
{
    const quor::ParsedCode parsed = quor::parseIssueCode(std::string_view(record, kCodeRecordSize));
    if (parsed.form != quor::CodeForm::Code)
        return std::nullopt;
    return static_cast<uint16_t>(parsed.code);
}

} // namespace market
