// A local stand-in for the exchange group's data service (J-Quants API v2),
// for tests and benchmarks of the updater: an HTTP/1.1 server on 127.0.0.1
// (port chosen by the system) serving a FakeMarket, on a thread and event loop
// of its own, so that a test may block (a client run in-process,
// QProcess::waitForFinished) while it serves.
//
// Configure the market and key before start(); faults, latency and the last
// published day may change while it runs. What the server saw is kept behind
// a mutex and may be read at any time. The destructor stops the thread and
// waits for it.
//
// HTTP: keep-alive connections (HTTP/1.1 unless "Connection: close"),
// answers framed by Content-Length, requests on one connection answered in
// order. GET only: any other method gets 405 and the connection closes.
// Every request needs the key in the header x-api-key, else 403
// {"message": "The incoming api key is invalid or expired."}. Requests are
// checked in this order: the plan's rate, injected fault, method, key, then
// the endpoint (see FakeJQuantsApi.h: unknown path 403, bad parameter 400,
// outside the plan 400 naming the window).
//
// The rate (options().requestsPerMinute, 0: none): a request that would be
// one more than the rate in the last minute (minuteMs long) answers 429 with
// no Retry-After, as the service does. When as many requests again are
// refused within a minute, the key is blocked for five minutes: every
// request answers 429 until then.
#pragma once

#include "tests/support/FakeMarket.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace testsupport {

class FakeJQuants {
public:
    using Bar = FakeBar;

    FakeJQuants(FakeMarketOptions options, QByteArray apiKey);
    ~FakeJQuants();
    FakeJQuants(const FakeJQuants&) = delete;
    FakeJQuants& operator=(const FakeJQuants&) = delete;

    // Listens on 127.0.0.1:0 on its own thread; false when it cannot listen.
    bool start();
    // "http://127.0.0.1:PORT/v2"; empty before start().
    QString baseUrl() const;

    // Faults, each for the next `times` requests whose target (path and query,
    // as sent) contains `match`; an empty match takes any request. The first
    // armed fault that matches fires, before any other check.
    // `status` with {"message": ...} (and Retry-After when retryAfterSeconds >= 0).
    void failNext(const QByteArray& match, int status, int times = 1, int retryAfterSeconds = -1);
    // 200 with the real answer's Content-Length but only half its body, then the connection closes.
    void cutNext(const QByteArray& match, int times = 1);
    // 200 with a body that is not JSON.
    void garbageNext(const QByteArray& match, int times = 1);
    // `status` with exactly `body` (any bytes, none at all, a message of the test's own).
    void answerNext(const QByteArray& match, int status, const QByteArray& body, int times = 1);
    // The real answer with `row` (a JSON object, as sent) first under "data":
    // a row the generated market never has. Only 200 answers change.
    void addRowNext(const QByteArray& match, const QByteArray& row, int times = 1);
    // Hostile answers, each for the next `times` matching requests:
    // a page with no rows and a new pagination_key every time;
    void endlessPagesNext(const QByteArray& match, int times = 1 << 30);
    // the real answer sent one byte every `intervalMs`;
    void trickleNext(const QByteArray& match, int intervalMs, int times = 1);
    // a page of JSON padded with blanks to `bytes`, made as it is sent;
    void padNext(const QByteArray& match, qint64 bytes, int times = 1);
    // Content-Encoding: gzip of a page padded to `bytes`, compressed as it is
    // sent (a gzip bomb: a few KB on the wire per MB inflated).
    void gzipBombNext(const QByteArray& match, qint64 bytes, int times = 1);
    // A wait before every answer from now on (latency); 0 for none.
    void delayEach(int milliseconds);
    // Publishes the bars of the trading days up to `day` (a "next evening" run in the same test).
    void setLastPublished(QDate day);

    // What the server saw.
    int requests() const;      // well-formed requests read, whatever their answer
    int connections() const;   // connections accepted (keep-alive: fewer than requests)
    // Most requests in flight at once, over all connections. The server answers
    // one request at a time, so requests overlap only while delayEach() holds
    // their answers: set a delay to see how many a client keeps open.
    int maxConcurrent() const;
    int refusedForRate() const; // 429s for the rate (injected ones not counted)
    qint64 bytesSent() const;   // every answer's bytes written to the sockets, heads included
    QList<QByteArray> requestLog() const; // "GET /v2/equities/master?date=2025-01-06"; the key never appears
    bool everyRequestHadKey() const;      // every request so far carried the right x-api-key
    bool keyEverInUrl() const;            // some request's target contained the key

    // The expected data, from the same generator as the answers.
    // Bars of a code (four or five characters, letters too) as traded, on the
    // trading days from firstDay to the last published day.
    QList<Bar> bars(const QByteArray& code) const;
    // Every trading day of the calendar's span (published or not).
    QList<QDate> tradingDays() const;
    // Every issue's five-character code in the master's order.
    QList<QByteArray> codes() const;
    // The options with defaults filled in (lastPublished: the one at construction).
    const FakeMarketOptions& options() const;

private:
    struct State;
    class Thread;
    std::unique_ptr<State> m_state;
    std::unique_ptr<Thread> m_thread;
};

} // namespace testsupport
