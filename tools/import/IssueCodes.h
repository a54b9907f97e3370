// Issue codes as the sources spell them, mapped onto the codes the list holds
// (quor/issuecode.h): the four-digit issues 1301..9999 (0..1300 belong to the
// index codes) and every code with one letter ("130A", "1A00"), which the
// exchange gives stocks, ETFs and REITs listed since 2024.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace importer {

class ParseLog;

enum class CodeFit {
    Ok,         // an issue of the list: code holds the number it is held as
    Skipped,    // a code that is no issue of the list (an index code 1000, a preferred share 25935)
    TwoLetters, // letters at both places (9A7A): the exchange's form, which this version does not hold
    NotACode,   // not an issue code at all (a word, lower case 130a, a letter the exchange never uses)
};

// "7203", "72030" (the exchange's and the data service's five-character
// form), "7203.T", "7203.JP" (the market suffix in either case), and the same
// with a letter: "130A", "130A0", "130A.T". The code itself is read as the
// exchange writes it, capital letters only.
CodeFit issueCode(std::string_view text, uint16_t& code);

// The code as the list of skipped codes names it: without its market suffix,
// and without the fifth "0" of the five-character form ("9A7A" for 9A7A0 or
// 9A7A.T, "1000" for 10000); a preferred share keeps its five ("25935").
std::string skippedCodeText(std::string_view text);

// Counts a code that issueCode() found Skipped or TwoLetters.
void skipCode(ParseLog& log, CodeFit fit, std::string_view text);

// The four characters of a held code, as messages and files write it ("7203",
// "130A").
std::string codeText(int held);

// The code part of a price file's name: "7203" for 7203.T.csv, 7203.jp.csv or
// 7203.csv (folders in front are dropped). An archive's entry is passed by its
// own path, not as ARCHIVE:path, or the archive's name would give the code.
std::string codeTextOfFileName(std::string_view fileName);

} // namespace importer
