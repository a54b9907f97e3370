// Issue codes, the four-digit ones and those with letters, and the number each
// is held as. Every table of the code space is indexed by that number.
//
// The exchange's codes are four characters. Since 2024 the second and the
// fourth may be a capital letter other than B, E, I, O, Q, V and Z (19 letters);
// the first and the third are always digits. Its numbering uses codes with one
// letter, at the fourth place ("130A") or at the second ("1A00"); codes with two
// letters ("9A7A") are kept in reserve, outside its numbering order.
//
// How a code is held (fixed; stored settings and files depend on it):
//   "0000".."9999"  the number itself, as ever
//   10000           never a code: the empty slot of a code array
//   one letter      10001 + d1 * 3800 + r, where for d1 d2 d3 L  r = (d2 * 10 + d3) * 19 + l
//                                        and for d1 L d3 d4  r = 1900 + (l * 10 + d3) * 10 + d4
//                   (l = the letter's place among the 19), so 10001..48000 in the
//                   codes' own text order ("130A" < "130C" < "1A00" < "200A").
// Two-letter codes do not fit the 16-bit code of the suite's calls beside
// these; they parse as ReservedForm and are refused by name.
//
// Lists run in code order, the order of the four characters with digits before
// letters: "1309" < "130A" < "130Y" < "1310" (codeOrderKey, codesInOrder).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quor {

constexpr int kFourDigitCodes = 10000;    // codes 0..9999, held as themselves
constexpr int kFirstLetterCode = 10001;   // the first code with a letter ("000A")
constexpr int kLetterCodes = 38000;       // codes with one letter
constexpr int kCodeSpace = kFirstLetterCode + kLetterCodes; // every code held: 0..48000
constexpr uint16_t kEmptyCode = 10000;    // empty slot of a code array; never a code
constexpr int kCodeTextLength = 4;

inline constexpr std::string_view kCodeLetters = "ACDFGHJKLMNPRSTUWXY";

// The letter's place among the 19, or -1.
constexpr int codeLetterIndex(char c)
{
    for (int i = 0; i < int(kCodeLetters.size()); ++i)
        if (kCodeLetters[size_t(i)] == c)
            return i;
    return -1;
}

enum class CodeForm {
    Code,         // a code this program holds
    NotCode,      // anything else: a wrong length, a letter in a wrong place or never used, lower case
    ReservedForm, // letters at both the second and the fourth place: valid for the exchange, not held
};

struct ParsedCode {
    CodeForm form = CodeForm::NotCode;
    int code = -1; // the number held, when form is Code
};

// The four characters, or five when the fifth is "0" (the data service's form
// "130A0", "72030"). Nothing else is trimmed or folded: lower case is no code.
constexpr ParsedCode parseIssueCode(std::string_view text)
{
    if (text.size() == 5 && text[4] == '0')
        text = text.substr(0, 4);
    if (text.size() != 4)
        return {};
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    const int d1 = digit(text[0]), d3 = digit(text[2]);
    if (d1 < 0 || d3 < 0)
        return {};
    const int d2 = digit(text[1]), d4 = digit(text[3]);
    const int l2 = d2 < 0 ? codeLetterIndex(text[1]) : -1;
    const int l4 = d4 < 0 ? codeLetterIndex(text[3]) : -1;
    if ((d2 < 0 && l2 < 0) || (d4 < 0 && l4 < 0))
        return {};
    if (d2 >= 0 && d4 >= 0)
        return {CodeForm::Code, d1 * 1000 + d2 * 100 + d3 * 10 + d4};
    if (l2 >= 0 && l4 >= 0)
        return {CodeForm::ReservedForm, -1};
    const int r = d2 >= 0 ? (d2 * 10 + d3) * 19 + l4 : 1900 + (l2 * 10 + d3) * 10 + d4;
    return {CodeForm::Code, kFirstLetterCode + d1 * 3800 + r};
}

constexpr bool isHeldCode(int code) { return code >= 0 && code < kCodeSpace && code != kEmptyCode; }
constexpr bool isLetterCode(int code) { return code >= kFirstLetterCode && code < kCodeSpace; }

using CodeText = std::array<char, kCodeTextLength>;

// The four characters of a held code; "????" for any other number.
constexpr CodeText codeChars(int code)
{
    if (code >= 0 && code < kFourDigitCodes)
        return {char('0' + code / 1000), char('0' + code / 100 % 10), char('0' + code / 10 % 10),
                char('0' + code % 10)};
    if (!isLetterCode(code))
        return {'?', '?', '?', '?'};
    const int n = code - kFirstLetterCode;
    const int d1 = n / 3800, r = n % 3800;
    if (r < 1900) {
        const int pair = r / 19; // d2 * 10 + d3
        return {char('0' + d1), char('0' + pair / 10), char('0' + pair % 10), kCodeLetters[size_t(r % 19)]};
    }
    const int s = r - 1900; // (l * 10 + d3) * 10 + d4
    return {char('0' + d1), kCodeLetters[size_t(s / 100)], char('0' + s / 10 % 10), char('0' + s % 10)};
}

// Orders codes as their four characters do, digits before letters.
constexpr int codeOrderKey(int code)
{
    const CodeText t = codeChars(code);
    const auto place = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 10 + codeLetterIndex(c); };
    return ((place(t[0]) * 29 + place(t[1])) * 10 + place(t[2])) * 29 + place(t[3]);
}

// Every held code, in code order.
inline const std::array<uint16_t, kCodeSpace - 1>& codesInOrder()
{
    static const std::array<uint16_t, kCodeSpace - 1> table = [] {
        std::array<uint16_t, kCodeSpace - 1> t{};
        size_t n = 0;
        char text[4];
        for (int d1 = 0; d1 < 10; ++d1)
            for (int c2 = 0; c2 < 29; ++c2)
                for (int d3 = 0; d3 < 10; ++d3)
                    for (int c4 = 0; c4 < 29; ++c4) {
                        const auto ch = [](int c) { return c < 10 ? char('0' + c) : kCodeLetters[size_t(c - 10)]; };
                        text[0] = char('0' + d1), text[1] = ch(c2), text[2] = char('0' + d3), text[3] = ch(c4);
                        const ParsedCode parsed = parseIssueCode(std::string_view(text, 4));
                        if (parsed.form == CodeForm::Code)
                            t[n++] = uint16_t(parsed.code);
                    }
        return t;
    }();
    return table;
}

} // namespace quor
