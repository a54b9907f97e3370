// The updater's client against a stand-in that answers as the data service
// documents it, and worse: requests paced under the plan's rate by every
// worker together, a refusal waited out, and every hostile answer ended
// within its bound with a message that names it and the folder unchanged.
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

#include "UpdateFixture.h"

using namespace updatetest;
using testsupport::FakeJQuants;
using testsupport::FakeMarketOptions;

namespace {

// Sets an environment variable for the scope of a test and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

FakeMarketOptions market()
{
    FakeMarketOptions o;
    o.issues = 30;
    o.firstDay = QDate(2025, 1, 6);
    o.lastDay = QDate(2025, 2, 28);
    o.pageRows = 7;
    return o;
}

update::ClientOptions clientFor(const FakeJQuants& server)
{
    update::ClientOptions options;
    options.baseUrl = server.baseUrl().toStdString();
    options.key = kKey;
    options.backoffMs = 10;
    options.attempts = 2;
    return options;
}

// `queries` calendar queries of one page each, spread over `workers` threads.
std::vector<update::QueryResult> askCalendars(update::ServiceClient& client, int queries, int workers)
{
    std::vector<update::QueryResult> results(size_t(queries), update::QueryResult{});
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            update::Session session;
            for (int i; (i = next++) < queries;) {
                results[size_t(i)] = client.fetchAll(session, "/markets/calendar?from=2025-01-06&to=2025-01-10",
                                                     [](std::string_view bytes, update::PageEnd& end, std::string& e) {
                                                         std::vector<update::CalendarDay> days;
                                                         return update::readCalendarPage(bytes, days, end, e);
                                                     });
            }
        });
    for (std::thread& t : threads)
        t.join();
    return results;
}

// Requests since the first `skip` whose target contains `match`.
int requestsMatching(const FakeJQuants& server, int skip, const QByteArray& match)
{
    const QList<QByteArray> log = server.requestLog().mid(skip);
    return int(std::count_if(log.begin(), log.end(), [&](const QByteArray& line) { return line.contains(match); }));
}

} // namespace

class TestUpdateClient : public QObject {
    Q_OBJECT
private slots:
    void pacedUnderThePlansRate_data();
    void pacedUnderThePlansRate();
    void refusalHoldsEveryWorkerThenGoesOnSlower();
    void refusalsGiveUpOnlyAfterTheBound();
    void waitingSecondsTellsTheHold();
    void hostileAnswers_data();
    void hostileAnswers();
    void baseUrls_data();
    void baseUrls();
    void plainHttpNeverGoesThroughAProxy();
};

void TestUpdateClient::pacedUnderThePlansRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QByteArray>("scale");
    QTest::addColumn<int>("workers");
    // Over two of the stand-in's minutes each, a minute of 6 s.
    QTest::newRow("Standard, 120 a minute, three workers") << 120 << QByteArray("0.1") << 3;
    QTest::newRow("Light, 60 a minute, three workers") << 60 << QByteArray("0.1") << 3;
}

// Every worker takes its turn from one schedule: the stand-in, counting the
// requests of each sliding minute, never has cause to refuse one.
void TestUpdateClient::pacedUnderThePlansRate()
{
    QFETCH(int, rate);
    QFETCH(QByteArray, scale);
    QFETCH(int, workers);
    const ScopedEnv knob("VELKORA_UPDATE_TIME_SCALE", scale);
    FakeMarketOptions o = market();
    o.requestsPerMinute = rate;
    o.minuteMs = int(60000 * scale.toDouble());
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    update::ClientOptions options = clientFor(server);
    options.requestsPerMinute = rate;
    update::ServiceClient client(options);
    const int queries = rate * 9 / 4;
    const auto results = askCalendars(client, queries, workers);
    for (const update::QueryResult& r : results)
        QCOMPARE(int(r.failure), int(update::Failure::None));
    QCOMPARE(server.refusedForRate(), 0);
    QCOMPARE(client.refusals(), int64_t(0));
    QCOMPARE(server.requests(), queries);
}

// A client that thinks its plan allows twice what the stand-in does: the
// first refusals hold every worker, then the halved pace fits and nothing
// more is refused; every query ends with its answer.
void TestUpdateClient::refusalHoldsEveryWorkerThenGoesOnSlower()
{
    const ScopedEnv knob("VELKORA_UPDATE_TIME_SCALE", "0.05"); // a minute of 3 s
    FakeMarketOptions o = market();
    o.requestsPerMinute = 10;
    o.minuteMs = 3000;
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    update::ClientOptions options = clientFor(server);
    options.requestsPerMinute = 20;
    update::ServiceClient client(options);
    const int workers = 3;
    const auto results = askCalendars(client, 24, workers);
    for (const update::QueryResult& r : results)
        QCOMPARE(int(r.failure), int(update::Failure::None));
    // Only requests already under way when the first refusal came are refused.
    QVERIFY2(server.refusedForRate() >= 1 && server.refusedForRate() <= workers,
             qPrintable(QString::number(server.refusedForRate())));
    QCOMPARE(client.refusals(), int64_t(server.refusedForRate()));
    QCOMPARE(server.requests(), 24 + server.refusedForRate());
    QCOMPARE(client.waitingSeconds(), 0);
}

// A service that refuses everything: the client waits a minute after each
// refusal and gives up once the refusals have gone on for the bound (15
// minutes, played at 1/200), not after a handful of tries.
void TestUpdateClient::refusalsGiveUpOnlyAfterTheBound()
{
    const ScopedEnv knob("VELKORA_UPDATE_TIME_SCALE", "0.005");
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    server.failNext("/markets/calendar", 429, 1000);
    update::ClientOptions options = clientFor(server);
    options.requestsPerMinute = 60;
    update::ServiceClient client(options);
    const auto results = askCalendars(client, 1, 1);
    QCOMPARE(int(results[0].failure), int(update::Failure::RateLimited));
    QVERIFY2(results[0].message.find("refused for more than 900 s") != std::string::npos, results[0].message.c_str());
    // A refusal at 0, 1, ... 14 minutes; the one at 15 would wait past the bound.
    QVERIFY2(client.refusals() >= 15 && client.refusals() <= 16, qPrintable(QString::number(client.refusals())));
    QCOMPARE(server.requests(), int(client.refusals()));
}

// The hold a Retry-After asks for is what waitingSeconds() tells, and stop()
// ends it.
void TestUpdateClient::waitingSecondsTellsTheHold()
{
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    server.failNext("/markets/calendar", 429, 1, 3600);
    update::ClientOptions options = clientFor(server);
    options.giveUpAfterS = 7200;
    update::ServiceClient client(options);
    QCOMPARE(client.waitingSeconds(), 0);
    std::vector<update::QueryResult> results;
    std::thread worker([&] { results = askCalendars(client, 1, 1); });
    QTRY_COMPARE_WITH_TIMEOUT(client.refusals(), int64_t(1), 20000);
    const int waiting = client.waitingSeconds();
    client.stop();
    worker.join();
    QVERIFY2(waiting > 3000 && waiting <= 3600, qPrintable(QString::number(waiting)));
    QCOMPARE(int(results.at(0).failure), int(update::Failure::Stopped));
    QCOMPARE(server.requests(), 1);
}

void TestUpdateClient::hostileAnswers_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("mostRequests"); // for the hostile query
    QTest::newRow("a new page key on every page") << QByteArray("endless") << "ran to more than 40 pages" << 40;
    QTest::newRow("page keys that go round in a circle")
        << QByteArray("circle") << "sent a page key it had sent before" << 3;
    QTest::newRow("one byte every 0.9 s") << QByteArray("trickle") << "was not whole within 2 s" << 1;
    QTest::newRow("padded to 64 MB") << QByteArray("padded") << "exceeded 1 MB" << 1;
    QTest::newRow("a gzip bomb of 512 MB") << QByteArray("bomb") << "exceeded 1 MB" << 1;
    QTest::newRow("200 with a message and no data") << QByteArray("message") << "(HTTP 200: Internal error)" << 3;
    QTest::newRow("a key the service refuses")
        << QByteArray("key") << "(HTTP 403: The incoming api key is invalid or expired.)" << 1;
    QTest::newRow("a base URL ending in /v1") << QByteArray("v1") << "/v1 is not the service's address (--base-url)" << 1;
}

// Each hostile answer on the second evening's run: it fails within its
// bound (counted in requests and in the bytes the stand-in sent), says what
// happened, and leaves the folder as the first evening left it.
void TestUpdateClient::hostileAnswers()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, message);
    QFETCH(int, mostRequests);
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    const QList<QDate> days = server.tradingDays();
    QTemporaryDir dir;
    server.setLastPublished(days[days.size() - 3]);
    update::UpdateSummary summary;
    std::string error;
    QCOMPARE(run(optionsFor(server, dir.path(), o.lastDay), summary, error), 0);
    const QByteArray before = folderBytes(dir.path());
    server.setLastPublished(days.last());
    const qint64 sentBefore = server.bytesSent();
    const int requestsBefore = server.requests();

    const QByteArray bars = "/equities/bars/daily?date=" + days.last().toString(Qt::ISODate).toLatin1();
    update::UpdateOptions options = optionsFor(server, dir.path(), o.lastDay);
    options.client.maxPages = 40;
    options.client.answerDeadlineS = 2;
    options.client.maxAnswerBytes = 1 << 20;
    QByteArray match = bars;
    if (kind == "endless") {
        server.endlessPagesNext(bars);
    } else if (kind == "circle") {
        server.answerNext("pagination_key=b", 200, R"({"data":[],"pagination_key":"a"})", 100);
        server.answerNext("pagination_key=a", 200, R"({"data":[],"pagination_key":"b"})", 100);
        server.answerNext(bars, 200, R"({"data":[],"pagination_key":"a"})", 100);
    } else if (kind == "trickle") {
        server.trickleNext(bars, 900, 100);
    } else if (kind == "padded") {
        server.padNext(bars, qint64(64) << 20, 100);
    } else if (kind == "bomb") {
        server.gzipBombNext(bars, qint64(512) << 20, 100);
    } else if (kind == "message") {
        server.answerNext(bars, 200, R"({"data":[],"message":"Internal error"})", 100);
    } else if (kind == "key") {
        options.client.key = "not-the-key";
        match = "/v2/";
    } else if (kind == "v1") {
        options.client.baseUrl = server.baseUrl().replace("/v2", "/v1").toStdString();
        match = "/v1/";
    }
    QCOMPARE(run(options, summary, error), 1);
    QVERIFY2(QString::fromStdString(error).contains(message), error.c_str());
    QVERIFY2(folderBytes(dir.path()) == before, "a failed run changed the folder");
    QVERIFY(!QString::fromStdString(error).contains(kKey));
    const int asked = requestsMatching(server, requestsBefore, match);
    QVERIFY2(asked >= 1 && asked <= mostRequests, qPrintable(QString::number(asked)));
    // Whatever came, the client stopped reading it long before its size:
    // never more than a few times the bound went over the wire.
    QVERIFY2(server.bytesSent() - sentBefore < qint64(8) << 20, qPrintable(QString::number(server.bytesSent() - sentBefore)));
}

void TestUpdateClient::baseUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("why"); // empty: usable
    QTest::newRow("https") << "https://api.jquants.com/v2" << "";
    QTest::newRow("https to a name on this machine") << "https://localhost:8443/v2" << "";
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/v2" << "";
    QTest::newRow("http to elsewhere in 127/8") << "http://127.3.2.1:8080/v2" << "";
    QTest::newRow("http to ::1") << "http://[::1]:8080/v2" << "";
    QTest::newRow("http to localhost, a name")
        << "http://localhost:8080/v2" << "plain http goes only to a loopback address written out; use http://127.0.0.1";
    QTest::newRow("http to a name that starts with 127.")
        << "http://127.attacker.invalid/v2" << "the key would travel unencrypted; use https";
    QTest::newRow("http to a name that starts with a loopback address")
        << "http://127.0.0.1.attacker.invalid/v2" << "the key would travel unencrypted; use https";
    QTest::newRow("http to a private address") << "http://10.0.0.1/v2" << "the key would travel unencrypted; use https";
    QTest::newRow("http to 128.0.0.1") << "http://128.0.0.1/v2" << "the key would travel unencrypted; use https";
}

// Plain http carries the key in clear: only to this machine by an address
// no resolver or hosts file can send elsewhere.
void TestUpdateClient::baseUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, why);
    std::string reason;
    const bool usable = update::usableBaseUrl(url.toStdString(), reason);
    QCOMPARE(usable, why.isEmpty());
    if (!usable)
        QVERIFY2(QString::fromStdString(reason).contains(why), reason.c_str());
}

// With a proxy in the environment, the key to a local stand-in over plain
// http goes straight there: the proxy, a listener of the test's own, sees
// no connection.
void TestUpdateClient::plainHttpNeverGoesThroughAProxy()
{
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.serverPort());
    const ScopedEnv http("http_proxy", proxyUrl);
    const ScopedEnv all("ALL_PROXY", proxyUrl);
    const ScopedEnv noProxy("no_proxy", "");
    const ScopedEnv noProxyUpper("NO_PROXY", "");
    FakeMarketOptions o = market();
    FakeJQuants server(o, kKey);
    QVERIFY(server.start());
    update::ClientOptions options = clientFor(server);
    options.attempts = 1;
    options.answerDeadlineS = 5;
    update::ServiceClient client(options);
    const auto results = askCalendars(client, 1, 1);
    QCOMPARE(int(results[0].failure), int(update::Failure::None));
    QCOMPARE(server.requests(), 1);
    QVERIFY(server.everyRequestHadKey());
    QVERIFY(!proxy.waitForNewConnection(200));
}

QTEST_GUILESS_MAIN(TestUpdateClient)
#include "tst_UpdateClient.moc"
