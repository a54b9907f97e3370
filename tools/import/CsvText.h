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

// A text of the file as UTF-8: kept when it already is UTF-8 (a byte-order
// mark removed), else read as CP932.
std::string toUtf8(std::string_view bytes);
bool isUtf8(std::string_view bytes);
// A UTF-8 text as CP932, at most maxBytes without cutting a character; what
// CP932 cannot hold becomes '?'.
std::string toCp932Name(const std::string& utf8, size_t maxBytes);

std::string_view trimmed(std::string_view text);

} // namespace importer
