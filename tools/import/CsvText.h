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
// "1,234.5", " 12 ", "-3". An empty field, "-" and "--" give Empty.
NumberResult parseNumber(std::string_view field, double& out);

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

std::string_view trimmed(std::string_view text);

// A size for messages: "1 GiB", "256 MiB", "4 KiB", else "1000 bytes".
std::string byteSizeText(uint64_t bytes);

} // namespace importer
