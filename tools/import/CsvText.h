// The small pieces every reader shares: lines and fields of a CSV text,
// numbers with thousands separators, dates in the spellings the sources use,
// and the text encoding (UTF-8 or CP932). No file I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace importer {

// Walks the lines of a text; "\r\n" and "\n" both end a line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool next(std::string_view& line);
    int64_t lineNumber() const { return line_; } // of the line last returned
    size_t offset() const { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int64_t line_ = 0;
};

// Splits one line at commas outside double quotes; a quoted field comes without
// its quotes (a doubled quote inside stays doubled: see unquote()).
void splitFields(std::string_view line, std::vector<std::string_view>& fields);
// A field's text with blanks around it removed and doubled quotes made single.
std::string fieldText(std::string_view field);

enum class NumberResult { Ok, Empty, Bad };
// The plain spellings of prices and volumes ("1234", "-12.5") of at most 15
// digits: the digits as an integer are exact in a double and so is 10^k, so
// one division gives the correctly rounded value, bit for bit what
// std::from_chars gives, at a fraction of its cost. False for anything else.
inline bool plainDecimal(std::string_view text, double& out)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    const size_t integerStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        mantissa = mantissa * 10 + uint64_t(text[i] - '0');
    if (i == integerStart)
        return false;
    if (i < text.size() && text[i] == '.') {
        const size_t fractionStart = ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            mantissa = mantissa * 10 + uint64_t(text[i] - '0');
        fraction = int(i - fractionStart);
        if (fraction == 0)
            return false;
    }
    if (i != text.size() || digits > 15)
        return false;
    const double value = double(mantissa) / kPowers[fraction];
    out = negative ? -value : value;
    return true;
}
// Every other spelling parseNumber() takes.
NumberResult parseNumberInGeneral(std::string_view field, double& out);
// "1,234.5", " 12 ", "-3". An empty field, "-" and "--" give Empty.
inline NumberResult parseNumber(std::string_view field, double& out)
{
    return plainDecimal(field, out) ? NumberResult::Ok : parseNumberInGeneral(field, out);
}

// 2026-05-27, 2026-05-27 00:00:00+09:00, 2026/5/27, 20260527 as YYYYMMDD; false
// for anything else or a day that does not exist.
bool parseDate(std::string_view field, int32_t& ymd);
bool validDate(int y, int m, int d);
// YYYYMMDD as 2026-05-27.
std::string isoDate(int32_t ymd);

// A text of the file as UTF-8: kept when it already is UTF-8 (a byte-order
// mark removed), else read as CP932.
std::string toUtf8(std::string_view bytes);

// A whole file's text as UTF-8. A file holds one encoding: that of its first
// line that is not plain ASCII (the header of the Japanese tables), UTF-8 when
// that line is valid UTF-8, else CP932. A line not valid in that encoding is
// left empty and its number listed, so a reader rejects it rather than keep
// garbled text.
struct DecodedText {
    std::string text;
    std::vector<int64_t> badLines; // 1-based, ascending
    const char* encoding = "UTF-8";
};
DecodedText decodeText(std::string_view bytes);
bool isUtf8(std::string_view bytes);
// A UTF-8 text as CP932, at most maxBytes without cutting a character; what
// CP932 cannot hold becomes '?'.
std::string toCp932Name(const std::string& utf8, size_t maxBytes);

inline std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A size for messages: "1 GiB", "256 MiB", "4 KiB", else "1000 bytes".
std::string byteSizeText(uint64_t bytes);

} // namespace importer
