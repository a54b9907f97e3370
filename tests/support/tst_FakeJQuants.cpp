// The fake data service itself, seen from outside: raw HTTP over a socket
// (and QNetworkAccessManager once), while the server runs on its own thread.
#include "tests/support/FakeJQuants.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <memory>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELKORA_TSAN
#endif
#endif

using testsupport::FakeJQuants;
using testsupport::FakeMarketOptions;

namespace {

// The only key the servers in this test accept; several tests check it never shows up in the
// server's request log.
const QByteArray key = "test-key-0123456789";
constexpr int waitMs = 10000; // bounds a hang only
// The exact text that comes with a 400 for dates outside planFrom..planTo; its dates are the plan
// window smallMarket sets, and rows with an expected message compare it word for word.
const QString planMessage = QStringLiteral("Your subscription covers the following dates: 2025-01-06 ~ 2025-12-31. "
                                           "If you want more data, please check other plans: https://jpx-jquants.com/");

// The market most tests use: trading days from 2025-01-06 to 2025-02-28 without weekends and the
// three holidays, with bars published only up to 2025-02-21.
FakeMarketOptions smallMarket()
{
    FakeMarketOptions o;
    o.issues = 25; // with the two letter codes, 27 rows: three pages of 10
    o.pageRows = 10;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 2, 28);
    // 2025-02-24 being a holiday makes 2025-02-25 the first trading day after lastPublished (a
    // Friday), the day nextEveningPublishesTheDay publishes.
    o.holidays = {QDate(2025, 1, 13), QDate(2025, 2, 11), QDate(2025, 2, 24)};
    o.halfDays = {QDate(2025, 1, 6)};
    o.lastPublished = QDate(2025, 2, 21);
    o.planFrom = QDate(2025, 1, 6);
    o.planTo = QDate(2025, 12, 31);
    // With calendarInPlan the calendar endpoint is checked against the plan window as well, which
    // the row "calendar before the plan" relies on.
    o.calendarInPlan = true;
    // barsAreTheGeneratorsBars expects the factor change only on splitDay and the untraded bar
    // only on idleDay.
    o.splitDay = QDate(2025, 1, 20);
    o.idleDay = QDate(2025, 1, 22);
    return o;
}

// Options are taken by value and moved into the server; a server that cannot start yields null,
// which callers check with QVERIFY.
std::unique_ptr<FakeJQuants> startedServer(FakeMarketOptions options = smallMarket())
{
    auto server = std::make_unique<FakeJQuants>(std::move(options), key);
    if (!server->start())
        return nullptr;
    return server;
}

// When no complete head arrives, status stays 0 and complete stays false.
struct Reply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool complete = false; // the whole Content-Length arrived
};

// One blocking HTTP/1.1 connection; blocking is fine as the server has its own thread.
class RawClient {
public:
    // Connects to the port in the server's base URL; a failed connection is not reported here,
    // only through connected().
    explicit RawClient(const FakeJQuants& server)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(server.baseUrl()).port()));
        m_socket.waitForConnected(waitMs);
    }

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // True at once if the peer has already closed, otherwise waits up to waitMs for the server to
    // close its end.
    bool waitForClose()
    {
        return m_socket.state() == QAbstractSocket::UnconnectedState || m_socket.waitForDisconnected(waitMs);
    }

    // The default headers carry the valid key; pass other headers to drop or spoil it. Host is
    // always added and a blank line ends the head; no body is ever sent.
    void send(const QByteArray& target, const QByteArray& headers = "x-api-key: " + key + "\r\n",
              const QByteArray& method = "GET", const QByteArray& version = "HTTP/1.1")
    {
        m_socket.write(method + ' ' + target + ' ' + version + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
        m_socket.flush();
    }

    // Takes exactly one response out of the buffer and leaves any bytes after it for the next
    // call, which is what lets pipelined answers be read one by one in order.
    Reply read()
    {
        Reply reply;
        qsizetype headEnd;
        while ((headEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!more())
                return reply;
        }
        // Lines are split on LF alone, so each keeps its CR until trimmed(); the status is the
        // second word, so "HTTP/1.1 429 Too Many Requests" gives 429.
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        reply.status = lines.front().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without a Content-Length header the length is 0, so the body is empty and the reply
        // counts as complete.
        const qsizetype length = reply.headers.value("content-length").toLongLong();
        m_buffer.remove(0, headEnd + 4);
        // Stops once the declared length has arrived or the socket stays silent or closes; an
        // answer cut short leaves fewer bytes, so complete is false.
        while (m_buffer.size() < length && more()) {
        }
        reply.complete = m_buffer.size() >= length;
        // The body may be shorter than the declared length when the answer was cut; only what
        // arrived is removed from the buffer.
        reply.body = m_buffer.left(length);
        m_buffer.remove(0, reply.body.size());
        return reply;
    }

    Reply get(const QByteArray& target)
    {
        send(target);
        return read();
    }

private:
    // False when nothing arrives within waitMs, including when the peer has closed the connection.
    bool more()
    {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(waitMs))
            return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// A body that is not a JSON object gives an empty object, so later value() lookups find nothing.
QJsonObject json(const Reply& reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}

// The server sends numbers either as JSON numbers or as strings depending on numbersAsText; a
// missing or wrongly typed field turns into NaN rather than 0.
double number(const QJsonValue& value, bool asText)
{
    return asText ? value.toString(QStringLiteral("NaN")).toDouble() : value.toDouble(qQNaN());
}

} // namespace

// The shared server started in initTestCase serves the tests that check no counters; tests that
// count requests, connections or log lines, or change what is published, start a server of their
// own.
class tst_FakeJQuants : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void paginationChainIsCompleteAndInOrder_data();
    void paginationChainIsCompleteAndInOrder();
    void barsAreTheGeneratorsBars_data();
    void barsAreTheGeneratorsBars();
    void nextEveningPublishesTheDay();
    void errorsAreStatusesWithAMessage_data();
    void errorsAreStatusesWithAMessage();
    void theKeyIsCheckedAndNeverLogged();
    void faultsFireExactlyTimes_data();
    void faultsFireExactlyTimes();
    void keepAliveReusesTheConnection();
    void qtClientReusesItsConnection();
    void maxConcurrentCountsRequestsInFlight();
    void beyondTheRateAnswers429WithoutRetryAfter();
    void heavyExcessBlocksTheKey_data();
    void heavyExcessBlocksTheKey();

private:
    std::unique_ptr<FakeJQuants> m_server;
};

void tst_FakeJQuants::initTestCase()
{
    m_server = startedServer();
    QVERIFY(m_server);
}

// Expected rows come from the server's own codes and trading days. Bars of a code stop at
// lastPublished; the calendar lists every day in the range, weekends and holidays included (54
// rows, six pages).
void tst_FakeJQuants::paginationChainIsCompleteAndInOrder_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    QStringList codes;
    for (const QByteArray& code : m_server->codes())
        codes.append(QString::fromLatin1(code));
    QCOMPARE(codes.size(), 27);
    QStringList published, calendar;
    for (const QDate& d : m_server->tradingDays()) {
        if (d <= QDate(2025, 2, 21))
            published.append(d.toString(Qt::ISODate));
    }
    for (QDate d(2025, 1, 6); d <= QDate(2025, 2, 28); d = d.addDays(1))
        calendar.append(d.toString(Qt::ISODate));

    // A weekend or an unpublished day has no rows, which must still come as exactly one page
    // without a key.
    QTest::newRow("master") << QByteArray("/v2/equities/master?date=2025-02-03") << "Code" << codes;
    QTest::newRow("bars of a day") << QByteArray("/v2/equities/bars/daily?date=2025-02-03") << "Code" << codes;
    QTest::newRow("bars of a code") << QByteArray("/v2/equities/bars/daily?code=13010&from=2025-01-06&to=2025-02-28")
                                    << "Date" << published;
    QTest::newRow("calendar") << QByteArray("/v2/markets/calendar?from=2025-01-06&to=2025-02-28") << "Date" << calendar;
    QTest::newRow("a weekend") << QByteArray("/v2/equities/bars/daily?date=2025-02-01") << "Code" << QStringList();
    QTest::newRow("not yet published") << QByteArray("/v2/equities/bars/daily?date=2025-02-25") << "Code"
                                       << QStringList();
}

// Follows pagination_key from page to page until a page lacks it, capped at 50 pages so a key that
// never ends fails instead of looping.
void tst_FakeJQuants::paginationChainIsCompleteAndInOrder()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);

    RawClient client(*m_server);
    QVERIFY(client.connected());
    QStringList seen;
    QByteArray next = target;
    int pages = 0;
    for (;;) {
        const Reply reply = client.get(next);
        QCOMPARE(reply.status, 200);
        const QJsonObject page = json(reply);
        const QJsonArray rows = page.value("data").toArray();
        QVERIFY(rows.size() <= 10);
        for (const QJsonValue& row : rows)
            seen.append(row.toObject().value(field).toString());
        ++pages;
        if (!page.contains("pagination_key"))
            break;
        QVERIFY2(pages < 50, "the chain does not end");
        // Each continuation repeats the original query with the key percent-encoded, since the key
        // is free text from the server.
        next = target + "&pagination_key=" + QUrl::toPercentEncoding(page.value("pagination_key").toString());
    }
    QCOMPARE(seen, expected);
    // Pages expected are ceil(rows / 10) with at least one: 27 codes give (27 + 9) / 10 = 3 pages,
    // an empty result gives max(1, 0) = 1.
    QCOMPARE(pages, std::max<int>(1, (int(expected.size()) + 9) / 10));

    // A key continues only its own query.
    if (pages > 1) {
        // Fetches a fresh first-page key for this query and sends it with a different date, which
        // the server must refuse with 400.
        const QString otherKey = json(client.get(target)).value("pagination_key").toString();
        QCOMPARE(client.get("/v2/equities/master?date=2025-02-04&pagination_key=" + QUrl::toPercentEncoding(otherKey))
                     .status,
                 400);
    }
}

void tst_FakeJQuants::barsAreTheGeneratorsBars_data()
{
    QTest::addColumn<bool>("numbersAsText");
    QTest::addColumn<int>("code");
    QTest::newRow("split, numbers") << false << 1301;
    QTest::newRow("idle day, numbers") << false << 1302;
    QTest::newRow("split, texts") << true << 1301;
    QTest::newRow("idle day, texts") << true << 1302;
}

// pageRows is raised to 1000 so one page holds every bar of the code, and rows can be matched to
// server->bars() index by index.
void tst_FakeJQuants::barsAreTheGeneratorsBars()
{
    QFETCH(bool, numbersAsText);
    QFETCH(int, code);
    FakeMarketOptions options = smallMarket();
    options.numbersAsText = numbersAsText;
    options.pageRows = 1000;
    const auto server = startedServer(options);
    QVERIFY(server);
    RawClient client(*server);
    const Reply reply = client.get("/v2/equities/bars/daily?code=" + QByteArray::number(code));
    QCOMPARE(reply.status, 200);
    const QJsonArray rows = json(reply).value("data").toArray();
    const QList<FakeJQuants::Bar> bars = server->bars(QByteArray::number(code));
    QCOMPARE(rows.size(), bars.size());
    QVERIFY(!bars.isEmpty());

    int untraded = 0, split = 0;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const FakeJQuants::Bar& bar = bars[i];
        const QJsonObject row = rows[i].toObject();
        QCOMPARE(row.value("Date").toString(), bar.date.toString(Qt::ISODate));
        // Codes go out with a trailing zero: 1301 is answered as "13010".
        QCOMPARE(row.value("Code").toString(), QString::number(code) + '0');
        QCOMPARE(number(row.value("AdjFactor"), numbersAsText), bar.factor);
        if (!bar.traded) {
            // A day without trade: every price and the volume and value are null.
            ++untraded;
            QCOMPARE(bar.date, options.idleDay);
            for (const char* name : {"O", "H", "L", "C", "Vo", "Va", "AdjC", "AdjVo"})
                QVERIFY2(row.value(name).isNull(), name);
            QCOMPARE(bar.vo, 0.0);
            continue;
        }
        QCOMPARE(row.value("Vo").isString(), numbersAsText);
        QCOMPARE(number(row.value("Vo"), numbersAsText), bar.vo);
        QCOMPARE(number(row.value("O"), numbersAsText), bar.o);
        QCOMPARE(number(row.value("H"), numbersAsText), bar.h);
        QCOMPARE(number(row.value("L"), numbersAsText), bar.l);
        QCOMPARE(number(row.value("C"), numbersAsText), bar.c);
        QVERIFY(bar.h >= std::max(bar.o, bar.c) && bar.l <= std::min(bar.o, bar.c) && bar.l > 0);
        // Bars before the split are adjusted to the halved prices; from its day on they are as traded.
        const double adj = code == options.splitIssue && bar.date < options.splitDay ? 0.5 : 1.0;
        QCOMPARE(number(row.value("AdjC"), numbersAsText), bar.c * adj);
        QCOMPARE(number(row.value("AdjVo"), numbersAsText), bar.vo / adj);
        // Only the bar on the split day itself carries a factor other than 1.
        if (bar.factor != 1.0) {
            ++split;
            QCOMPARE(bar.date, options.splitDay);
            QCOMPARE(bar.factor, 0.5);
        }
    }
    QCOMPARE(untraded, code == options.idleIssue ? 1 : 0);
    QCOMPARE(split, code == options.splitIssue ? 1 : 0);
}

// Uses its own server because it moves lastPublished. 2025-02-25 has no rows at first; once
// published, the first page holds 10 of the 27 codes and the generator's bars for 1303 grow by
// exactly that day.
void tst_FakeJQuants::nextEveningPublishesTheDay()
{
    const auto server = startedServer();
    QVERIFY(server);
    RawClient client(*server);
    const auto rowsOn = [&] { return json(client.get("/v2/equities/bars/daily?date=2025-02-25")).value("data").toArray(); };
    const qsizetype before = server->bars("1303").size();
    QCOMPARE(rowsOn().size(), 0);
    server->setLastPublished(QDate(2025, 2, 25));
    QCOMPARE(rowsOn().size(), 10);
    QCOMPARE(server->bars("1303").size(), before + 1);
    QCOMPARE(server->bars("1303").last().date, QDate(2025, 2, 25));
}

void tst_FakeJQuants::errorsAreStatusesWithAMessage_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    // An empty message accepts any non-empty text; a filled one must match exactly.
    QTest::addColumn<QString>("message"); // empty: any

    const QByteArray good = "x-api-key: " + key + "\r\n";
    const QByteArray get = "GET";
    const QString refusedKey = QStringLiteral("The incoming api key is invalid or expired.");
    QTest::newRow("key missing") << get << QByteArray("/v2/equities/master") << QByteArray() << 403 << refusedKey;
    QTest::newRow("key wrong") << get << QByteArray("/v2/equities/master") << QByteArray("X-Api-Key: wrong\r\n") << 403
                               << refusedKey;
    QTest::newRow("master before the plan") << get << QByteArray("/v2/equities/master?date=2024-12-30") << good << 400
                                            << planMessage;
    QTest::newRow("bars after the plan") << get << QByteArray("/v2/equities/bars/daily?date=2026-01-05") << good << 400
                                         << planMessage;
    // The end of the range lies inside the plan but its start does not, and the whole request is
    // refused.
    QTest::newRow("range reaching before the plan")
        << get << QByteArray("/v2/equities/bars/daily?code=1301&from=2024-12-01&to=2025-01-10") << good << 400
        << planMessage;
    QTest::newRow("calendar before the plan (the Free plan)")
        << get << QByteArray("/v2/markets/calendar?from=2024-12-02&to=2025-01-31") << good << 400 << planMessage;
    // Unknown paths and old v1 paths answer 403, not 404.
    QTest::newRow("unknown path") << get << QByteArray("/v2/equities/nothing") << good << 403 << QString();
    QTest::newRow("a v1 path") << get << QByteArray("/v1/prices/daily_quotes?date=2025-01-06") << good << 403
                               << QString();
    QTest::newRow("date missing") << get << QByteArray("/v2/equities/bars/daily") << good << 400 << QString();
    QTest::newRow("date invalid") << get << QByteArray("/v2/equities/bars/daily?date=2025-13-01") << good << 400
                                  << QString();
    QTest::newRow("date without dashes") << get << QByteArray("/v2/equities/master?date=20250106") << good << 400
                                         << QString();
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("/v2/equities/master") << good << 405 << QString();
}

// Sends with the row's method and headers, so the missing-key and POST cases bypass the defaults
// of send().
void tst_FakeJQuants::errorsAreStatusesWithAMessage()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    QFETCH(QString, message);

    RawClient client(*m_server);
    client.send(target, headers, method);
    const Reply reply = client.read();
    QCOMPARE(reply.status, status);
    // Even an error must carry its full declared body, holding a non-empty message.
    QVERIFY(reply.complete);
    const QJsonValue text = json(reply).value("message");
    QVERIFY(text.isString() && !text.toString().isEmpty());
    if (!message.isEmpty())
        QCOMPARE(text.toString(), message);
}

// Own server, so the log holds exactly these three requests. A key in the URL still succeeds but
// sets keyEverInUrl; the spoiled key (the real one plus "x") gets 403 and clears
// everyRequestHadKey.
void tst_FakeJQuants::theKeyIsCheckedAndNeverLogged()
{
    const auto server = startedServer();
    QVERIFY(server);
    RawClient client(*server);
    QCOMPARE(client.get("/v2/markets/calendar").status, 200);
    QVERIFY(server->everyRequestHadKey());
    QVERIFY(!server->keyEverInUrl());

    QCOMPARE(client.get("/v2/markets/calendar?apikey=" + key).status, 200);
    QVERIFY(server->keyEverInUrl());
    QVERIFY(server->everyRequestHadKey());

    client.send("/v2/markets/calendar", "x-api-key: " + key + "x\r\n");
    QCOMPARE(client.read().status, 403);
    QVERIFY(!server->everyRequestHadKey());

    // The first entry is only method and path, and since the spoiled key starts with the real one,
    // the loop also proves neither key nor URL key was logged.
    const QList<QByteArray> log = server->requestLog();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], QByteArray("GET /v2/markets/calendar"));
    for (const QByteArray& line : log)
        QVERIFY2(!line.contains(key), line.constData());
}

// retryAfter -1 means the header must be absent; "cut" and "garbage" answer 200 with a broken
// body.
void tst_FakeJQuants::faultsFireExactlyTimes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("retryAfter");
    QTest::newRow("429 with Retry-After") << "fail" << 429 << 2 << 7;
    QTest::newRow("503 three times") << "fail" << 503 << 3 << -1;
    QTest::newRow("cut") << "cut" << 200 << 2 << -1;
    QTest::newRow("garbage") << "garbage" << 200 << 1 << -1;
}

// A fresh server per row keeps the request count at zero at the start, and a new connection per
// request survives the cut ones, which close theirs.
void tst_FakeJQuants::faultsFireExactlyTimes()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, times);
    QFETCH(int, retryAfter);

    const auto server = startedServer();
    QVERIFY(server);
    const QByteArray match = "date=2025-02-03";
    if (kind == "fail")
        server->failNext(match, status, times, retryAfter);
    else if (kind == "cut")
        server->cutNext(match, times);
    else
        server->garbageNext(match, times);

    // A request that does not match first, then times + 2 that do.
    const QByteArray other = "/v2/equities/bars/daily?date=2025-02-04";
    const QByteArray matching = "/v2/equities/bars/daily?date=2025-02-03";
    // i = -1 is the request that does not match, i from 0 to times - 1 are faulted, and the last
    // two must be clean again; for "503 three times" that is 1 + 3 + 2 = 6 requests, times + 3.
    for (int i = -1; i < times + 2; ++i) {
        RawClient client(*server);
        const Reply reply = client.get(i < 0 ? other : matching);
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &parsed);
        QCOMPARE(reply.status, i >= 0 && i < times ? status : 200);
        if (i < 0 || i >= times) {
            QVERIFY(reply.complete);
            QCOMPARE(parsed.error, QJsonParseError::NoError);
            QVERIFY(doc.object().value("data").isArray());
        } else if (kind == "fail") {
            QVERIFY(doc.object().value("message").isString());
            QCOMPARE(reply.headers.value("retry-after"), retryAfter >= 0 ? QByteArray::number(retryAfter) : QByteArray());
        } else if (kind == "cut") {
            QVERIFY(!reply.complete);
            QVERIFY(!reply.body.isEmpty());
            // After sending part of the body the server closes the connection.
            QVERIFY(client.waitForClose());
        } else {
            QVERIFY(reply.complete);
            QVERIFY(parsed.error != QJsonParseError::NoError);
        }
    }
    QCOMPARE(server->requests(), times + 3);
}

// Counts add up as 3 plain requests, 2 pipelined and 1 with Connection: close on the first
// connection, then 1 HTTP/1.0 request on a second: 7 requests on 2 connections.
void tst_FakeJQuants::keepAliveReusesTheConnection()
{
    const auto server = startedServer();
    QVERIFY(server);
    {
        RawClient client(*server);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(client.get("/v2/markets/calendar").status, 200);
        // Pipelined requests are answered in order.
        client.send("/v2/equities/master?date=2025-02-03");
        client.send("/v2/markets/calendar?from=2025-02-03&to=2025-02-03");
        // CoName appears only in master rows and HolDiv only in calendar rows, so these two checks
        // prove the answers came back in the order sent.
        QVERIFY(json(client.read()).value("data").toArray().at(0).toObject().contains("CoName"));
        QVERIFY(json(client.read()).value("data").toArray().at(0).toObject().contains("HolDiv"));
        QCOMPARE(server->connections(), 1);

        client.send("/v2/markets/calendar", "x-api-key: " + key + "\r\nConnection: close\r\n");
        const Reply last = client.read();
        QCOMPARE(last.status, 200);
        QCOMPARE(last.headers.value("connection"), QByteArray("close"));
        QVERIFY(client.waitForClose());
    }
    {
        RawClient client(*server);
        // An HTTP/1.0 request without a keep-alive header must be answered and then closed by the
        // server.
        client.send("/v2/markets/calendar", "x-api-key: " + key + "\r\n", "GET", "HTTP/1.0");
        QCOMPARE(client.read().status, 200);
        QVERIFY(client.waitForClose());
    }
    QCOMPARE(server->connections(), 2);
    QCOMPARE(server->requests(), 7);
}

// The URL is the base URL followed by "/markets/calendar", unlike the raw client's full "/v2/..."
// targets. Three sequential requests through one manager must share one connection.
void tst_FakeJQuants::qtClientReusesItsConnection()
{
#if defined(__SANITIZE_THREAD__) || defined(VELKORA_TSAN)
    QSKIP("Qt's HTTP thread is not instrumented: ThreadSanitizer reports its hand-offs as races");
#endif
    const auto server = startedServer();
    QVERIFY(server);
    QNetworkAccessManager manager;
    for (int i = 0; i < 3; ++i) {
        QNetworkRequest request(QUrl(server->baseUrl() + "/markets/calendar"));
        request.setRawHeader("x-api-key", key);
        // The reply is owned here and deleted at the end of each pass; the loop runs only if the
        // reply has not finished yet, so an already emitted finished signal is not waited for.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // A calendar request without a range is answered with one full first page of 10 rows.
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray().size(), 10);
    }
    QCOMPARE(server->connections(), 1);
    QCOMPARE(server->requests(), 3);
}

// Sequential requests on one connection never overlap, so the peak stays 1; after delayEach(500)
// the three requests are all sent before any is read, so all three are held at once.
void tst_FakeJQuants::maxConcurrentCountsRequestsInFlight()
{
    const auto server = startedServer();
    QVERIFY(server);
    RawClient one(*server);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(one.get("/v2/markets/calendar").status, 200);
    QCOMPARE(server->maxConcurrent(), 1);

    // Held answers keep three requests on three connections in flight together.
    server->delayEach(500);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(*server));
        QVERIFY(clients.back()->connected());
    }
    for (const auto& client : clients)
        client->send("/v2/markets/calendar");
    for (const auto& client : clients)
        QCOMPARE(client->read().status, 200);
    QCOMPARE(server->maxConcurrent(), 3);
}

// Generates main() for this class with a QCoreApplication, enough here as the test needs no GUI.
QTEST_GUILESS_MAIN(tst_FakeJQuants)
void tst_FakeJQuants::beyondTheRateAnswers429WithoutRetryAfter()
{
    FakeMarketOptions options = smallMarket();
    options.requestsPerMinute = 3;
    // The minute lasts an hour, so the window never rolls over: three requests fit, the fourth is
    // the first refused.
    options.minuteMs = 3600 * 1000; // the whole test is one minute
    const auto server = startedServer(options);
    QVERIFY(server);
    RawClient client(*server);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client.get("/v2/markets/calendar").status, 200);
    const Reply refused = client.get("/v2/markets/calendar");
    QCOMPARE(refused.status, 429);
    QVERIFY(!refused.headers.contains("retry-after"));
    QVERIFY(json(refused).value("message").isString());
    QCOMPARE(server->refusedForRate(), 1);
    // The refused request still counts among requests(), giving 4.
    QCOMPARE(server->requests(), 4);
}

void tst_FakeJQuants::heavyExcessBlocksTheKey_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("statusAfterTheMinute");
    QTest::newRow("one refused: the next minute is served") << 1 << 200;
    // With a rate of 2, refusing 2 requests in one minute blocks the key, while 1 refusal does
    // not.
    QTest::newRow("as many refused as allowed: blocked for five minutes") << 2 << 429;
}

// The minute is short here; the block lasts five of them, far longer than
// the wait for the first to pass.
void tst_FakeJQuants::heavyExcessBlocksTheKey()
{
    QFETCH(int, refused);
    QFETCH(int, statusAfterTheMinute);
    FakeMarketOptions options = smallMarket();
    options.requestsPerMinute = 2;
    // Two requests per 400 ms minute; a block of five minutes lasts 2000 ms.
    options.minuteMs = 400;
    const auto server = startedServer(options);
    QVERIFY(server);
    RawClient client(*server);
    QCOMPARE(client.get("/v2/markets/calendar").status, 200);
    QCOMPARE(client.get("/v2/markets/calendar").status, 200);
    for (int i = 0; i < refused; ++i)
        QCOMPARE(client.get("/v2/markets/calendar").status, 429);
    // 500 ms is past the 400 ms minute but well inside a 2000 ms block, so only the blocked case
    // still answers 429.
    QTest::qWait(500);
    QCOMPARE(client.get("/v2/markets/calendar").status, statusAfterTheMinute);
}

#include "tst_FakeJQuants.moc"
