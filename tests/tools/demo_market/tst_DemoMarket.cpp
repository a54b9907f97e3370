// The demo market generator: a small folder read back through the store, its
// parts agreeing with one another, and the events the list must show present.
#include <QtTest>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "DemoMarket.h"
#include "DemoStore.h"
#include "PriceBands.h"
#include "quor/issuecode.h"
#include "quor/quorstd.h"

using namespace quor;

namespace {

// Every generated file and every later read go through this folder. XDG_DATA_HOME is read on each
// call, so it must not change between initTestCase and the later tests.
QString root()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velkora");
}

// Reads a membership file as four-byte records and stops at the first "9999" record. terminated is
// true only when that record fills the last four bytes. If the file does not open, size is -1 and
// the list is empty. A trailing piece shorter than four bytes is never read. For example, a
// 12-byte file of two codes followed by "9999" gives two entries, size 12 and terminated true. If
// "9999" came second, the list would hold one entry and terminated would be false.
std::vector<int> readMembership(const QString& name, bool* terminated, qint64* size)
{
    QFile f(root() + "/Data/" + name);
    std::vector<int> codes;
    *terminated = false;
    *size = -1;
    if (!f.open(QIODevice::ReadOnly))
        return codes;
    const QByteArray bytes = f.readAll();
    *size = bytes.size();
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        const QByteArray record = bytes.mid(i, 4);
        if (record == "9999") {
            *terminated = i + 4 == bytes.size();
            break;
        }
        const ParsedCode parsed = parseIssueCode(std::string_view(record.constData(), 4));
        // A record that does not parse as a code is kept as -1 rather than dropped, so counts and
        // order checks still see it.
        codes.push_back(parsed.form == CodeForm::Code ? parsed.code : -1);
    }
    return codes;
}

// A digest of everything a demo folder holds for its four-digit codes: the
// date and price-limit tables, each issue's index record, name, attribute and
// bars as the store gives them, the membership files' four-digit records and
// the sibling tools' lists. The store of the folder must be open.
QByteArray fourDigitDigest(const QString& folder)
{
    // The digest depends on the exact order of every addData call below. Reordering any step
    // changes the figure that fourDigitIssuesAsBefore expects.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&](const void* data, size_t size) {
        hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
    };
    DateTableRecord dates{};
    PriceLimitTable limits{};
    auto attributes = std::make_unique<WideAttributeRecord>();
    // A failed store read returns a text that can never equal the expected hex, so the comparison
    // fails instead of hashing partial data.
    if (GetKabuDateEx(&dates) != 0 || GetRegulateCodeEx(&limits) != 0 || GetZokuseiDataWide(attributes.get()) != 0)
        return "unreadable";
    add(&dates, sizeof dates);
    add(&limits, sizeof limits);
    // One buffer sized for kDayBars records is reused for the day, week and month reads of every
    // issue.
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    // Only codes below kFourDigitCodes are walked here, whereas initTestCase walks kCodeSpace.
    // This keeps issues above that range out of the digest.
    for (int code = 0; code < kFourDigitCodes; ++code) {
        IndexRecord index{};
        // A code without an index record adds nothing at all, not even its number.
        if (GetIndexData(uint16_t(code), &index) != 0)
            continue;
        char name[20] = {};
        GetMeigaraName(uint16_t(code), name);
        // The code is hashed ahead of its records, so identical records under another code give
        // another digest.
        add(&code, sizeof code);
        add(&index, sizeof index);
        add(name, sizeof name);
        add(&attributes->Attributes[code], 1);
        // Each series is hashed as its count followed by exactly that many bars. This keeps a
        // shorter series from matching a longer one by concatenation and leaves the unused tail of
        // the buffer out.
        for (const auto proc : {GetDayKabuDataEx, GetWeekKabuDataEx, GetMonthKabuDataEx}) {
            uint16_t count = 0;
            if (proc(index.DataNo, bars.get(), &count) != 0)
                return "unreadable";
            add(&count, sizeof count);
            add(bars.get(), count * sizeof(BarRecord));
        }
    }
    QStringList files;
    // Every file under the folder, in all subfolders, except names starting with market.db. The
    // store's content enters only through the reads above.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String("market.db")))
            files.append(relative);
    }
    // Sorting makes the digest independent of the order in which the directory iterator returns
    // files.
    files.sort();
    for (const QString& relative : files) {
        QFile f(folder + "/" + relative);
        if (!f.open(QIODevice::ReadOnly))
            return "unreadable";
        QByteArray bytes = f.readAll();
        // In membership files, records that parse as letter codes are dropped and all other
        // records, the terminator included, are kept. Letter codes added to these files therefore
        // leave the digest unchanged.
        if (relative.startsWith(QLatin1String("Data/"))) {
            QByteArray kept;
            for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
                const ParsedCode parsed = parseIssueCode(std::string_view(bytes.constData() + i, 4));
                if (!(parsed.form == CodeForm::Code && isLetterCode(parsed.code)))
                    kept += bytes.mid(i, 4);
            }
            bytes = kept;
        }
        // The relative path and a newline precede each file's bytes, so renaming a file or
        // shifting bytes between files changes the digest.
        hash.addData(relative.toUtf8() + '\n' + bytes);
    }
    return hash.result().toHex();
}

// One issue as loaded once by initTestCase. The tests treat index 0 of each series as the newest
// bar.
struct Issue {
    IndexRecord index{};
    int attribute = 0;
    std::vector<BarRecord> day, week, month;
};

} // namespace

class TestDemoMarket : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void membershipAgreesWithAttributes();
    void namesAreShortCp932();
    void unitsAndScales();
    void splitsCarryTheirRatio();
    void latestBarEvents();
    void weeksAndMonthsComeFromDays();
    void siblingLists();
    void letterIssues_data();
    void letterIssues();
    void fourDigitIssuesAsBefore();
    void sameSeedSameFolder();

private:
    // Only codes that have an index record in the store are present.
    std::map<int, Issue> issues_;
    // Dates[i] is the date of day bar i. Week end dates start at kWeekDatesStart and month end
    // dates at kMonthDatesStart.
    DateTableRecord dates_{};
    PriceLimitTable limits_{};
    // Codes read from TENTOU.DAT; latestBarEvents uses them to choose the second band table.
    std::set<int> tentou_;
};

// Generates the market, opens the store and caches everything the tests compare. The store must
// stay open until cleanupTestCase, because several tests still call the store functions directly.
// VELKORA_TEST_TMP is required up front because sameSeedSameFolder writes there.
void TestDemoMarket::initTestCase()
{
    QVERIFY(qEnvironmentVariableIsSet("VELKORA_TEST_TMP"));
    demo::DemoOptions options;
    options.seed = 11;
    options.issues = 300;
    options.days = 1500;
    options.letterCodes = true;
    std::string error;
    demo::DemoReport report;
    QVERIFY2(demo::generateDemoMarket(QFile::encodeName(root()).toStdString(), options, &report, &error),
             error.c_str());
    // These counts hold for seed 11, 300 issues and 1500 days. The digest in
    // fourDigitIssuesAsBefore assumes the same options.
    QCOMPARE(report.issues, 300);
    QCOMPARE(report.letterIssues, 6);
    QCOMPARE(report.series, 20);
    QCOMPARE(report.dayDates, 1000);
    QCOMPARE(report.weekDates, 300);

    QCOMPARE(demo::openStoreFiles(), 0);
    QCOMPARE(GetKabuDateEx(&dates_), 0);
    QCOMPARE(GetRegulateCodeEx(&limits_), 0);
    auto attributes = std::make_unique<WideAttributeRecord>();
    QCOMPARE(GetZokuseiDataWide(attributes.get()), 0);
    auto bars = std::make_unique<BarRecord[]>(kDayBars);
    // The full code space is walked so that issues with letter codes are loaded along with the
    // four-digit ones.
    for (int code = 0; code < kCodeSpace; ++code) {
        Issue issue;
        if (GetIndexData(uint16_t(code), &issue.index) != 0)
            continue;
        issue.attribute = attributes->Attributes[code];
        uint16_t count = 0;
        // A failed series read stops initTestCase, so no later test runs on a partial cache.
        QCOMPARE(GetDayKabuDataEx(issue.index.DataNo, bars.get(), &count), 0);
        issue.day.assign(bars.get(), bars.get() + count);
        QCOMPARE(GetWeekKabuDataEx(issue.index.DataNo, bars.get(), &count), 0);
        issue.week.assign(bars.get(), bars.get() + count);
        QCOMPARE(GetMonthKabuDataEx(issue.index.DataNo, bars.get(), &count), 0);
        issue.month.assign(bars.get(), bars.get() + count);
        issues_[code] = std::move(issue);
    }
    bool terminated = false;
    qint64 size = 0;
    // terminated and size are ignored here; membershipAgreesWithAttributes checks that TENTOU.DAT
    // ends properly.
    for (int code : readMembership("TENTOU.DAT", &terminated, &size))
        tentou_.insert(code);
}

void TestDemoMarket::cleanupTestCase()
{
    demo::closeStoreFiles();
}

void TestDemoMarket::membershipAgreesWithAttributes()
{
    // files[m] is the membership file of market number m, so index 0 is unused. The attribute
    // check below maps each attribute onto this index.
    const char* files[] = {nullptr, "TOSYO1A.DAT", "TOSYO1B.DAT", "TOSYO1C.DAT", "TOSYO2.DAT",
                           "MOTHERS.DAT", "DAISYO.DAT", "NASDAQJ.DAT", "MEISYO.DAT", "TENTOU.DAT",
                           "GAIKOK.DAT"};
    std::map<int, std::set<int>> members; // market -> codes
    for (int m = 1; m <= 10; ++m) {
        bool terminated = false;
        qint64 size = 0;
        const auto codes = readMembership(files[m], &terminated, &size);
        QVERIFY2(terminated, files[m]);
        // A whole number of four-byte records, at most 2000 including the terminator.
        QVERIFY(size % 4 == 0 && size <= 8000);
        QVERIFY2(!codes.empty(), files[m]);
        // In code order: a code with a letter stands among the four-digit ones.
        for (size_t i = 1; i < codes.size(); ++i)
            QVERIFY2(codeOrderKey(codes[i - 1]) < codeOrderKey(codes[i]), files[m]);
        members[m].insert(codes.begin(), codes.end());
    }
    bool terminated = false;
    qint64 size = 0;
    // TOSHIN.DAT must list exactly the issues whose attribute is negative, as checked below.
    const auto toshinCodes = readMembership("TOSHIN.DAT", &terminated, &size);
    QVERIFY(terminated);
    const std::set<int> toshin(toshinCodes.begin(), toshinCodes.end());

    for (const auto& [m, codes] : members)
        for (int code : codes) {
            QVERIFY2(issues_.count(code), qPrintable(QString("%1 in %2").arg(code).arg(files[m])));
            QVERIFY((code >= 1301 && code <= 9997) || isLetterCode(code));
        }
    std::set<int> marginOnly; // attributes of margin issues in no section file
    for (const auto& [code, issue] : issues_) {
        // Codes below 1301 are outside this attribute check.
        if (code < 1301)
            continue;
        const int a = issue.attribute;
        const int magnitude = std::abs(a);
        QCOMPARE(a < 0, toshin.count(code) == 1);
        bool inSection = false;
        for (int m = 1; m <= 4; ++m)
            inSection |= members[m].count(code) == 1;
        // Magnitudes 11 to 14 occur only on negative attributes and never in the first four
        // section files.
        if (magnitude >= 11 && magnitude <= 14) {
            QVERIFY(a < 0 && !inSection);
            marginOnly.insert(a);
            continue;
        }
        // Magnitudes above 20 fold onto markets 1 to 10. For example, 21 maps to market 1
        // (TOSYO1A.DAT) and -25 maps to market 5 (MOTHERS.DAT), which agrees with
        // letterIssues_data.
        const int market = magnitude > 20 ? magnitude - 20 : magnitude;
        QVERIFY2(market >= 1 && market <= 10, qPrintable(QString::number(code)));
        // A negative attribute must point at one of the first four files. If the issue is in none
        // of them, it is collected and skips the membership check.
        if (a < 0) {
            QVERIFY(market <= 4); // margin issues trade in Tokyo
            if (!inSection) {
                marginOnly.insert(a);
                continue;
            }
        }
        QVERIFY2(members[market].count(code), qPrintable(QString("%1 attribute %2").arg(code).arg(a)));
    }
    // Margin issues outside the section files, in the attribute forms the market check reads.
    QCOMPARE(marginOnly, (std::set<int>{-1, -4, -11, -14}));
    // Hercules issues are also in the Osaka file; some Mothers issues in the second section's.
    for (int code : members[7])
        QVERIFY(members[6].count(code));
    // Counts the codes of file 5 that also appear in file 4.
    int both = 0;
    for (int code : members[5])
        both += members[4].count(code);
    QVERIFY(both > 0);
}

void TestDemoMarket::namesAreShortCp932()
{
    // Encoded names must be distinct for codes of 1301 and above; lower codes may repeat a name.
    std::set<QByteArray> seen;
    for (const auto& [code, issue] : issues_) {
        char name[20];
        QCOMPARE(GetMeigaraName(uint16_t(code), name), 0);
        // The 20-byte field need not end in a NUL, so strnlen bounds the length.
        const QByteArray bytes(name, int(strnlen(name, 20)));
        QVERIFY(!bytes.isEmpty());
        // A new decoder for each name keeps an error from one name from carrying over to the next.
        QStringDecoder decoder("windows-31j");
        const QString text = decoder.decode(bytes);
        QVERIFY(!decoder.hasError());
        QVERIFY2(seen.insert(bytes).second || code < 1301, qPrintable(text));
    }
}

// UnitDigit is only collected for issues whose UnitExponent is 255, and each such digit must be
// the character '1' or '2'.
void TestDemoMarket::unitsAndScales()
{
    std::set<int> exponents, digits, scales;
    for (const auto& [code, issue] : issues_) {
        if (code < 1301)
            continue;
        exponents.insert(issue.index.UnitExponent);
        if (issue.index.UnitExponent == 255)
            digits.insert(issue.index.UnitDigit);
        scales.insert(issue.index.PriceScale);
        for (const BarRecord& b : issue.day)
            QVERIFY(b.High < 65535);
    }
    QVERIFY(exponents.count(255) && exponents.count(3) && exponents.count(0));
    QVERIFY(!digits.empty());
    for (int d : digits)
        QVERIFY(d == '1' || d == '2');
    // Exactly these three price scales, no more and no fewer.
    QCOMPARE(scales, (std::set<int>{0, 1, 255}));
}

void TestDemoMarket::splitsCarryTheirRatio()
{
    int splits = 0;
    for (const auto& [code, issue] : issues_) {
        // The last bar is skipped because each bar is compared with the older bar after it.
        for (size_t i = 0; i + 1 < issue.day.size(); ++i) {
            const BarRecord& bar = issue.day[i];
            if (!bar.AdjustRatio)
                continue;
            ++splits;
            QVERIFY(bar.AdjustRatio == 50000 || bar.AdjustRatio == 20000 || bar.AdjustRatio == 90909);
            // The comparable previous close is near this bar's prices, not the raw one.
            const double comparable = issue.day[i + 1].Close * bar.AdjustRatio / 100000.0;
            QVERIFY2(std::fabs(bar.Open - comparable) <= comparable * 0.35 + 2,
                     qPrintable(QString("%1 bar %2").arg(code).arg(i)));
            // The week holding that day carries the ratio too.
            const int32_t day = dates_.Dates[i];
            size_t w = 0;
            while (w + 1 < issue.week.size() && dates_.Dates[kWeekDatesStart + w + 1] >= day)
                ++w;
            // The guard covers an issue with fewer weeks than the walk reached.
            if (w < issue.week.size())
                QVERIFY(issue.week[w].AdjustRatio != 0);
        }
    }
    QVERIFY(splits > 0);
}

void TestDemoMarket::latestBarEvents()
{
    int limitUp = 0, limitDown = 0, noTrade = 0, newHigh = 0, newLow = 0, exRights = 0;
    for (const auto& [code, issue] : issues_) {
        // Issues with fewer than two bars have no previous close and are skipped.
        if (issue.day.size() < 2)
            continue;
        const BarRecord& b0 = issue.day[0];
        const BarRecord& b1 = issue.day[1];
        exRights += b0.AdjustRatio != 0;
        // A day without trading repeats the previous close in all four prices with zero volume.
        // Only issues with a nonzero attribute are counted.
        if (b0.Volume == 0 && b0.Open == b1.Close && b0.High == b1.Close && b0.Low == b1.Close
            && b0.Close == b1.Close && issue.attribute != 0)
            ++noTrade;
        // Limit moves are checked only on unadjusted latest bars of codes 1301 and above. Prices
        // under PriceScale 1 are compared after multiplying by ten.
        if (b0.AdjustRatio == 0 && code >= 1301) {
            const int scale = issue.index.PriceScale == 1 ? 10 : 1;
            int width = 0;
            for (int i = 0; i < limits_.SpecialCount; ++i)
                if (limits_.SpecialCode[i] == code)
                    width = limits_.SpecialWidth[i];
            if (!width) {
                // Members of TENTOU.DAT use the second band table, but only when that table has
                // any bands.
                const bool second = tentou_.count(code) && limits_.BandCount2 > 0;
                const int n = second ? limits_.BandCount2 : limits_.BandCount1;
                // Element by element: the table is packed.
                auto bound = [&](int i) { return second ? limits_.BandBound2[i] : limits_.BandBound1[i]; };
                auto widthAt = [&](int i) { return second ? limits_.BandWidth2[i] : limits_.BandWidth1[i]; };
                // If no band matches, the width of the last band is used. Otherwise the first band
                // whose bound exceeds the scaled previous close and whose width is nonzero wins.
                // For example, with bounds 100 and 200 and widths 30 and 50, a close of 150 gets
                // 50.
                width = widthAt(n - 1);
                for (int i = 0; i < n; ++i)
                    if (bound(i) > b1.Close * scale && widthAt(i) != 0) {
                        width = widthAt(i);
                        break;
                    }
            }
            // The move is scaled like the bounds. A rise of at least the width counts as a limit
            // up, and a fall of at least the width counts as a limit down.
            const int d = (int(b0.Close) - int(b1.Close)) * scale;
            limitUp += d >= width;
            limitDown += d <= -width;
        }
        // Finds the high and low of up to 249 older bars, stopping where the newer neighbour
        // carries a ratio, because prices across an adjustment are not comparable. If the latest
        // bar itself carries a ratio, nothing is scanned: high stays 0 and low 65535, so that bar
        // counts as both a new high and a new low.
        uint16_t high = 0, low = UINT16_MAX;
        for (size_t i = 1; i < issue.day.size() && i < 250; ++i) {
            if (issue.day[i - 1].AdjustRatio)
                break;
            high = std::max(high, issue.day[i].High);
            low = std::min(low, issue.day[i].Low);
        }
        newHigh += b0.High > high;
        newLow += b0.Low < low;
    }
    QVERIFY(limitUp > 0);
    QVERIFY(limitDown > 0);
    QVERIFY(noTrade > 0);
    QVERIFY(newHigh > 0);
    QVERIFY(newLow > 0);
    QVERIFY(exRights > 0);
}

void TestDemoMarket::weeksAndMonthsComeFromDays()
{
    int saturated = 0, groups = 0;
    for (const auto& [code, issue] : issues_) {
        // The newest week and month end on the newest day, so their closes must equal that day's
        // close.
        QCOMPARE(issue.week.front().Close, issue.day.front().Close);
        QCOMPARE(issue.month.front().Close, issue.day.front().Close);
        // The latest complete week and month: their days lie between two of their dates.
        const std::pair<const std::vector<BarRecord>*, int> periods[] = {
            {&issue.week, kWeekDatesStart}, {&issue.month, kMonthDatesStart}};
        for (const auto& [bars, start] : periods) {
            // Index 1 and the date that follows its own date are needed, so at least three bars
            // are required.
            if (bars->size() < 3)
                continue;
            // The period of bar 1 covers the days dated after before and on or before end.
            const int32_t end = dates_.Dates[start + 1];
            const int32_t before = dates_.Dates[start + 2];
            long volume = 0;
            uint16_t high = 0, low = UINT16_MAX;
            bool adjusted = false;
            size_t i = 0;
            // The walk must land exactly on the period's end date; any gap fails the QCOMPARE
            // below.
            while (i < issue.day.size() && dates_.Dates[i] > end)
                ++i;
            QCOMPARE(dates_.Dates[i], end);
            QCOMPARE((*bars)[1].Close, issue.day[i].Close);
            for (; i < issue.day.size() && dates_.Dates[i] > before; ++i) {
                volume += issue.day[i].Volume;
                high = std::max(high, issue.day[i].High);
                low = std::min(low, issue.day[i].Low);
                adjusted |= issue.day[i].AdjustRatio != 0;
            }
            // Ten day units: the sum rounded, a traded group at least 1, saturated at 16 bits.
            const long tens = volume > 0 ? std::max<long>((volume + 5) / 10, 1) : 0;
            QCOMPARE(long((*bars)[1].Volume), std::min<long>(tens, 65535));
            saturated += tens > 65535;
            ++groups;
            // High and low are compared only when no day in the period carries a ratio, since
            // older adjusted days are rescaled in the period bar.
            if (!adjusted) {
                QCOMPARE((*bars)[1].High, high);
                QCOMPARE((*bars)[1].Low, low);
            }
        }
    }
    // Saturation stays the exception, so week and month volumes read true.
    QVERIFY2(saturated * 50 < groups, qPrintable(QString("%1 of %2").arg(saturated).arg(groups)));
}

void TestDemoMarket::siblingLists()
{
    QDir k37(root() + "/RESULT/K37");
    // The 290 files are expected with these generator options.
    const QStringList recommended = k37.entryList({"K7*.COD"}, QDir::Files);
    QCOMPARE(recommended.size(), 290);
    int current = 0, stale = 0;
    for (const QString& name : recommended) {
        QFile f(k37.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A 32-byte header followed by four-byte records. 36 bytes is the smallest valid file, the
        // header plus the terminator.
        QVERIFY(bytes.size() >= 36 && (bytes.size() - 32) % 4 == 0);
        QVERIFY(bytes.endsWith("9999"));
        // The header holds the list's date as text, padded.
        const int date = bytes.left(32).trimmed().toInt();
        (date == dates_.Dates[0] ? current : stale) += 1;
        // Each list is dated either the newest day or the day before it.
        QVERIFY(date == dates_.Dates[0] || date == dates_.Dates[1]);
    }
    QVERIFY(current > 250);
    QVERIFY(stale > 0);

    // Each call refills the same structure, so the loop below checks only what the last call
    // returned.
    auto directory = std::make_unique<ListDirectory>();
    QCOMPARE(GetPcselFileInfo(directory.get()), 0);
    QVERIFY(directory->Total >= 3);
    QCOMPARE(GetMeikanFileInfo(directory.get()), 0);
    QVERIFY(directory->Total >= 2);
    QCOMPARE(GetCregistFileInfo(directory.get()), 0);
    QVERIFY(directory->Total >= 4);
    double newest = 0, oldest = 1e9;
    for (int i = 0; i < directory->Total; ++i) {
        QVERIFY(directory->Counts[i] > 0);
        QVERIFY(directory->Titles[i][0] != 0);
        // The dates are doubles; a spread of more than 30 between the newest and oldest is
        // required.
        newest = std::max(newest, directory->Dates[i]);
        oldest = std::min(oldest, directory->Dates[i]);
    }
    QVERIFY(newest - oldest > 30); // some lists are stale
}

void TestDemoMarket::letterIssues_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("attribute");
    QTest::addColumn<QString>("file");  // its market's membership file
    // Equal to the number of day bars the issue must have.
    QTest::addColumn<int>("days");      // listed that many trading days before the last
    QTest::newRow("130A") << QByteArray("130A") << "テクノバイオ" << 5 << "MOTHERS.DAT" << 85;
    QTest::newRow("135A") << QByteArray("135A") << "ブレインソフト" << 25 << "MOTHERS.DAT" << 70;
    QTest::newRow("141A, margin") << QByteArray("141A") << "スペースワークスＨＤ" << -4 << "TOSYO2.DAT" << 55;
    QTest::newRow("153A") << QByteArray("153A") << "メモリテックＨＤ" << 21 << "TOSYO1A.DAT" << 40;
    QTest::newRow("1A50, letter second") << QByteArray("1A50") << "東和リート投資法人" << 3 << "TOSYO1C.DAT" << 30;
    QTest::newRow("200A") << QByteArray("200A") << "半導体株指数ＥＴＦ" << 3 << "TOSYO1C.DAT" << 60;
}

// The issues with letter codes: in the store by their held codes, with their
// names, attributes and recent bars, and listed in their market's file.
void TestDemoMarket::letterIssues()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, name);
    QFETCH(int, attribute);
    QFETCH(QString, file);
    QFETCH(int, days);
    // The text code is parsed to the held integer code under which the store and issues_ keep the
    // issue.
    const ParsedCode parsed = parseIssueCode(std::string_view(code.constData(), size_t(code.size())));
    QCOMPARE(int(parsed.form), int(CodeForm::Code));
    QVERIFY(isLetterCode(parsed.code));
    QVERIFY(issues_.count(parsed.code));
    const Issue& issue = issues_[parsed.code];
    char stored[20] = {};
    QCOMPARE(GetMeigaraName(uint16_t(parsed.code), stored), 0);
    QStringDecoder decoder("windows-31j");
    QCOMPARE(decoder.decode(QByteArray(stored, int(strnlen(stored, 20)))), name);
    QCOMPARE(issue.attribute, attribute);
    // The issue has exactly as many day bars as the trading days it has been listed.
    QCOMPARE(int(issue.day.size()), days);
    QVERIFY(issue.day.front().Close > 0);
    bool terminated = false;
    qint64 size = 0;
    const std::vector<int> members = readMembership(file, &terminated, &size);
    QVERIFY(std::find(members.begin(), members.end(), parsed.code) != members.end());
    bool inToshin = false;
    // Listed in TOSHIN.DAT exactly when the attribute is negative.
    for (int c : readMembership("TOSHIN.DAT", &terminated, &size))
        inToshin |= c == parsed.code;
    QCOMPARE(inToshin, attribute < 0);
    // The sibling tools' lists were drawn before there were such codes.
    QDirIterator lists(root(), {"*.COD", "MEICODE.*", "CREGIST.*"}, QDir::Files, QDirIterator::Subdirectories);
    while (lists.hasNext()) {
        QFile f(lists.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The raw code text must not appear anywhere in any of these files.
        QVERIFY2(!f.readAll().contains(code), qPrintable(f.fileName()));
    }
}

// Adding the issues with letter codes changed nothing of the four-digit
// codes. The figure is fourDigitDigest() of this test's market (seed 11, 300
// issues, 1500 days) as the generator wrote it before it had any issue with a
// letter code.
void TestDemoMarket::fourDigitIssuesAsBefore()
{
    // Any change to the generator's output for four-digit codes, or to the digest's order of
    // steps, breaks this figure.
    QCOMPARE(fourDigitDigest(root()), QByteArray("067dd76e69df95da35cf6a5494fb10ca674876dcf17db9d296eb1f67ace76e79"));
}

void TestDemoMarket::sameSeedSameFolder()
{
    const QString tmp = QFile::decodeName(qgetenv("VELKORA_TEST_TMP"));
    demo::DemoOptions options;
    options.seed = 5;
    options.issues = 60;
    options.days = 200;
    options.letterCodes = true;
    // a and b use identical options, while c uses only another seed.
    QVERIFY(demo::generateDemoMarket(QFile::encodeName(tmp + "/a").toStdString(), options));
    QVERIFY(demo::generateDemoMarket(QFile::encodeName(tmp + "/b").toStdString(), options));
    options.seed = 6;
    QVERIFY(demo::generateDemoMarket(QFile::encodeName(tmp + "/c").toStdString(), options));
    auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    int files = 0;
    // Every file under a must exist under b with the same bytes. Files that exist only under b are
    // not looked at.
    QDirIterator it(tmp + "/a", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(tmp + "/a").relativeFilePath(path);
        QVERIFY2(contents(path) == contents(tmp + "/b/" + relative), qPrintable(relative));
        ++files;
    }
    // Guards against an empty or near-empty output making the comparison pass trivially.
    QVERIFY(files > 300);
    // Another seed must change the store file.
    QVERIFY(contents(tmp + "/a/market.db") != contents(tmp + "/c/market.db"));
}

QTEST_GUILESS_MAIN(TestDemoMarket)
#include "tst_DemoMarket.moc"
