// Issue codes as the sources spell them, mapped onto the list's four-digit
// code space (1301..9999; 0..1300 belong to the index codes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace importer {

enum class CodeFit {
    Ok,       // a four-digit issue code
    Skipped,  // an issue code that does not fit (130A, a preferred share 25935, 1000)
    NotACode, // not an issue code at all
};

// "7203", "72030" (the exchange's five-digit form), "7203.T", "7203.JP".
CodeFit issueCode(std::string_view text, uint16_t& code);

// The code part of a price file's name: "7203" for 7203.T.csv, 7203.jp.csv or
// 7203.csv (folders in front are dropped). An archive's entry is passed by its
// own path, not as ARCHIVE:path, or the archive's name would give the code.
std::string codeTextOfFileName(std::string_view fileName);

} // namespace importer
