// Nine workers read bars, index records, series and names at once while the
// main thread keeps calling other procedures; every result must equal the
// single-thread reading. Also run under ThreadSanitizer.
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "DemoStore.h"
#include "StoreFixture.h"
#include "quor/quorerrors.h"
#include "quor/quorstd.h"

using namespace quor;

namespace {

// A digest of everything one pass over all codes reads.
struct Reading {
    std::vector<uint64_t> perCode = std::vector<uint64_t>(kCodeSpace, 0);
    int failures = 0;
};

uint64_t fold(uint64_t h, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void readAll(Reading& out, int firstCode)
{
    auto day = std::make_unique<BarRecord[]>(kDayBars);
    auto week = std::make_unique<BarRecord[]>(kWeekBars);
    auto month = std::make_unique<BarRecord[]>(kMonthBars);
    auto series = std::make_unique<UserSeriesRecord>();
    // Each worker starts elsewhere so that they meet on different issues.
    for (int k = 0; k < kCodeSpace; ++k) {
        const int code = (firstCode + k) % kCodeSpace;
        uint64_t h = 1469598103934665603ull;
        IndexRecord index{};
        const int rc = GetIndexData(uint16_t(code), &index);
        h = fold(h, &rc, sizeof rc);
        h = fold(h, &index, sizeof index);
        if (rc == 0) {
            uint16_t count = 0;
            if (GetDayKabuDataEx(index.DataNo, day.get(), &count) != 0)
                ++out.failures;
            h = fold(h, day.get(), sizeof(BarRecord) * count);
            if (GetWeekKabuDataEx(index.DataNo, week.get(), &count) != 0)
                ++out.failures;
            h = fold(h, week.get(), sizeof(BarRecord) * count);
            if (GetMonthKabuDataEx(index.DataNo, month.get(), &count) != 0)
                ++out.failures;
            h = fold(h, month.get(), sizeof(BarRecord) * count);
            char name[20];
            if (GetMeigaraName(uint16_t(code), name) != 0)
                ++out.failures;
            h = fold(h, name, sizeof name);
            if (code >= 1281 && code <= 1300) {
                if (GetUserInputDataEx(uint16_t(code), 1 + code % 3, series.get()) != 0)
                    ++out.failures;
                h = fold(h, series.get(), sizeof *series);
            }
        }
        out.perCode[size_t(code)] = h;
    }
}

} // namespace

class TestQuorStdThreads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nineWorkersAgreeWithOne();
    void closeWhileWorkersRead();
};

void TestQuorStdThreads::initTestCase()
{
    QVERIFY(qEnvironmentVariableIsSet("VELKORA_TEST_TMP"));
    QVERIFY(storefixture::generateSmallMarket());
}

void TestQuorStdThreads::nineWorkersAgreeWithOne()
{
    QCOMPARE(demo::openStoreFiles(), 0);
    Reading single;
    readAll(single, 0);
    QCOMPARE(single.failures, 0);

    std::vector<Reading> readings(9);
    std::vector<std::thread> workers;
    for (int w = 0; w < 9; ++w)
        workers.emplace_back([&, w] { readAll(readings[size_t(w)], w * 1111); });
    // Meanwhile the main thread asks for the tables, as the frame may.
    int mainFailures = 0;
    auto dates = std::make_unique<DateTableRecord>();
    auto attributes = std::make_unique<AttributeRecord>();
    auto directory = std::make_unique<ListDirectory>();
    for (int i = 0; i < 20; ++i) {
        PriceLimitTable limits{};
        mainFailures += GetKabuDateEx(dates.get()) != 0;
        mainFailures += GetZokuseiDataEx(attributes.get()) != 0;
        mainFailures += GetRegulateCodeEx(&limits) != 0;
        mainFailures += GetCregistFileInfo(directory.get()) != 0;
    }
    for (auto& t : workers)
        t.join();
    QCOMPARE(mainFailures, 0);
    for (int w = 0; w < 9; ++w) {
        QCOMPARE(readings[size_t(w)].failures, 0);
        QVERIFY2(readings[size_t(w)].perCode == single.perCode, qPrintable(QString::number(w)));
    }
    demo::closeStoreFiles();
}

void TestQuorStdThreads::closeWhileWorkersRead()
{
    // Workers that find the store closed get ErrNotOpen, never a crash or a
    // half-filled record; those that got in first finish their call.
    QCOMPARE(demo::openStoreFiles(), 0);
    std::atomic<int> started{0};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 9; ++w) {
        workers.emplace_back([&] {
            auto day = std::make_unique<BarRecord[]>(kDayBars);
            ++started;
            for (int round = 0; round < 200; ++round) {
                IndexRecord index{};
                const int rc = GetIndexData(uint16_t(1301 + round % 50), &index);
                if (rc != 0 && rc != ErrNotOpen && rc != ErrUnknownCode)
                    ++bad;
                uint16_t count = 0;
                const int brc = GetDayKabuDataEx(1 + round % 40, day.get(), &count);
                if (brc == 0 && count == 0)
                    ++bad;
                if (brc != 0 && (brc != ErrNotOpen || count != 0))
                    ++bad;
            }
        });
    }
    while (started < 9)
        std::this_thread::yield();
    demo::closeStoreFiles();
    for (auto& t : workers)
        t.join();
    QCOMPARE(bad.load(), 0);
}

QTEST_GUILESS_MAIN(TestQuorStdThreads)
#include "tst_QuorStdThreads.moc"
