// Nine workers read bars, index records, series and names at once while the
// main thread keeps calling other procedures; every result must equal the
// single-thread reading. Workers holding the store read it to the end while
// a new store is renamed over it and opened. Also run under ThreadSanitizer.
#include <QFile>
#include <QtTest>
#include <cstdio>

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
    void heldStoresAreReadToTheEndAcrossARenew();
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

void TestQuorStdThreads::heldStoresAreReadToTheEndAcrossARenew()
{
    const QString other = qEnvironmentVariable("VELKORA_TEST_TMP") + QStringLiteral("/other");
    QVERIFY(storefixture::generateSmallMarket(8, other));
    QCOMPARE(demo::openStoreFiles(), 0);
    Reading before;
    readAll(before, 0);
    QCOMPARE(before.failures, 0);

    // Each worker holds the store (as a list does from its start) and reads
    // everything twice; the new store comes after every first pass.
    std::vector<StoreHold*> holds(9, nullptr);
    for (StoreHold*& hold : holds)
        QCOMPARE(HoldMarketStore(nullptr, &hold), 0);
    std::vector<Reading> first(9), second(9);
    std::atomic<int> firstPasses{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 9; ++w)
        workers.emplace_back([&, w] {
            UseMarketStore(holds[size_t(w)]);
            readAll(first[size_t(w)], w * 1111);
            ++firstPasses;
            readAll(second[size_t(w)], w * 777);
            UseMarketStore(nullptr);
        });
    while (firstPasses < 9)
        std::this_thread::yield();
    const QByteArray store = QFile::encodeName(storefixture::databasePath());
    QCOMPARE(std::rename(QFile::encodeName(other + QStringLiteral("/market.db")).constData(), store.constData()), 0);
    uint8_t renewed = 0;
    QCOMPARE(RenewMarketStore(&renewed), 0);
    QCOMPARE(renewed, uint8_t(1));
    Reading after; // the main thread holds nothing: the new store
    readAll(after, 0);
    for (auto& t : workers)
        t.join();
    for (StoreHold* hold : holds)
        QCOMPARE(ReleaseMarketStore(hold), 0);

    for (int w = 0; w < 9; ++w) {
        QCOMPARE(first[size_t(w)].failures, 0);
        QCOMPARE(second[size_t(w)].failures, 0);
        QVERIFY2(first[size_t(w)].perCode == before.perCode, qPrintable(QString::number(w)));
        QVERIFY2(second[size_t(w)].perCode == before.perCode, qPrintable(QString::number(w)));
    }
    QCOMPARE(after.failures, 0);
    QVERIFY(after.perCode != before.perCode);
    // Nothing newer: the store stays.
    QCOMPARE(RenewMarketStore(&renewed), 0);
    QCOMPARE(renewed, uint8_t(0));
    demo::closeStoreFiles();
}

QTEST_GUILESS_MAIN(TestQuorStdThreads)
#include "tst_QuorStdThreads.moc"
