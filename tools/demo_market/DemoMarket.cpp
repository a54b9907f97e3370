/*
 * Writes a complete demo market folder from one seed: a trading calendar; indexes, user series,
 * randomly drawn ordinary issues and optional letter-code issues; their simulated bars in the
 * store database; market membership files; selection and registry lists; and recommended lists.
 * Generator::run works in a fixed order. layOut builds the calendar and the code-sorted issue
 * table with DataNo values. writeDatabase simulates every issue and records its latest bars and
 * flags, and writeSiblingLists keeps the main holdings list; writeRecommendedLists reads both.
 * Several parts draw from their own stream, mixed from the seed with a fixed number or the issue's
 * code.
 */
#include "DemoMarket.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <vector>
#include <sys/stat.h>

#include "BarSimulator.h"
#include "DemoCalendar.h"
#include "DemoRandom.h"
#include "IssueNames.h"
#include "MembershipFiles.h"
#include "PriceBands.h"
#include "StoreSchema.h"
#include "StoreWriter.h"
#include "quor/issuecode.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// Market numbers as the attribute's magnitude gives them.
enum Market { Index = 0, Tosyo1A = 1, Tosyo1B, Tosyo1C, Tosyo2, Mothers, Daisyo, Nasdaqj, Meisyo,
              Tentou, Gaikok };

// Indexed by Market. Slot 0 has no file; indexes and series (market 0) are skipped before any
// lookup.
const char* const kMarketFiles[] = {
    nullptr, "TOSYO1A.DAT", "TOSYO1B.DAT", "TOSYO1C.DAT", "TOSYO2.DAT", "MOTHERS.DAT",
    "DAISYO.DAT", "NASDAQJ.DAT", "MEISYO.DAT", "TENTOU.DAT", "GAIKOK.DAT",
};
constexpr const char* kToshinFile = "TOSHIN.DAT";

// One row of the issue table plus what the later writers need. Margin goes with a negative
// attribute: ordinary margin issues get theirs negated, and a letter issue counts as margin when
// its attribute is negative.
struct DemoIssue {
    uint16_t code = 0;
    int16_t dataNo = 0;
    std::string name;   // CP932
    int8_t attribute = 0;
    int market = Index; // primary market, 0 for indexes and series
    bool margin = false; // listed in TOSHIN.DAT
    // Only in TOSHIN.DAT, in no section file, and left out of the section targets 1 and 2.
    bool marginOnly = false;
    std::vector<int> alsoListed; // further membership files
    // 255 means the unit is given by unitDigit instead.
    uint8_t unitExponent = 3;
    char unitDigit = '0';
    uint8_t priceScale = 255;
    IssueProfile profile;
    // What the recommended lists need, newest first.
    std::array<quor::BarRecord, 2> lastDays{}, lastWeeks{}, lastMonths{};
    // Bars stored per period, at most the store's capacity; the rankings need at least 2.
    int dayCount = 0, weekCount = 0, monthCount = 0;
    int newHighLow = 0; // 1 high, 2 low over the last 250 days
    int limit = 0;      // 1 up, 2 down on the last day
};

struct IndexSpec {
    uint16_t code;
    const char* name;
    int8_t attribute;
    double price;
    uint8_t unitExponent;
};

// Codes below 1281 count as indexes in the report. Their mean volume is 1500 when unitExponent is
// 5 or more, else 800.
const IndexSpec kIndexes[] = {
    {1, "日経平均", 0, 30000, 6},       {2, "ＴＯＰＩＸ", 0, 2400, 6},
    {3, "東証２部指数", 0, 7000, 5},    {4, "日経３００", 0, 450, 6},
    {5, "ＪＡＳＤＡＱ指数", 0, 3800, 5}, {6, "マザーズ指数", 0, 800, 5},
    {7, "大証修正平均", 11, 27000, 5},  {8, "名証指数", 12, 2100, 4},
    {9, "ヘラクレス指数", 13, 1100, 4}, {10, "日経５００", 0, 2600, 6},
    {11, "水産業種", 14, 520, 4},       {12, "建設業種", 15, 1400, 5},
    {13, "食品業種", 16, 2000, 5},      {14, "繊維業種", 17, 600, 5},
    {15, "化学業種", 18, 2300, 5},      {16, "医薬業種", 19, 3400, 5},
    {17, "鉄鋼業種", 20, 700, 5},       {18, "機械業種", 0, 2800, 5},
    {19, "電機業種", 0, 4000, 6},       {20, "銀行業種", 0, 250, 6},
    {110, "日経２２５先物", 0, 30000, 0}, {111, "ＴＯＰＩＸ先物", 0, 2400, 0},
    {120, "国債先物", 15, 14500, 0},    {300, "日経オプション", 0, 500, 0},
    {850, "ドル円", 0, 150, 0},
};

const char* const kSeriesDigits[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９", "１０",
                                     "１１", "１２", "１３", "１４", "１５", "１６", "１７", "１８",
                                     "１９", "２０"};

// New listings with a letter in their code, as the exchange numbers them since
// 2024: growth companies, a prime listing, an ETF and a REIT, one of them with
// its letter at the second place. Listed `days` trading days before the last.
struct LetterIssueSpec {
    const char* code;
    const char* name;
    int market;
    int8_t attribute;
    double price;      // stored units
    int priceScale;    // 255: yen; 1: tens of yen
    uint8_t unitExponent;
    double meanVolume; // in the unit
    int days;
};

const LetterIssueSpec kLetterIssues[] = {
    {"130A", "テクノバイオ", Mothers, 5, 900, 255, 2, 900, 85},
    {"135A", "ブレインソフト", Mothers, 25, 1500, 255, 2, 600, 70},
    {"141A", "スペースワークスＨＤ", Tosyo2, -4, 1800, 255, 2, 400, 55},
    {"153A", "メモリテックＨＤ", Tosyo1A, 21, 3200, 255, 3, 300, 40},
    {"1A50", "東和リート投資法人", Tosyo1C, 3, 9000, 1, 0, 200, 30},
    {"200A", "半導体株指数ＥＴＦ", Tosyo1C, 3, 2000, 255, 3, 150, 60},
};

// Market weights of the default ~3,800-issue market.
const int kMarketWeights[] = {0, 250, 450, 1000, 450, 200, 250, 150, 100, 650, 50};

std::string record4(uint16_t code)
{
    const quor::CodeText text = quor::codeChars(code);
    return std::string(text.data(), text.size());
}

// Plain concatenation with no end marker; callers append "9999" where a list needs one.
std::string codeRecords(const std::vector<uint16_t>& codes)
{
    std::string out;
    out.reserve(codes.size() * 4 + 4);
    for (uint16_t code : codes)
        out += record4(code);
    return out;
}

// Cuts or pads to exactly 32 bytes: a 10-byte title gains 22 pad bytes.
std::string header32(const std::string& text, char pad)
{
    std::string out = text.substr(0, 32);
    out.resize(32, pad);
    return out;
}

// A directory error is ignored here. A failure shows only in the stream's state after close, which
// catches open and write errors alike.
bool writeFile(const fs::path& path, const std::string& bytes, std::string* error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Local time of a date at hh:mm, for the lists' modification times.
std::time_t localTime(int32_t ymd, int hour, int minute)
{
    // tm_isdst -1 lets mktime decide daylight time itself.
    struct tm t {};
    t.tm_year = ymd / 10000 - 1900;
    t.tm_mon = ymd / 100 % 100 - 1;
    t.tm_mday = ymd % 100;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void setModified(const fs::path& path, std::time_t when)
{
    std::error_code ec;
    // file_time_type's clock has its own epoch, so the time is set as the same offset from now on
    // both clocks. Failures are ignored.
    fs::last_write_time(path,
                        fs::file_time_type::clock::now()
                            + std::chrono::seconds(when - std::time(nullptr)),
                        ec);
}

// Holds the issue table that all writers share. random_ (stream 0) first shuffles the ordinary
// codes and then assigns events, so the order of those two calls fixes which issues get what.
class Generator {
public:
    Generator(const std::string& folder, const DemoOptions& options)
        : folder_(folder), options_(options), random_(mixSeed(options.seed, 0))
    {
    }
    bool run(DemoReport* report, std::string* error);

private:
    void layOut();
    void addIndexesAndSeries();
    void addOrdinaryIssues();
    void addLetterIssues();
    void assignEvents(std::vector<DemoIssue*>& stocks);
    bool writeDatabase(std::string* error);
    bool writeMembershipFiles(std::string* error);
    bool writeSiblingLists(std::string* error);
    bool writeRecommendedLists(std::string* error);
    std::vector<uint16_t> pickCodes(DemoRandom& random, const std::vector<uint16_t>& from,
                                    int count) const;
    std::vector<uint16_t> targetMembers(int target) const;

    fs::path folder_;
    DemoOptions options_;
    DemoRandom random_;
    DemoCalendar calendar_;
    std::vector<DemoIssue> issues_; // ascending by code
    std::vector<uint16_t> specialCodes_, specialWidths_;
    std::vector<uint16_t> holdings_; // codes of MEICODE.001
};

void Generator::addIndexesAndSeries()
{
    for (const IndexSpec& spec : kIndexes) {
        DemoIssue issue;
        issue.code = spec.code;
        issue.name = toCp932(spec.name);
        issue.attribute = spec.attribute;
        issue.unitExponent = spec.unitExponent;
        issue.profile.basePrice = spec.price;
        issue.profile.volatility = 0.012;
        issue.profile.meanVolume = spec.unitExponent >= 5 ? 1500 : 800;
        issue.profile.limitMoves = false;
        if (spec.code == 120) // a bond future that did not trade on the latest day
            issue.profile.lastDay = LastDay::NoTrade;
        issues_.push_back(issue);
    }
    // Codes 1281 to 1300. The last three series start 40, 80 and 120 trading days before the end;
    // simulateBars clamps a negative start to day 0.
    for (int i = 0; i < 20; ++i) {
        DemoIssue issue;
        issue.code = uint16_t(1281 + i);
        issue.name = toCp932(std::string("ユーザー入力") + kSeriesDigits[i]);
        issue.unitExponent = 0;
        issue.profile.basePrice = 100 + 250 * i;
        issue.profile.volatility = 0.015;
        issue.profile.meanVolume = 500;
        issue.profile.limitMoves = false;
        if (i >= 17) // a few series started recently
            issue.profile.listedDay = int(calendar_.days.size()) - 40 * (i - 16);
        issues_.push_back(issue);
    }
}

void Generator::addOrdinaryIssues()
{
    const int count = std::clamp(options_.issues, 0, 5000);
    // 8,697 candidate codes. The shuffle does not depend on count and is random_'s first use, so a
    // smaller folder's codes are the first ones of a larger folder with the same seed.
    std::vector<uint16_t> codes(9997 - 1301 + 1);
    std::iota(codes.begin(), codes.end(), uint16_t(1301));
    for (size_t i = codes.size() - 1; i > 0; --i)
        std::swap(codes[i], codes[size_t(random_.bits() % (i + 1))]);
    codes.resize(size_t(count));

    const int weightSum = std::accumulate(std::begin(kMarketWeights), std::end(kMarketWeights), 0);
    IssueNames names;
    const int total = int(calendar_.days.size());
    std::vector<DemoIssue> stocks;
    for (int n = 0; n < count; ++n) {
        // Each issue draws from a stream of its own code, independent of how many issues come
        // before it.
        DemoRandom r(mixSeed(options_.seed, 1000 + codes[size_t(n)]));
        DemoIssue issue;
        issue.code = codes[size_t(n)];
        if (n < 10) {
            issue.market = n + 1; // every market has issues, also in a small folder
        } else {
            // Weighted pick over a weight sum of 3550. For example, 300 passes Tosyo1A (250) and,
            // with 50 left, lands in Tosyo1B (450).
            int pick = r.range(1, weightSum);
            issue.market = 1;
            while (pick > kMarketWeights[issue.market])
                pick -= kMarketWeights[issue.market++];
        }
        const int m = issue.market;
        issue.name = toCp932(names.next(r, m == Gaikok ? NameStyle::Foreign : NameStyle::Domestic));
        issue.attribute = int8_t(m);
        if (r.chance(m == Tentou ? 0.2 : 0.05))
            issue.attribute = int8_t(m + 20); // the first mark
        if (m <= Tosyo2 && r.chance(0.12)) {
            issue.margin = true;
            issue.attribute = int8_t(-issue.attribute);
        }
        if (m == Mothers && r.chance(0.3))
            issue.alsoListed.push_back(Tosyo2);
        if (m == Nasdaqj)
            issue.alsoListed.push_back(Daisyo);
        if (m <= Tosyo1C && r.chance(0.05))
            issue.alsoListed.push_back(Meisyo);

        // Volume unit: mostly thousands of shares, some by digit.
        if (r.chance(0.1)) {
            issue.unitExponent = 255;
            issue.unitDigit = r.chance(0.7) ? '1' : '2';
        } else {
            // Half of the 20 slots are 3, so 3 is the most common exponent.
            static const int exponents[] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 5, 6};
            issue.unitExponent = uint8_t(exponents[r.range(0, 19)]);
        }
        const double u = r.uniform();
        // 85% get 255, 8% get 0 and 7% get 1.
        issue.priceScale = u < 0.85 ? 255 : u < 0.93 ? 0 : 1;

        IssueProfile& p = issue.profile;
        // Issues priced in tens get 7000..40000 stored units; all others are log-uniform between
        // 80 and 9000.
        p.basePrice = issue.priceScale == 1 ? r.range(7000, 40000)
                                            : std::exp(std::log(80.0) + r.uniform() * std::log(9000.0 / 80));
        p.scalePower = issue.priceScale == 1 ? 1 : 0;
        p.volatility = 0.01 + 0.025 * r.uniform();
        // A month of days must still fit a 16-bit bar volume.
        p.meanVolume = std::exp(std::log(20.0) + r.uniform() * std::log(1500.0 / 20));
        p.bands = m == Tentou ? &jasdaqBands() : &tokyoBands();
        if (r.chance(0.06))
            p.noTradeChance = 0.05 + 0.25 * r.uniform();
        // 3% are listed 3 to 60 days before the end, 15% anywhere up to 61 days before it, and the
        // rest from day 0.
        const double listing = r.uniform();
        if (listing < 0.03)
            p.listedDay = total - r.range(3, 60);
        else if (listing < 0.18)
            p.listedDay = r.range(0, std::max(0, total - 61));
        // splitDay lands 20 to at most 900 days before the end. Ratios are 50000 (70%), 20000
        // (15%) or 90909 (15%).
        if (r.chance(0.04) && total > 100) {
            p.splitDay = total - r.range(20, std::min(900, total - 2));
            const double k = r.uniform();
            p.splitRatio = k < 0.7 ? 50000 : k < 0.85 ? 20000 : 90909;
        }
        stocks.push_back(issue);
    }

    // Pointers into stocks stay valid because stocks is not resized before the move below.
    std::vector<DemoIssue*> order;
    for (DemoIssue& s : stocks)
        order.push_back(&s);
    assignEvents(order);
    for (DemoIssue& s : stocks)
        issues_.push_back(std::move(s));
}

// Apart from everything else: they draw on no random stream of the four-digit
// issues (their bars come from streams of their own codes), so those stay as
// they were without them.
void Generator::addLetterIssues()
{
    const int total = int(calendar_.days.size());
    for (const LetterIssueSpec& spec : kLetterIssues) {
        DemoIssue issue;
        issue.code = uint16_t(quor::parseIssueCode(spec.code).code);
        issue.name = toCp932(spec.name);
        issue.market = spec.market;
        issue.attribute = spec.attribute;
        issue.margin = spec.attribute < 0;
        issue.unitExponent = spec.unitExponent;
        issue.priceScale = uint8_t(spec.priceScale);
        IssueProfile& p = issue.profile;
        p.basePrice = spec.price;
        p.scalePower = spec.priceScale == 1 ? 1 : 0;
        p.volatility = 0.025;
        p.meanVolume = spec.meanVolume;
        p.bands = &tokyoBands();
        p.listedDay = std::max(0, total - spec.days);
        issues_.push_back(issue);
    }
}

void Generator::assignEvents(std::vector<DemoIssue*>& stocks)
{
    // Margin-only issues: in TOSHIN.DAT but in no Tokyo section file.
    static const int8_t marginOnly[] = {-1, -11, -4, -14};
    // Up to max(4, count/100) section issues not already on margin become margin-only, taken in
    // shuffled-code order, with their attributes cycling through the four values.
    int placed = 0;
    for (DemoIssue* s : stocks) {
        if (placed >= std::max<int>(4, int(stocks.size()) / 100))
            break;
        if (s->market < Tosyo1A || s->market > Tosyo2 || s->margin)
            continue;
        s->attribute = marginOnly[placed % 4];
        s->margin = s->marginOnly = true;
        s->alsoListed.clear();
        ++placed;
    }

    // Latest-day events: the first few issues get one of each for sure.
    static const LastDay cycle[] = {LastDay::NewHigh, LastDay::NewLow, LastDay::LimitUp,
                                    LastDay::LimitDown, LastDay::NoTrade, LastDay::Split};
    std::vector<DemoIssue*> shuffled = stocks;
    for (size_t i = shuffled.size(); i > 1; --i)
        std::swap(shuffled[i - 1], shuffled[size_t(random_.bits() % i)]);
    for (size_t i = 0; i < shuffled.size(); ++i) {
        DemoIssue* s = shuffled[i];
        // Issues listed within the last five days get no event and draw nothing from random_.
        const bool young = s->profile.listedDay > int(calendar_.days.size()) - 5;
        if (young)
            continue;
        // The first twelve shuffled positions cycle twice through the six events, and a young
        // issue in them loses its slot. The rest draw: 2% new high, 2% new low, 1% each limit
        // direction, 2% no trade, 0.5% split.
        if (i < 12) {
            s->profile.lastDay = cycle[i % 6];
        } else {
            const double u = random_.uniform();
            s->profile.lastDay = u < 0.02 ? LastDay::NewHigh
                                 : u < 0.04 ? LastDay::NewLow
                                 : u < 0.05 ? LastDay::LimitUp
                                 : u < 0.06 ? LastDay::LimitDown
                                 : u < 0.08 ? LastDay::NoTrade
                                 : u < 0.085 ? LastDay::Split
                                             : LastDay::Normal;
        }
        // A last-day split always uses ratio 50000, replacing any drawn ratio.
        if (s->profile.lastDay == LastDay::Split)
            s->profile.splitRatio = 50000;
    }

    // A few issues with a limit width of their own (twice their band).
    for (DemoIssue* s : shuffled) {
        if (specialCodes_.size() >= 3)
            break;
        // Only yen-priced, non-Tentou issues listed from day 0 qualify. The width is twice the
        // Tokyo band at the base price and must fit 16 bits.
        if (s->priceScale != 255 || s->market == Tentou || s->profile.listedDay > 0)
            continue;
        const int32_t width = 2 * bandWidth(tokyoBands(), int32_t(s->profile.basePrice));
        if (width > 65535)
            continue;
        s->profile.specialWidth = width;
        specialCodes_.push_back(s->code);
    }
    // Widths are gathered after the sort, so specialWidths_[i] belongs to specialCodes_[i], the
    // pairing writeDatabase stores.
    std::sort(specialCodes_.begin(), specialCodes_.end());
    for (uint16_t code : specialCodes_)
        for (DemoIssue* s : stocks)
            if (s->code == code)
                specialWidths_.push_back(uint16_t(s->profile.specialWidth));
}

void Generator::layOut()
{
    // At least 30 trading days, whatever options_.days says.
    calendar_ = DemoCalendar::build(options_.lastDate, std::max(options_.days, 30));
    addIndexesAndSeries();
    addOrdinaryIssues();
    if (options_.letterCodes)
        addLetterIssues();
    // By held code: the letter codes come last, so every other issue keeps its DataNo.
    std::sort(issues_.begin(), issues_.end(),
              [](const DemoIssue& a, const DemoIssue& b) { return a.code < b.code; });
    // DataNo counts from 1 in code order.
    int16_t dataNo = 1;
    for (DemoIssue& issue : issues_)
        issue.dataNo = dataNo++;
}

// The newest bars first, at most capacity.
std::vector<quor::BarRecord> newestFirst(const std::vector<quor::BarRecord>& oldestFirst,
                                         size_t capacity)
{
    // Five oldest-first bars with capacity 3 give the bars at indexes 4, 3 and 2.
    std::vector<quor::BarRecord> out;
    for (size_t i = oldestFirst.size(); i-- > 0 && out.size() < capacity;)
        out.push_back(oldestFirst[i]);
    return out;
}

bool Generator::writeDatabase(std::string* error)
{
    const std::string finalPath = (folder_ / quorstd::kDatabaseFileName).string();
    // The database is built under a ".new" name. The inner block ends the writer's life before
    // replaceFile, and the final name is replaced only after a successful commit.
    const std::string temporary = finalPath + ".new";
    {
        marketfiles::StoreWriter store;
        auto fail = [&] {
            if (error)
                *error = store.error();
            return false;
        };
        if (!store.create(temporary))
            return fail();
        const std::vector<int32_t>* periods[] = {&calendar_.days, &calendar_.weeks, &calendar_.months};
        const size_t capacities[] = {size_t(quor::kDayBars), size_t(quor::kWeekBars),
                                     size_t(quor::kMonthBars)};
        // Periods 1, 2 and 3 are day, week and month. Dates go in newest first, capped per period
        // like the bars.
        for (int p = 0; p < 3; ++p) {
            const auto& dates = *periods[p];
            std::vector<int32_t> newest;
            for (size_t i = 0; i < capacities[p] && i < dates.size(); ++i)
                newest.push_back(dates[dates.size() - 1 - i]);
            if (!store.addDates(p + 1, newest))
                return fail();
        }
        // Band table 1 is the Tokyo table, table 2 the JASDAQ one.
        if (!store.addBands(1, tokyoBands()) || !store.addBands(2, jasdaqBands()))
            return fail();
        for (size_t i = 0; i < specialCodes_.size(); ++i)
            if (!store.addSpecialWidth(specialCodes_[i], specialWidths_[i]))
                return fail();

        for (DemoIssue& issue : issues_) {
            // Each issue's own stream; those of the letter codes (held from
            // 10001) lie beyond every four-digit one.
            DemoRandom r(mixSeed(options_.seed, 50000 + issue.code));
            const SimulatedBars bars = simulateBars(calendar_, issue.profile, r);
            const std::vector<quor::BarRecord>* all[] = {&bars.days, &bars.weeks, &bars.months};
            for (int p = 0; p < 3; ++p) {
                const std::vector<quor::BarRecord> stored = newestFirst(*all[p], capacities[p]);
                if (!store.addBars(issue.dataNo, p + 1, stored.data(), stored.size()))
                    return fail();
                std::array<quor::BarRecord, 2>& last =
                    p == 0 ? issue.lastDays : p == 1 ? issue.lastWeeks : issue.lastMonths;
                // The two newest bars and the count feed writeRecommendedLists' rankings.
                for (size_t k = 0; k < 2 && k < stored.size(); ++k)
                    last[k] = stored[k];
                (p == 0 ? issue.dayCount : p == 1 ? issue.weekCount : issue.monthCount) =
                    int(stored.size());
                if (p == 0 && stored.size() >= 2) {
                    uint16_t high = 0, low = UINT16_MAX;
                    // Takes the range of up to 249 older days, stopping where the newer neighbour
                    // carries an adjustment, since earlier bars are in other units. A new low also
                    // needs volume, so a flat no-trade day never counts.
                    for (size_t k = 1; k < stored.size() && k < 250; ++k) {
                        if (stored[k - 1].AdjustRatio)
                            break;
                        high = std::max(high, stored[k].High);
                        low = std::min(low, stored[k].Low);
                    }
                    if (stored[0].High > high && high > 0)
                        issue.newHighLow = 1;
                    else if (stored[0].Low < low && stored[0].Volume > 0)
                        issue.newHighLow = 2;
                    // Compares the change of the closes with the step for the previous close. With
                    // a previous close of 1000, a step of 100 and a close of 900, d = -100, so the
                    // flag is 2. Skipped on an adjusted day or a zero close.
                    if (stored[0].Close && stored[1].Close && !stored[0].AdjustRatio) {
                        const int32_t step = limitStep(issue.profile, stored[1].Close);
                        const int32_t d = int32_t(stored[0].Close) - stored[1].Close;
                        issue.limit = d <= -step ? 2 : d >= step ? 1 : 0;
                    }
                }
            }
            marketfiles::StoreIssue row;
            row.code = issue.code;
            row.dataNo = issue.dataNo;
            row.name = issue.name;
            row.attribute = issue.attribute;
            row.unitExponent = issue.unitExponent;
            row.unitDigit = issue.unitDigit;
            row.priceScale = issue.priceScale;
            if (!store.addIssue(row))
                return fail();
        }
        if (!store.commit())
            return fail();
    }
    return marketfiles::replaceFile(temporary, finalPath, error);
}

bool Generator::writeMembershipFiles(std::string* error)
{
    // Creating every key first means each market file and TOSHIN.DAT is written even when empty.
    std::map<std::string, std::vector<uint16_t>> files;
    for (int m = Tosyo1A; m <= Gaikok; ++m)
        files[kMarketFiles[m]];
    files[kToshinFile];
    for (const DemoIssue& issue : issues_) {
        // Indexes and series keep market 0 and belong in no file.
        if (issue.market == Index)
            continue;
        if (!issue.marginOnly)
            files[kMarketFiles[issue.market]].push_back(issue.code);
        for (int m : issue.alsoListed)
            files[kMarketFiles[m]].push_back(issue.code);
        if (issue.margin)
            files[kToshinFile].push_back(issue.code);
    }
    std::map<std::string, std::string> bytes;
    for (auto& [name, codes] : files) {
        // A full file leaves out the letter codes first (they are held last),
        // then lists its codes in code order: 130A between 1309 and 1310.
        std::sort(codes.begin(), codes.end());
        if (codes.size() > marketfiles::kMembershipLimit)
            codes.resize(marketfiles::kMembershipLimit);
        std::sort(codes.begin(), codes.end(),
                  [](uint16_t a, uint16_t b) { return quor::codeOrderKey(a) < quor::codeOrderKey(b); });
        bytes[name] = marketfiles::membershipBytes(codes);
    }
    return marketfiles::writeMembershipFiles((folder_ / "Data").string(), bytes, error);
}

std::vector<uint16_t> Generator::pickCodes(DemoRandom& random, const std::vector<uint16_t>& from,
                                           int count) const
{
    // Fisher-Yates on a copy. A negative count gives none, and a count above the pool size gives
    // the whole pool.
    std::vector<uint16_t> pool = from;
    for (size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[size_t(random.bits() % i)]);
    pool.resize(std::min(pool.size(), size_t(std::max(0, count))));
    return pool;
}

bool Generator::writeSiblingLists(std::string* error)
{
    // The lists were drawn before there were codes with letters, and stay so.
    std::vector<uint16_t> stocks;
    // Ordinary four-digit stocks only: no indexes, no series, no letter codes.
    for (const DemoIssue& issue : issues_)
        if (issue.code >= 1301 && !quor::isLetterCode(issue.code))
            stocks.push_back(issue.code);
    // Draws from stream 7 in a fixed order, so inserting a list changes every later pick.
    DemoRandom r(mixSeed(options_.seed, 7));
    const int32_t today = calendar_.days.back();
    // The date 200 trading days back (or the first date), used for stale lists.
    const int32_t older = calendar_.days[calendar_.days.size() > 200 ? calendar_.days.size() - 200 : 0];

    struct Selection { int number; const char* title; int count; bool stale; };
    const Selection selections[] = {
        {1, "ゴールデンクロス銘柄", 40, false}, {2, "出来高急増", 25, false},
        {3, nullptr, 60, false},               {5, "２５日線上抜け", 12, false},
        {8, nullptr, 80, true},                {12, "低位株スクリーニング", 30, true},
    };
    for (const Selection& s : selections) {
        std::vector<uint16_t> codes = pickCodes(r, stocks, s.count);
        std::string bytes = codeRecords(codes);
        if (s.number == 2 && codes.size() > 6) // a selection that carries on past an end marker
            bytes = codeRecords({codes.begin(), codes.end() - 5}) + "9999"
                    + codeRecords({codes.end() - 5, codes.end()});
        char name[32];
        // For example PCSEL005.COD, with PCSEL005.TTL beside it when the selection has a title.
        std::snprintf(name, sizeof name, "PCSEL%03d", s.number);
        const fs::path path = folder_ / "RESULT" / "K31" / (std::string(name) + ".COD");
        if (!writeFile(path, bytes, error))
            return false;
        if (s.title && !writeFile(path.parent_path() / (std::string(name) + ".TTL"), toCp932(s.title), error))
            return false;
        // Modified at 17:05 plus the list number in minutes, on today's date or the older one.
        setModified(path, localTime(s.stale ? older : today, 17, 5 + s.number));
    }

    struct Titled { const char* folder; const char* prefix; int number; const char* title; int count; bool stale; };
    const Titled lists[] = {
        {"K38", "MEICODE.", 1, "持株 メイン口座", 15, false},
        {"K38", "MEICODE.", 2, "持株 ＮＩＳＡ", 8, false},
        {"K38", "MEICODE.", 3, "家族口座", 5, true},
        {"K39", "CREGIST.", 1, "注目銘柄", 30, false},
        {"K39", "CREGIST.", 2, "監視リスト", 50, false},
        {"K39", "CREGIST.", 3, "半導体関連", 20, false},
        {"K39", "CREGIST.", 4, "高配当", 35, true},
        {"K39", "CREGIST.", 6, "決算発表予定", 10, false},
        {"K39", "CREGIST.", 9, "古い登録", 25, true},
    };
    for (const Titled& l : lists) {
        std::vector<uint16_t> codes = pickCodes(r, stocks, l.count);
        // Compares text, since l.folder is a pointer. The first K38 list becomes holdings_, which
        // is target 5 below.
        if (l.folder == std::string("K38") && l.number == 1)
            holdings_ = codes;
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d", l.prefix, l.number);
        const fs::path path = folder_ / "REGISTRY" / l.folder / name;
        // A 32-byte title padded with NUL bytes, then the codes, then "9999".
        if (!writeFile(path, header32(toCp932(l.title), '\0') + codeRecords(codes) + "9999", error))
            return false;
        setModified(path, localTime(l.stale ? older : today, 18, 10 + l.number));
    }
    return true;
}

std::vector<uint16_t> Generator::targetMembers(int target) const
{
    std::vector<uint16_t> out;
    // The holdings already exclude letter codes, since they were drawn from the four-digit stocks.
    if (target == 5)
        return holdings_;
    for (const DemoIssue& issue : issues_) {
        if (quor::isLetterCode(issue.code)) // as the sibling lists
            continue;
        const int m = issue.market;
        bool in = false;
        switch (target) {
        case 1: in = m >= Tosyo1A && m <= Tosyo1C && !issue.marginOnly; break;
        case 2: in = m == Tosyo2 && !issue.marginOnly; break;
        case 3: in = m == Daisyo; break;
        case 4: in = issue.margin; break;
        case 6: in = m == Meisyo; break;
        case 7: in = m == Tentou; break;
        case 8: in = m == Gaikok; break;
        case 9: in = m == Mothers; break;
        // Any target outside 1..10 matches nothing.
        case 10: in = m == Nasdaqj; break;
        }
        if (in)
            out.push_back(issue.code);
    }
    return out;
}

bool Generator::writeRecommendedLists(std::string* error)
{
    static const char* const kinds[] = {"SUID", "SUIW", "SHIN", "STOP", "B30D", "B30W", "B30M"};
    std::map<uint16_t, const DemoIssue*> byCode;
    for (const DemoIssue& issue : issues_)
        byCode[issue.code] = &issue;
    DemoRandom r(mixSeed(options_.seed, 8));
    const int32_t today = calendar_.days.back();
    const int32_t yesterday = calendar_.days.size() > 1 ? calendar_.days[calendar_.days.size() - 2] : today;

    for (int t = 1; t <= 10; ++t) {
        const std::vector<uint16_t> members = targetMembers(t);
        for (int k = 1; k <= 7; ++k) {
            // Kinds 1 to 4 carry 2 conditions each, kinds 5 to 7 carry seven.
            const int conditions = k <= 4 ? 2 : 7;
            for (int n = 1; n <= conditions; ++n) {
                std::vector<uint16_t> codes;
                if (k <= 2) {
                    // Kinds SUID and SUIW get 0 to 25 random members, sorted by code.
                    codes = pickCodes(r, members, r.range(0, 25));
                    std::sort(codes.begin(), codes.end());
                } else if (k == 3 || k == 4) {
                    for (uint16_t c : members) {
                        const DemoIssue& i = *byCode[c];
                        // Condition n picks flag value n: 1 for high or limit up, 2 for low or
                        // limit down.
                        if ((k == 3 ? i.newHighLow : i.limit) == n)
                            codes.push_back(c);
                    }
                } else {
                    // Top 50 by change, change rate, fall, fall rate, volume,
                    // volume change, volume change rate of the latest bar.
                    std::vector<std::pair<double, uint16_t>> ranked;
                    for (uint16_t c : members) {
                        const DemoIssue& i = *byCode[c];
                        const auto& bars = k == 5 ? i.lastDays : k == 6 ? i.lastWeeks : i.lastMonths;
                        const int count = k == 5 ? i.dayCount : k == 6 ? i.weekCount : i.monthCount;
                        // Skips issues with fewer than two bars, an adjusted latest bar or no
                        // previous close.
                        if (count < 2 || bars[0].AdjustRatio || bars[1].Close == 0)
                            continue;
                        const double change = double(bars[0].Close) - bars[1].Close;
                        const double rate = change / bars[1].Close;
                        const double volumeChange = double(bars[0].Volume) - bars[1].Volume;
                        const double volumeRate = bars[1].Volume ? volumeChange / bars[1].Volume : 0;
                        const double keys[] = {change, rate, -change, -rate, double(bars[0].Volume),
                                               volumeChange, volumeRate};
                        const double key = keys[n - 1];
                        // The four price keys need a positive value: a rise for conditions 1 and
                        // 2, a fall for 3 and 4.
                        if (n <= 4 && key <= 0)
                            continue;
                        ranked.emplace_back(-key, c);
                    }
                    // Sorting by -key puts the largest key first; ties go to the lower code.
                    std::sort(ranked.begin(), ranked.end());
                    for (size_t j = 0; j < ranked.size() && j < 50; ++j)
                        codes.push_back(ranked[j].second);
                }
                // A few lists were left over from the day before.
                const bool stale = r.chance(0.05);
                // The date's digits padded with spaces to 32 bytes; 5% of lists carry the day
                // before.
                const std::string header = header32(std::to_string(stale ? yesterday : today), ' ');
                // Kind B30D, target 10 and condition 3 give K7B30D103.COD.
                const fs::path path = folder_ / "RESULT" / "K37"
                                      / ("K7" + std::string(kinds[k - 1]) + std::to_string(t)
                                         + std::to_string(n) + ".COD");
                if (!writeFile(path, header + codeRecords(codes) + "9999", error))
                    return false;
            }
        }
    }
    return true;
}

bool Generator::run(DemoReport* report, std::string* error)
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        if (error)
            *error = "cannot create " + folder_.string() + ": " + ec.message();
        return false;
    }
    layOut();
    // writeDatabase fills each issue's latest bars and flags, and writeSiblingLists sets
    // holdings_. writeRecommendedLists reads both, so this order must stay.
    if (!writeDatabase(error) || !writeMembershipFiles(error) || !writeSiblingLists(error)
        || !writeRecommendedLists(error))
        return false;
    if (report) {
        *report = {};
        for (const DemoIssue& issue : issues_) {
            // Letter codes are tested first. After them, codes from 1301 are stocks, 1281 to 1300
            // are series, and lower codes are indexes.
            if (quor::isLetterCode(issue.code))
                ++report->letterIssues;
            else if (issue.code >= 1301)
                ++report->issues;
            else if (issue.code >= 1281)
                ++report->series;
            else
                ++report->indexes;
        }
        // Date counts as stored, capped by the store's capacities.
        report->dayDates = int(std::min<size_t>(calendar_.days.size(), quor::kDayBars));
        report->weekDates = int(std::min<size_t>(calendar_.weeks.size(), quor::kWeekBars));
        report->monthDates = int(std::min<size_t>(calendar_.months.size(), quor::kMonthBars));
    }
    return true;
}

} // namespace

bool generateDemoMarket(const std::string& folder, const DemoOptions& options, DemoReport* report,
                        std::string* error)
{
    Generator generator(folder, options);
    return generator.run(report, error);
}

} // namespace demo
