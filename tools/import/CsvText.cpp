/*
 * Helpers for importing CSV text: splitting bytes into lines and comma-separated fields, reading
 * numbers and dates in several spellings, telling UTF-8 from CP932 and converting, and formatting
 * dates, names and byte sizes. LineReader walks a string_view; decodeText uses it twice, first to
 * find the first non-ASCII line that picks the encoding, then to decode line by line when the
 * whole text will not decode. Fields from splitFields still carry doubled quotes, which fieldText
 * collapses.
 */
#include "CsvText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include <QString>
#include <QStringDecoder>

#include "suitelibs/pquorreg/Cp932.h"

namespace importer {

// Returned views point into text_; a last line without '\n' is still returned, and a trailing '\n'
// adds no empty line since pos_ then reaches the size.
bool LineReader::next(std::string_view& line)
{
    if (pos_ >= text_.size())
        return false;
    const size_t end = text_.find('\n', pos_);
    size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++line_;
    return true;
}

// Fields are views into line. A quoted field ends at its closing quote with doubled quotes kept;
// text between that quote and the next comma is dropped. E.g. a,"b""c"x, gives a, b""c and an
// empty last field.
void splitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        if (i < n && line[i] == '"') {
            const size_t start = ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            fields.push_back(line.substr(start, i - start));
            while (i < n && line[i] != ',')
                ++i;
        } else {
            const size_t comma = line.find(',', i);
            const size_t stop = comma == std::string_view::npos ? n : comma;
            fields.push_back(line.substr(i, stop - i));
            i = stop;
        }
        if (i >= n)
            return;
        ++i; // the comma
        if (i == n) {
            fields.push_back({});
            return;
        }
    }
}

// Trims, then keeps one quote of each doubled pair, so a""b becomes a"b.
std::string fieldText(std::string_view field)
{
    field = trimmed(field);
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"')
            ++i;
    }
    return out;
}

// Tries plainDecimal first; otherwise blank, - and -- are Empty, a leading + is dropped, and
// thousands commas are stripped through a 64-byte buffer, e.g. +1,234.5 reads as 1234.5.
NumberResult parseNumberInGeneral(std::string_view field, double& out)
{
    field = trimmed(field);
    if (plainDecimal(field, out))
        return NumberResult::Ok;
    if (field.empty() || field == "-" || field == "--")
        return NumberResult::Empty;
    if (field.front() == '+')
        field.remove_prefix(1);
    if (field.find(',') != std::string_view::npos) {
        char buffer[64];
        size_t k = 0;
        for (char c : field) {
            if (c == ',')
                continue;
            // More than 64 characters besides commas is Bad rather than cut short.
            if (k == sizeof buffer)
                return NumberResult::Bad;
            buffer[k++] = c;
        }
        const auto [end, ec] = std::from_chars(buffer, buffer + k, out);
        return ec == std::errc() && end == buffer + k && k > 0 ? NumberResult::Ok : NumberResult::Bad;
    }
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    if (ec != std::errc() || end != field.data() + field.size())
        return NumberResult::Bad;
    // Infinities and NaN are no prices.
    return out == out && out - out == 0 ? NumberResult::Ok : NumberResult::Bad;
}

// Years 1900..2199 only; February gets 29 days in leap years, e.g. 2000 (divisible by 400) but not
// 1900.
bool validDate(int y, int m, int d)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || y > 2199 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= lengths[m - 1] + (m == 2 && leap);
}

namespace {

// Reads 1..maxDigits digits at pos.
bool digits(std::string_view text, size_t& pos, size_t maxDigits, int& out)
{
    out = 0;
    size_t k = 0;
    // At most maxDigits are read, so 20240614 splits into 2024, 06, 14 without separators.
    while (pos < text.size() && k < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        out = out * 10 + (text[pos] - '0');
        ++pos;
        ++k;
    }
    return k > 0;
}

} // namespace

// Accepts YYYY-MM-DD, eight digits YYYYMMDD, or YYYY-M-D and YYYY/M/D with one or two digit month
// and day and the same separator twice; a space or T may follow with anything after it. ymd is
// written only on success.
bool parseDate(std::string_view field, int32_t& ymd)
{
    field = trimmed(field);
    int y = 0, m = 0, d = 0;
    size_t pos = 0;
    const auto digitAt = [&field](size_t i) { return field[i] >= '0' && field[i] <= '9'; };
    // The usual spelling, 2026-05-27, without the general walk below.
    if (field.size() == 10 && field[4] == '-' && field[7] == '-' && digitAt(0) && digitAt(1) && digitAt(2)
        && digitAt(3) && digitAt(5) && digitAt(6) && digitAt(8) && digitAt(9)) {
        y = (field[0] - '0') * 1000 + (field[1] - '0') * 100 + (field[2] - '0') * 10 + (field[3] - '0');
        m = (field[5] - '0') * 10 + (field[6] - '0');
        d = (field[8] - '0') * 10 + (field[9] - '0');
        if (!validDate(y, m, d))
            return false;
        ymd = y * 10000 + m * 100 + d;
        return true;
    }
    // find_first_not_of gives npos for an all-digit field, so this tests that the first eight
    // characters are digits.
    if (field.size() >= 8 && field.find_first_not_of("0123456789") >= 8
        && (field.size() == 8 || field[8] == ' ' || field[8] == 'T')) {
        if (!digits(field, pos, 4, y) || !digits(field, pos, 2, m) || !digits(field, pos, 2, d))
            return false;
    } else {
        if (!digits(field, pos, 4, y) || pos != 4 || pos >= field.size())
            return false;
        const char separator = field[pos];
        if (separator != '-' && separator != '/')
            return false;
        ++pos;
        if (!digits(field, pos, 2, m) || pos >= field.size() || field[pos] != separator)
            return false;
        ++pos;
        if (!digits(field, pos, 2, d))
            return false;
    }
    // A time and zone may follow (the day is the exchange's own).
    if (pos < field.size() && field[pos] != ' ' && field[pos] != 'T')
        return false;
    if (!validDate(y, m, d))
        return false;
    ymd = y * 10000 + m * 100 + d;
    return true;
}

// Stateless decoding checks the whole view at once; the decoded text itself is discarded.
bool isUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

namespace {

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

bool plainAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// CP932 bytes (NULs included) as UTF-8; false when they are not CP932.
bool fromCp932(std::string_view bytes, std::string& out)
{
    QStringDecoder decoder("windows-31j");
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!decoder.isValid() || decoder.hasError())
        return false;
    out = text.toStdString();
    return true;
}

} // namespace

// UTF-8 input comes back as is, without a BOM; other bytes are converted from CP932, and if that
// fails the raw bytes are returned.
std::string toUtf8(std::string_view bytes)
{
    bytes = withoutByteOrderMark(bytes);
    std::string text;
    if (isUtf8(bytes) || !fromCp932(bytes, text))
        return std::string(bytes);
    return text;
}

// Whole UTF-8 text is kept as is. Otherwise the first non-ASCII line decides: not UTF-8 means
// CP932. If the whole CP932 decode fails, or that line was UTF-8, lines are decoded one by one,
// failing ones listed in badLines and left empty, each followed by '\n'.
DecodedText decodeText(std::string_view bytes)
{
    DecodedText out;
    bytes = withoutByteOrderMark(bytes);
    if (isUtf8(bytes)) {
        out.text = bytes;
        return out;
    }
    LineReader lines(bytes);
    std::string_view line;
    bool cp932 = false;
    while (lines.next(line))
        if (!plainAscii(line)) {
            cp932 = !isUtf8(line);
            break;
        }
    if (cp932) {
        out.encoding = "CP932";
        if (fromCp932(bytes, out.text))
            return out;
    }
    // Lines in two encodings: each is taken in the file's own, or left empty.
    out.text.clear();
    out.text.reserve(bytes.size());
    std::string decoded;
    for (LineReader each(bytes); each.next(line);) {
        const bool ok = cp932 ? fromCp932(line, decoded) : isUtf8(line);
        if (!ok)
            out.badLines.push_back(each.lineNumber());
        else if (cp932)
            out.text += decoded;
        else
            out.text += line;
        out.text += '\n';
    }
    return out;
}

// Expects y*10000+m*100+d, e.g. 20240614 gives 2024-06-14.
std::string isoDate(int32_t ymd)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", ymd / 10000, ymd / 100 % 100, ymd % 100);
    return text;
}

// Converts one code point at a time, keeping a surrogate pair together, and stops before the first
// character whose bytes would pass maxBytes, so a two-byte character is never split.
std::string toCp932Name(const std::string& utf8, size_t maxBytes)
{
    const QString text = QString::fromStdString(utf8);
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray one = quorreg::toCp932Lossy(text.mid(i, step));
        if (out.size() + size_t(one.size()) > maxBytes)
            break;
        out.append(one.constData(), size_t(one.size()));
        i += step;
    }
    return out;
}

// Uses the largest unit that divides exactly: 3145728 gives 3 MiB, while 1536 gives 1536 bytes as
// it is no whole KiB count.
std::string byteSizeText(uint64_t bytes)
{
    for (const auto& [unit, name] : {std::pair{uint64_t(1) << 30, " GiB"}, {uint64_t(1) << 20, " MiB"},
                                     {uint64_t(1) << 10, " KiB"}})
        if (bytes >= unit && bytes % unit == 0)
            return std::to_string(bytes / unit) + name;
    return std::to_string(bytes) + " bytes";
}

} // namespace importer
