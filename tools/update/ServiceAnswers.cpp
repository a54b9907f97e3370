/*
 * Turns the service's JSON answer pages into calendar days, one day's bars and listed issues, and
 * reads its error messages. pageRows parses a page, hands back its data array and fills PageEnd
 * with the row count and the pagination key, which tells the caller whether another page follows.
 * The row readers check each row, log refusals to ParseLog by row number and keep what passes.
 * Market codes become names through the tables at the end.
 */
#include "ServiceAnswers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <regex>

#include "CsvText.h"
#include "IssueCodes.h"
#include "MarketMap.h"
#include "TerminalText.h"

namespace update {

using importer::NumberResult;
using importer::ParseLog;
using importer::Reject;

namespace {

// A value from the service as the log and the messages show it: it reaches a
// terminal or the journal, so no control character gets there raw.
std::string shown(const std::string& value)
{
    return importer::printableText(value);
}

// The page's rows, or false with error.
bool pageRows(std::string_view bytes, QJsonArray& rows, PageEnd& end, std::string& error)
{
    QJsonParseError parseError{};
    // fromRawData wraps bytes without copying them.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "the answer is not JSON (" + parseError.errorString().toStdString() + " at byte "
                + std::to_string(parseError.offset) + ")";
        return false;
    }
    const QJsonObject page = doc.object();
    const QJsonValue data = page.value(QLatin1String("data"));
    // A top-level array and an object without a data array both end here.
    if (!doc.isObject() || !data.isArray()) {
        error = "the answer has no \"data\" list";
        return false;
    }
    rows = data.toArray();
    end.rows = rows.size();
    const QJsonValue key = page.value(QLatin1String("pagination_key"));
    // A missing or null key means the last page and leaves paginationKey empty; any other non-text
    // is an error.
    end.paginationKey = key.isString() ? key.toString().toStdString() : std::string();
    if (!key.isUndefined() && !key.isNull() && !key.isString()) {
        error = "the answer's \"pagination_key\" is not a text";
        return false;
    }
    return true;
}

// A field as text: a string as it is, a whole number without a fraction.
std::string textOf(const QJsonObject& row, const char* name)
{
    const QJsonValue v = row.value(QLatin1String(name));
    if (v.isString())
        return v.toString().toStdString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A number is taken only when whole and below 1e15 in size, where a double holds every
        // integer exactly: 72030 gives "72030", while 7203.5 or a boolean give an empty text.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(int64_t(d));
    }
    return {};
}

// A number given as a JSON number or as text; null, a missing field and an
// empty text are Empty.
NumberResult numberOf(const QJsonObject& row, const char* name, double& out)
{
    // Null or missing gives Empty, a finite number Ok, a text whatever parseNumber says with an
    // infinite value turned Bad, and any other type (bool, object, array) Bad.
    const QJsonValue v = row.value(QLatin1String(name));
    if (v.isNull() || v.isUndefined())
        return NumberResult::Empty;
    if (v.isDouble()) {
        out = v.toDouble();
        return std::isfinite(out) ? NumberResult::Ok : NumberResult::Bad;
    }
    if (!v.isString())
        return NumberResult::Bad;
    const std::string text = v.toString().toStdString();
    const NumberResult r = importer::parseNumber(text, out);
    return r == NumberResult::Ok && !std::isfinite(out) ? NumberResult::Bad : r;
}

// The issue code of a row ("72030", "130A0"): false when the row is not kept
// (logged: a code that does not fit is skipped and counted, one that is no
// code refused).
bool codeOf(const QJsonObject& row, const std::string& name, int64_t line, ParseLog& log, uint16_t& code)
{
    const std::string text = textOf(row, "Code");
    const importer::CodeFit fit = importer::issueCode(text, code);
    // NotACode leaves the switch for the refusal below; Skipped and TwoLetters leave through
    // skipCode without it.
    switch (fit) {
    case importer::CodeFit::Ok:
        return true;
    case importer::CodeFit::Skipped:
    case importer::CodeFit::TwoLetters:
        importer::skipCode(log, fit, text);
        return false;
    case importer::CodeFit::NotACode:
        break;
    }
    log.reject(Reject::BadCode, name, line, "\"" + shown(text) + "\"");
    return false;
}

} // namespace

bool readCalendarPage(std::string_view bytes, std::vector<CalendarDay>& out, PageEnd& end, std::string& error)
{
    QJsonArray rows;
    if (!pageRows(bytes, rows, end, error))
        return false;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        CalendarDay day;
        const std::string date = textOf(row, "Date");
        const std::string kind = textOf(row, "HolDiv");
        // A bad date or a HolDiv outside one character 0 to 3 fails the whole page, not just the
        // row; 1 and 2 count as trading, 0 and 3 do not.
        if (!importer::parseDate(date, day.date) || kind.size() != 1 || kind[0] < '0' || kind[0] > '3') {
            error = "the calendar has a day that does not read (\"" + shown(date) + "\", HolDiv \"" + shown(kind) + "\")";
            return false;
        }
        day.trading = kind == "1" || kind == "2";
        out.push_back(day);
    }
    return true;
}

bool readBarsPage(std::string_view bytes, const std::string& name, DayBars& out, ParseLog& log, PageEnd& end,
                  std::string& error)
{
    QJsonArray rows;
    if (!pageRows(bytes, rows, end, error))
        return false;
    // Rows are numbered from 1 within the page, skipped ones included, so log entries point at the
    // row's place in the page.
    int64_t line = 0;
    for (const QJsonValue& value : rows) {
        ++line;
        const QJsonObject row = value.toObject();
        uint16_t code = 0;
        if (!codeOf(row, name, line, log, code))
            continue;
        importer::DayRow bar;
        const std::string date = textOf(row, "Date");
        // A row dated other than out.day is refused, so a page asked for one day adds no bars of
        // another.
        if (!importer::parseDate(date, bar.date) || bar.date != out.day) {
            log.reject(Reject::BadDate, name, line, "\"" + shown(date) + "\" in the bars of " + importer::isoDate(out.day));
            continue;
        }
        double* prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
        const char* names[] = {"O", "H", "L", "C"};
        int empty = 0;
        bool bad = false;
        // All four prices are read before judging: O, H and L given with C null makes empty 1 and
        // refuses the row, while four nulls make empty 4, a listed day without trading.
        for (int k = 0; k < 4; ++k) {
            const NumberResult r = numberOf(row, names[k], *prices[k]);
            empty += r == NumberResult::Empty;
            bad = bad || r == NumberResult::Bad;
        }
        // The split is read before the prices: a row refused for them still
        // tells that older bars are to be adjusted.
        double factor = 0;
        if (numberOf(row, "AdjFactor", factor) == NumberResult::Ok && factor > 0 && factor != 1)
            bar.factor = factor;
        const auto refuse = [&](Reject reason, std::string detail) {
            log.reject(reason, name, line, std::move(detail));
            // The factor is kept only while the code has no accepted row; refused rows never set
            // seen, so a later good row for the code is still taken.
            if (bar.factor > 0 && !out.seen.test(code))
                out.refusedFactors.emplace_back(code, bar.factor);
        };
        const NumberResult volume = numberOf(row, "Vo", bar.volume);
        if (bad || (empty != 0 && empty != 4) || volume == NumberResult::Bad) {
            refuse(Reject::BadNumber, "a price or the volume of " + shown(textOf(row, "Code")));
            continue;
        }
        // An empty volume counts as 0.
        if (volume == NumberResult::Empty)
            bar.volume = 0;
        if (bar.volume < 0) {
            refuse(Reject::NegativeVolume, shown(textOf(row, "Code")));
            continue;
        }
        if (bar.open < 0 || bar.high < 0 || bar.low < 0 || bar.close < 0) {
            refuse(Reject::BadNumber, "a negative price of " + shown(textOf(row, "Code")));
            continue;
        }
        // A day listed without prices (or with all of them 0) had no trading.
        bar.traded = empty == 0 && !(bar.open == 0 && bar.high == 0 && bar.low == 0 && bar.close == 0);
        if (bar.traded && bar.high < bar.low) {
            refuse(Reject::HighBelowLow, shown(textOf(row, "Code")));
            continue;
        }
        // Duplicates are checked after the row checks, so a refused first row does not block a
        // valid later one; the first accepted row counts.
        if (out.seen.test(code)) {
            log.reject(Reject::RepeatedDate, name, line, shown(textOf(row, "Code")) + " again; its first row counts");
            continue;
        }
        out.seen.set(code);
        out.rows.emplace_back(code, bar);
    }
    return true;
}

bool readMasterPage(std::string_view bytes, const std::string& name, std::map<uint16_t, importer::ListedIssue>& out,
                    ParseLog& log, PageEnd& end, std::string& error)
{
    QJsonArray rows;
    if (!pageRows(bytes, rows, end, error))
        return false;
    int64_t line = 0;
    for (const QJsonValue& value : rows) {
        ++line;
        const QJsonObject row = value.toObject();
        importer::ListedIssue issue;
        if (!codeOf(row, name, line, log, issue.code))
            continue;
        // The first row for a code stands; later ones are logged under RepeatedDate and skipped.
        if (out.count(issue.code)) {
            log.reject(Reject::RepeatedDate, name, line, shown(textOf(row, "Code")) + " listed again; its first row counts");
            continue;
        }
        issue.name = textOf(row, "CoName");
        // The foreign table always returns a name, its fallback for unknown codes, so MktNm is
        // used only for domestic codes the table lacks.
        issue.market = foreignStockCategory(textOf(row, "ProdCat")) ? foreignMarketNameOfCode(textOf(row, "Mkt"))
                                                                     : marketNameOfCode(textOf(row, "Mkt"));
        if (issue.market.empty())
            issue.market = textOf(row, "MktNm"); // counted as unknown unless the table knows the name
        issue.sizeClass = textOf(row, "ScaleCat");
        const std::string margin = textOf(row, "Mrgn");
        // Mrgn 1, 2 and 3 map directly; anything else, empty included, goes to marginOf on the
        // MrgnNm text.
        issue.margin = margin == "1"   ? importer::MarginTrading
                       : margin == "2" ? importer::MarginLending
                       : margin == "3" ? importer::NoMargin
                                       : importer::marginOf(textOf(row, "MrgnNm"));
        out[issue.code] = issue;
    }
    return true;
}

std::string errorMessage(std::string_view bytes)
{
    // Anything that is not JSON with a text "message" gives an empty string; parse errors are not
    // reported.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    const QJsonValue message = doc.object().value(QLatin1String("message"));
    return message.isString() ? message.toString().toStdString() : std::string();
}

bool planWindow(const std::string& message, int32_t& from, int32_t& to)
{
    // Finds a YYYY-MM-DD ~ YYYY-MM-DD range anywhere in the message, the second date optional. to
    // stays 0 for an open-ended range, and a second date that parseDate refuses makes the call
    // false.
    static const std::regex window(R"((\d{4}-\d{2}-\d{2})\s*~\s*(\d{4}-\d{2}-\d{2})?)");
    // The service's messages are a line; a longer text is no such message.
    if (message.size() > 2000)
        return false;
    std::smatch m;
    if (!std::regex_search(message, m, window) || !importer::parseDate(m[1].str(), from))
        return false;
    to = 0;
    return !m[2].matched || importer::parseDate(m[2].str(), to);
}

std::string marketNameOfCode(std::string_view code)
{
    static const std::map<std::string_view, const char*> names = {
        {"0101", "市場第一部（内国株）"},
        {"0102", "市場第二部（内国株）"},
        {"0104", "マザーズ（内国株）"},
        {"0105", "PRO Market"},
        {"0106", "JASDAQ(スタンダード・内国株）"},
        {"0107", "JASDAQ(グロース・内国株）"},
        {"0109", "その他"},
        {"0111", "プライム（内国株式）"},
        {"0112", "スタンダード（内国株式）"},
        {"0113", "グロース（内国株式）"},
    };
    const auto it = names.find(code);
    // An unknown code gives an empty name, which readMasterPage takes as the cue to use MktNm.
    return it == names.end() ? std::string() : it->second;
}

std::string foreignMarketNameOfCode(std::string_view code)
{
    static const std::map<std::string_view, const char*> names = {
        {"0101", "市場第一部（外国株）"},
        {"0102", "市場第二部（外国株）"},
        {"0104", "マザーズ（外国株）"},
        {"0111", "プライム（外国株式）"},
        {"0112", "スタンダード（外国株式）"},
        {"0113", "グロース（外国株式）"},
    };
    const auto it = names.find(code);
    return it == names.end() ? std::string("外国株") : it->second;
}

bool foreignStockCategory(std::string_view category)
{
    // Leading zeros are dropped but one character always stays, so "0021" and "21" both match
    // while "0" stays "0".
    while (category.size() > 1 && category.front() == '0')
        category.remove_prefix(1);
    return category == "21" || category == "24";
}

} // namespace update
