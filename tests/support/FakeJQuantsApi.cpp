/*
 * Answers one request target with a status and a JSON body, drawn from a FakeMarket.
 * answerApiRequest parses the URL into a Query and hands it to the Endpoints method for the path.
 * That method checks the parameters and either returns an error or fills a Listing with a row
 * count and a row writer. page() then writes one slice of those rows, adding a pagination_key when
 * more remain. The key holds the next offset and a hash of the query without its key, so it
 * continues only the same path and parameters.
 */
#include "tests/support/FakeJQuantsApi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <optional>

namespace testsupport {

namespace {

// The rows an endpoint offers: how many there are, and a writer that appends row i's JSON object
// to the body. page() calls the writer only for indices in [offset, end), so a later page never
// builds the rows before it.
struct Listing {
    qsizetype count = 0;
    std::function<void(QByteArray&, qsizetype)> row;
};

ApiAnswer error(int status, const QString& text)
{
    return {status, jsonMessage(text)};
}

// Missing and malformed values get the same 400 message.
ApiAnswer badParameter(const char* name)
{
    return error(400, QStringLiteral("The parameter '%1' is missing or invalid.").arg(QLatin1String(name)));
}

class Query {
public:
    explicit Query(const QUrl& url) : m_items(QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {}

    bool has(const char* name) const { return value(name).has_value(); }
    // The first item with the name wins, so date=A&date=B reads as date=A. A parameter given with
    // no value, as in "date=", counts as present with an empty string, which date() then refuses.
    std::optional<QString> value(const char* name) const
    {
        for (const auto& [key, value] : m_items) {
            if (key == QLatin1String(name))
                return value;
        }
        return std::nullopt;
    }
    // Absent: `fallback`; present but not YYYY-MM-DD: invalid.
    QDate date(const char* name, QDate fallback) const
    {
        const auto text = value(name);
        if (!text)
            return fallback;
        // Any length other than 10 gives an invalid QDate without parsing. Callers turn an invalid
        // QDate into a 400 for that parameter.
        return text->size() == 10 ? QDate::fromString(*text, QStringLiteral("yyyy-MM-dd")) : QDate();
    }
    // The query without its pagination_key, so that a key continues only its own query.
    QByteArray identity(const QString& path) const
    {
        QList<std::pair<QString, QString>> items;
        for (const auto& item : m_items) {
            if (item.first != QLatin1String("pagination_key"))
                items.append(item);
        }
        // Sorting makes parameter order irrelevant: code=A&from=B and from=B&code=A give the same
        // identity, so a key from one continues the other.
        std::sort(items.begin(), items.end());
        // The path leads the identity, so a key from the calendar cannot continue a bars query
        // with the same parameters.
        QByteArray out = path.toUtf8();
        for (const auto& [key, value] : items)
            out += '&' + key.toUtf8() + '=' + value.toUtf8();
        return out;
    }

private:
    QList<std::pair<QString, QString>> m_items;
};

QByteArray paginationKey(qsizetype offset, size_t identity)
{
    // Both parts are lowercase hex, and only the low 32 bits of the hash are kept: the next offset
    // 500 gives a key that begins "1f4.".
    return QByteArray::number(qulonglong(offset), 16) + '.' + QByteArray::number(qulonglong(identity & 0xFFFFFFFFu), 16);
}

std::optional<qsizetype> pageOffset(const QString& key, size_t identity)
{
    const QStringList parts = key.split(QLatin1Char('.'));
    bool ok = false;
    // A key without exactly one dot leaves ok false and is refused.
    const qsizetype offset = parts.size() == 2 ? qsizetype(parts[0].toULongLong(&ok, 16)) : 0;
    // The key is rebuilt from the parsed offset and compared byte for byte. Uppercase hex, leading
    // zeros, or a hash from another query all fail: "01f4.x" parses to 500 but rebuilds as
    // "1f4.x".
    if (!ok || paginationKey(offset, identity) != key.toLatin1())
        return std::nullopt;
    return offset;
}

ApiAnswer page(const Listing& listing, const Query& query, const QString& path, int pageRows)
{
    const size_t identity = qHash(query.identity(path));
    qsizetype offset = 0;
    if (const auto key = query.value("pagination_key")) {
        const auto at = pageOffset(*key, identity);
        // An offset at or past the row count is also refused, so every key is refused when the
        // listing is empty.
        if (!at || *at >= listing.count)
            return badParameter("pagination_key");
        offset = *at;
    }
    // With 1200 rows and pageRows 500, the pages cover 0–500 (key "1f4.…"), 500–1000 (key "3e8.…")
    // and 1000–1200, which carries no key.
    const qsizetype end = std::min(listing.count, offset + pageRows);
    ApiAnswer answer;
    // The reserve is only an estimate of about 240 bytes per row; the body grows past it if
    // needed.
    answer.body.reserve((end - offset) * 240 + 64);
    answer.body += "{\"data\":[";
    for (qsizetype i = offset; i < end; ++i) {
        if (i > offset)
            answer.body += ',';
        listing.row(answer.body, i);
    }
    answer.body += ']';
    if (end < listing.count)
        answer.body += ",\"pagination_key\":\"" + paginationKey(end, identity) + '"';
    answer.body += '}';
    return answer;
}

// Holds references to the market, its options and the query, and each Listing writer captures
// `this`. answerApiRequest therefore pages the listing while these objects are still in scope.
class Endpoints {
public:
    Endpoints(const FakeMarket& market, const Query& query, QDate lastPublished)
        : m_market(market), m_options(market.options()), m_query(query), m_lastPublished(lastPublished)
    {
    }

    // Each fills `listing` or returns the error to answer.
    std::optional<ApiAnswer> master(Listing& listing) const
    {
        // Without a date, the master is as of the last published day.
        const QDate date = m_query.date("date", m_lastPublished);
        if (!date.isValid())
            return badParameter("date");
        // The plan check runs only when the caller named a date. A plan that ends before the last
        // published day still answers the plain master request.
        if (auto refused = m_query.has("date") ? outsidePlan(date, date) : std::nullopt)
            return refused;
        // Every issue is one row, written as of `date`, which is captured by value.
        listing = {m_market.issueCount(), [this, date](QByteArray& out, qsizetype i) {
                       m_market.appendMasterRow(out, int(i), date);
                   }};
        return std::nullopt;
    }

    std::optional<ApiAnswer> dailyBars(Listing& listing) const
    {
        // A date without a code is the all-issues-for-one-day form. Neither parameter answers 400.
        if (!m_query.has("code")) {
            if (!m_query.has("date"))
                return error(400, QStringLiteral("Either 'code' or 'date' is required."));
            return barsOfDay(listing);
        }
        const QString code = *m_query.value("code");
        // Four or five characters, digits or uppercase ASCII letters only: "130A" passes, but
        // "130a" and "13010X" answer 400.
        const bool wellFormed = (code.size() == 4 || code.size() == 5)
                                && std::all_of(code.begin(), code.end(), [](QChar c) {
                                       return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                              || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
                                   });
        if (!wellFormed)
            return badParameter("code");
        // A well-formed code the market lacks is not an error: issue is -1, the row count below is
        // 0, and the answer is {"data":[]}.
        const int issue = m_market.issueIndex(code.toLatin1());

        QDate from, to;
        if (m_query.has("date")) {
            // When `date` is given, `from` and `to` are ignored.
            from = to = m_query.date("date", {});
            if (!from.isValid())
                return badParameter("date");
        } else {
            // The defaults are the overlap of the plan and the market span. With firstDay
            // 2020-01-01 and planFrom 2023-01-01, `from` defaults to 2023-01-01, so a request
            // without bounds never trips the plan check.
            from = m_query.date("from", m_options.planFrom.isValid() ? std::max(m_options.planFrom, m_options.firstDay)
                                                                     : m_options.firstDay);
            to = m_query.date("to", m_options.planTo.isValid() ? std::min(m_options.planTo, m_options.lastDay)
                                                                : m_options.lastDay);
            if (!from.isValid())
                return badParameter("from");
            // A span that runs backwards is reported against `to`.
            if (!to.isValid() || to < from)
                return badParameter("to");
        }
        if (auto refused = outsidePlan(from, to))
            return refused;
        // The range counts trading days only, up to lastPublished, as indices into tradingDays().
        const auto [begin, end] = m_market.barDayRange(from, to, m_lastPublished);
        // The copy is cheap because QList is implicitly shared. The writer keeps its own copy, so
        // it does not depend on this local.
        const QList<QDate> days = m_market.tradingDays();
        // A count of 0 for an unknown issue means the writer is never called with index -1.
        listing = {issue < 0 ? 0 : end - begin, [this, issue, days, begin = begin](QByteArray& out, qsizetype i) {
                       m_market.appendBarRow(out, issue, days[begin + i], m_lastPublished);
                   }};
        return std::nullopt;
    }

    std::optional<ApiAnswer> calendar(Listing& listing) const
    {
        const QDate from = m_query.date("from", m_options.firstDay);
        const QDate to = m_query.date("to", m_options.lastDay);
        if (!from.isValid())
            return badParameter("from");
        if (!to.isValid() || to < from)
            return badParameter("to");
        // The calendar is limited to the plan's window as the bars are.
        if (m_options.calendarInPlan || m_query.has("from") || m_query.has("to")) {
            if (auto refused = outsidePlan(from, to))
                return refused;
        }
        // Bounds become calendar-day indices clamped to [0, calendarDays()]. With firstDay Jan 1,
        // from Jan 5 and to Jan 10 give first 4 and last 10: six rows. A span entirely outside the
        // market clamps to zero rows.
        const qsizetype first = std::clamp<qint64>(m_options.firstDay.daysTo(from), 0, m_market.calendarDays());
        const qsizetype last = std::clamp<qint64>(m_options.firstDay.daysTo(to) + 1, 0, m_market.calendarDays());
        listing = {std::max<qsizetype>(0, last - first), [this, first](QByteArray& out, qsizetype i) {
                       m_market.appendCalendarRow(out, int(first + i));
                   }};
        return std::nullopt;
    }

private:
    std::optional<ApiAnswer> barsOfDay(Listing& listing) const
    {
        const QDate date = m_query.date("date", {});
        if (!date.isValid())
            return badParameter("date");
        if (auto refused = outsidePlan(date, date))
            return refused;
        // A weekend, a holiday, a day outside the span or a day after lastPublished gives zero
        // rows instead of an error.
        listing = {m_market.hasBars(date, m_lastPublished) ? m_market.issueCount() : 0,
                   [this, date](QByteArray& out, qsizetype i) {
                       m_market.appendBarRow(out, int(i), date, m_lastPublished);
                   }};
        return std::nullopt;
    }

    std::optional<ApiAnswer> outsidePlan(QDate from, QDate to) const
    {
        const QDate planFrom = m_options.planFrom, planTo = m_options.planTo;
        // An invalid plan bound leaves that side open. A span passes only if it lies wholly inside
        // the plan.
        if ((!planFrom.isValid() || from >= planFrom) && (!planTo.isValid() || to <= planTo))
            return std::nullopt;
        // An open bound is shown as "-" in the message.
        const auto day = [](QDate d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-"); };
        return error(400, QStringLiteral("Your subscription covers the following dates: %1 ~ %2. If you want more "
                                         "data, please check other plans: https://jpx-jquants.com/")
                              .arg(day(planFrom), day(planTo)));
    }

    const FakeMarket& m_market;
    const FakeMarketOptions& m_options;
    const Query& m_query;
    QDate m_lastPublished;
};

} // namespace

QByteArray jsonMessage(const QString& text)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("message"), text}}).toJson(QJsonDocument::Compact);
}

ApiAnswer answerApiRequest(const FakeMarket& market, const QByteArray& target, QDate lastPublished)
{
    // A target that fails Qt's strict parsing answers 400 before any path is matched.
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!url.isValid())
        return error(400, QStringLiteral("The request is malformed."));
    // Paths are compared exactly, so a trailing slash or a different prefix falls through to 403.
    const QString path = url.path();
    const Query query(url);
    const Endpoints endpoints(market, query, lastPublished);

    Listing listing;
    std::optional<ApiAnswer> refused;
    if (path == QLatin1String("/v2/equities/master"))
        refused = endpoints.master(listing);
    else if (path == QLatin1String("/v2/equities/bars/daily"))
        refused = endpoints.dailyBars(listing);
    else if (path == QLatin1String("/v2/markets/calendar"))
        refused = endpoints.calendar(listing);
    else
        return error(403, QStringLiteral("Forbidden")); // the service tells no wrong path from a refused key

    if (refused)
        return *refused;
    // Paging uses the same query and path that the endpoint checked, so a key it issues matches
    // the identity on the next request.
    return page(listing, query, path, market.options().pageRows);
}

} // namespace testsupport
