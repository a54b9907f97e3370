/*
 * Builds a deterministic synthetic market from FakeMarketOptions and writes its master, daily-bar
 * and calendar rows as JSON. The constructor records one holiday flag per calendar day, the list
 * of trading days, and the issues sorted by code. Each issue's key comes from the seed and its
 * code. Names, sectors and base prices are hashes of that key with a salt, and bars add the day,
 * so no bars are stored and the same options always give the same rows. dayBar derives each bar
 * from layered value noise, with options for one split issue and one idle day. JsonRow builds each
 * row in a fixed buffer before appending it to the output.
 */
#include "tests/support/FakeMarket.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace testsupport {

namespace {

// The day the Tokyo exchange's markets were reorganised: master rows before
// it name the old markets.
const QDate marketReform {2022, 4, 4};
// Added only with letterCodes, and made with number 0, which sends them to the growth market in
// makeIssue.
const QByteArray lettered[] = {"130A0", "285A0"};

// Spreads every input bit over the output, so neighbouring inputs such as consecutive days or
// salts give unrelated values. The random draws here pass through it.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double unit(quint64 h) // [0, 1)
{
    // The top 53 bits scaled by 2^-53 give a double that is exactly representable and strictly
    // below 1.
    return double(h >> 11) * 0x1.0p-53;
}

void writeDate(char* at, QDate d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Writes exactly ten bytes with no terminator: a four-digit year, then zero-padded month and
    // day. The caller supplies the room.
    const char text[10] = {char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                           char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                           char('0' + day / 10), char('0' + day % 10)};
    std::memcpy(at, text, sizeof text);
}

// One JSON object, its fields written in order. It is built in a buffer of
// its own and appended in large pieces: a benchmark asks for millions of rows.
class JsonRow {
public:
    // The row is finished and reaches `out` only when the destructor runs, or earlier in pieces
    // whenever the buffer fills.
    JsonRow(QByteArray& out, bool numbersAsText) : m_out(out), m_numbersAsText(numbersAsText) { put('{'); }
    ~JsonRow()
    {
        put('}');
        flush();
    }
    JsonRow(const JsonRow&) = delete;
    JsonRow& operator=(const JsonRow&) = delete;

    void text(const char* name, QByteArrayView value)
    {
        key(name);
        put('"');
        // The fast path copies the value in one piece when nothing needs escaping and it fits in
        // the buffer. Anything else is written one character at a time.
        const bool plain = std::none_of(value.begin(), value.end(), [](char ch) {
            return ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20;
        });
        if (plain && size_t(value.size()) < sizeof m_buf) {
            room(size_t(value.size()));
            m_at = std::copy_n(value.data(), value.size(), m_at);
            put('"');
            return;
        }
        for (const char ch : value) {
            room(6);
            if (ch == '"' || ch == '\\') {
                *m_at++ = '\\';
                *m_at++ = ch;
            } else if (static_cast<unsigned char>(ch) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                m_at = std::copy_n("\\u00", 4, m_at);
                *m_at++ = hex[(ch >> 4) & 0xF];
                *m_at++ = hex[ch & 0xF];
            } else {
                *m_at++ = ch;
            }
        }
        put('"');
    }
    void date(const char* name, QDate value)
    {
        key(name);
        // Two quotes plus the ten date bytes.
        room(12);
        *m_at++ = '"';
        writeDate(m_at, value);
        m_at += 10;
        *m_at++ = '"';
    }
    void null(const char* name)
    {
        key(name);
        room(4);
        m_at = std::copy_n("null", 4, m_at);
    }
    void tenths(const char* name, qint64 value) // a price in tenths of a yen: "123.5", "3050"
    {
        number(name, [&] {
            // 1235 tenths gives "123.5" and 30500 gives "3050". A whole yen gets no decimal point.
            m_at = std::to_chars(m_at, m_end, value / 10).ptr;
            if (value % 10 != 0) {
                *m_at++ = '.';
                *m_at++ = char('0' + value % 10);
            }
        });
    }
    void integer(const char* name, qint64 value)
    {
        number(name, [&] { m_at = std::to_chars(m_at, m_end, value).ptr; });
    }
    void real(const char* name, double value)
    {
        number(name, [&] { m_at = std::to_chars(m_at, m_end, value).ptr; });
    }

private:
    // Reserved before every number, so the digit writers can write without checking for space.
    static constexpr size_t numberRoom = 40; // the longest shortest form of a double, with quotes

    void room(size_t bytes)
    {
        // Flushing empties the whole buffer, so any request of up to 512 bytes then fits.
        if (size_t(m_end - m_at) < bytes)
            flush();
    }
    void flush()
    {
        m_out.append(m_buf, m_at - m_buf);
        m_at = m_buf;
    }
    void put(char ch)
    {
        room(1);
        *m_at++ = ch;
    }
    void key(const char* name)
    {
        const size_t length = std::strlen(name);
        // The four extra bytes are the comma, two quotes and the colon.
        room(length + 4);
        // A comma goes before every key except the first.
        if (!m_first)
            *m_at++ = ',';
        m_first = false;
        *m_at++ = '"';
        m_at = std::copy_n(name, length, m_at);
        *m_at++ = '"';
        *m_at++ = ':';
    }
    template<typename Digits>
    void number(const char* name, Digits digits)
    {
        key(name);
        room(numberRoom);
        if (m_numbersAsText)
            *m_at++ = '"';
        digits();
        if (m_numbersAsText)
            *m_at++ = '"';
    }

    QByteArray& m_out;
    bool m_numbersAsText;
    bool m_first = true;
    char m_buf[512];
    char* m_at = m_buf;
    char* const m_end = m_buf + sizeof m_buf;
};

struct NamePart {
    const char* ja;
    const char* en;
};
// Stems with characters that need CP932's extensions (髙, 﨑, 德) among them.
const NamePart stems[] = {{"東洋", "TOYO"},     {"日本", "NIPPON"}, {"大和", "DAIWA"},      {"髙島", "TAKASHIMA"},
                          {"三國", "MIKUNI"},   {"富士", "FUJI"},   {"北海", "HOKKAI"},     {"関西", "KANSAI"},
                          {"中央", "CHUO"},     {"昭和", "SHOWA"},  {"旭", "ASAHI"},        {"﨑山", "SAKIYAMA"},
                          {"德永", "TOKUNAGA"}, {"瀧川", "TAKIGAWA"}};
const NamePart suffixes[] = {{"製作所", "SEISAKUSHO CO.,LTD."},
                             {"食品", "FOODS CO.,LTD."},
                             {"電機", "ELECTRIC CO.,LTD."},
                             {"化学工業", "CHEMICAL INDUSTRY CO.,LTD."},
                             {"建設", "CONSTRUCTION CO.,LTD."},
                             {"商事", "SHOJI CO.,LTD."},
                             {"ホールディングス", "HOLDINGS,INC."},
                             {"銀行", "BANK,LTD."},
                             {"不動産", "REAL ESTATE CO.,LTD."},
                             {"システムズ", "SYSTEMS CORPORATION"},
                             {"海運", "KAIUN KAISHA,LTD."},
                             {"薬品", "PHARMACEUTICAL CO.,LTD."}};

// s17 is 1-based: masterTail reads its name at sector17Names[s17 - 1].
struct Sector {
    const char* s33;
    const char* s33Name;
    int s17;
};
const char* const sector17Names[] = {"食品",       "エネルギー資源", "建設・資材",     "素材・化学",
                                     "医薬品",     "自動車・輸送機", "鉄鋼・非鉄",     "機械",
                                     "電機・精密", "情報通信・サービスその他", "電気・ガス", "運輸・物流",
                                     "商社・卸売", "小売",           "銀行",           "金融（除く銀行）",
                                     "不動産"};
const Sector sectors[] = {
    {"0050", "水産・農林業", 1},   {"1050", "鉱業", 2},           {"2050", "建設業", 3},
    {"3050", "食料品", 1},         {"3100", "繊維製品", 4},       {"3150", "パルプ・紙", 4},
    {"3200", "化学", 4},           {"3250", "医薬品", 5},         {"3300", "石油・石炭製品", 2},
    {"3350", "ゴム製品", 6},       {"3400", "ガラス・土石製品", 3}, {"3450", "鉄鋼", 7},
    {"3500", "非鉄金属", 7},       {"3550", "金属製品", 3},       {"3600", "機械", 8},
    {"3650", "電気機器", 9},       {"3700", "輸送用機器", 6},     {"3750", "精密機器", 9},
    {"3800", "その他製品", 10},    {"4050", "電気・ガス業", 11},  {"5050", "陸運業", 12},
    {"5100", "海運業", 12},        {"5150", "空運業", 12},        {"5200", "倉庫・運輸関連業", 12},
    {"5250", "情報・通信業", 10},  {"6050", "卸売業", 13},        {"6100", "小売業", 14},
    {"7050", "銀行業", 15},        {"7100", "証券、商品先物取引業", 16}, {"7150", "保険業", 16},
    {"7200", "その他金融業", 16},  {"8050", "不動産業", 17},      {"9050", "サービス業", 10}};

struct Market {
    const char* code;
    const char* name;
};
// The first five are today's markets; the rest are their former names, used for master rows dated
// before marketReform.
const Market prime {"0111", "プライム"}, standard {"0112", "スタンダード"}, growth {"0113", "グロース"},
    proMarket {"0105", "TOKYO PRO MARKET"}, otherMarket {"0109", "その他"}, first {"0101", "東証一部"},
    second {"0102", "東証二部"}, mothers {"0104", "マザーズ"}, jasdaqStandard {"0106", "JASDAQ スタンダード"},
    jasdaqGrowth {"0107", "JASDAQ グロース"};

// Writes a complete object holding every master field except Date. appendMasterRow drops its '{'
// and puts the Date field in front of it.
QByteArray masterTail(const QByteArray& code, const NamePart& stem, const NamePart& suffix, bool company,
                      const Sector& sector, const char* scale, const Market& market, int margin)
{
    // margin runs from 1 to 3 and indexes these names minus one.
    static const char* const marginNames[] = {"信用", "貸借", "その他"};
    QByteArray out;
    JsonRow row(out, false);
    row.text("Code", code);
    row.text("CoName", QByteArray(company ? "㈱" : "") + stem.ja + suffix.ja);
    row.text("CoNameEn", QByteArray(stem.en) + ' ' + suffix.en);
    row.text("S17", QByteArray::number(sector.s17));
    row.text("S17Nm", sector17Names[sector.s17 - 1]);
    row.text("S33", sector.s33);
    row.text("S33Nm", sector.s33Name);
    row.text("ScaleCat", scale);
    row.text("Mkt", market.code);
    row.text("MktNm", market.name);
    row.text("Mrgn", QByteArray::number(margin));
    row.text("MrgnNm", marginNames[margin - 1]);
    return out;
}

// The exchange's tick for a price, in tenths of a yen.
qint64 tickOf(double yen, bool fine)
{
    // Ticks are in tenths of a yen. Fine-tick issues move by 0.1 yen; otherwise 2999 yen moves by
    // 1 yen and 3000 yen by 5.
    if (fine)
        return 1;
    if (yen < 3000)
        return 10;
    if (yen < 5000)
        return 50;
    if (yen < 30000)
        return 100;
    if (yen < 50000)
        return 500;
    return 1000;
}

qint64 roundToTick(double yen, bool fine)
{
    const qint64 tick = tickOf(yen, fine);
    // The result is in tenths, and never below one tick, so no price rounds to zero. For 4321.7
    // yen the tick is 50: 43217 / 50 rounds to 864, giving 43200 tenths, or 4320 yen.
    return std::max(tick, std::llround(yen * 10 / double(tick)) * tick);
}

} // namespace

FakeMarket::FakeMarket(FakeMarketOptions options) : m_options(std::move(options))
{
    // An unset lastPublished means everything up to lastDay is published.
    if (!m_options.lastPublished.isValid())
        m_options.lastPublished = m_options.lastDay;
    // The cap keeps the numbered codes at four digits, 1301 through 9999, which is at most 8699
    // issues.
    m_options.issues = std::clamp(m_options.issues, 0, 9999 - 1301 + 1);
    // At least one row per page, so every page moves the offset forward.
    m_options.pageRows = std::max(1, m_options.pageRows);

    for (QDate d = m_options.firstDay; d.isValid() && d <= m_options.lastDay; d = d.addDays(1)) {
        // One flag per calendar day from firstDay: '0' closed (weekend or holiday, which outranks
        // a half day), '2' half day, '1' full day. A day's flag sits at firstDay.daysTo(day).
        char div = d.dayOfWeek() >= 6 || m_options.holidays.contains(d) ? '0'
                   : m_options.halfDays.contains(d)                      ? '2'
                                                                         : '1';
        m_holDiv.push_back(div);
        if (div != '0')
            m_tradingDays.append(d);
    }

    for (int i = 0; i < m_options.issues; ++i) {
        const int number = 1301 + i;
        // Issue 1301 gets code "13010".
        m_issues.push_back(makeIssue(QByteArray::number(number) + '0', number));
    }
    if (m_options.letterCodes) {
        for (const QByteArray& code : lettered)
            m_issues.push_back(makeIssue(code, 0));
    }
    // issueIndex depends on this order for its binary search. Comparison is bytewise, so "130A0"
    // lands after every "130n0" and before "13100".
    std::sort(m_issues.begin(), m_issues.end(), [](const Issue& a, const Issue& b) { return a.code < b.code; });
}

quint64 FakeMarket::hash(quint64 key, qint64 a, quint64 salt)
{
    // The day or cell and the salt are multiplied by different constants before mixing, so
    // changing either gives an unrelated draw.
    return mix(key + quint64(a) * 0xD1B54A32D192ED03ull + salt * 0x8CB92BA72F3D8DD7ull);
}

FakeMarket::Issue FakeMarket::makeIssue(const QByteArray& code, int number) const
{
    Issue issue;
    issue.code = code;
    issue.number = number;
    // The key depends only on the seed and the code, so an issue keeps its prices and names
    // whatever the issue count or letterCodes setting.
    quint64 key = mix(m_options.seed);
    for (const char ch : code)
        key = mix(key ^ quint64(static_cast<unsigned char>(ch)));
    issue.key = key;

    // An integer in [0, n). Each salt gives its own draw from the same key.
    const auto pick = [&](quint64 salt, int n) { return int(hash(key, 0, salt) % quint64(n)); };
    const int priceClass = pick(1, 100);
    const double u = unit(hash(key, 0, 2));
    // 10% of issues are priced around 100 yen, 5% at 20000–45000 yen, and the rest log-uniformly
    // between 300 and 8000 yen.
    if (priceClass < 10) { // around 100 yen, in tenths
        issue.fineTicks = true;
        issue.basePrice = 60 + 190 * u;
    } else if (priceClass < 15) {
        issue.basePrice = 20000 + 25000 * u;
    } else {
        issue.basePrice = std::exp(std::log(300.0) + u * std::log(8000.0 / 300.0));
    }
    // Base volume is log-uniform between 2,000 and 20,000,000 shares, cut twentyfold for issues
    // priced above 10000 yen.
    issue.baseVolume = std::exp(std::log(2e3) + unit(hash(key, 0, 3)) * std::log(2e7 / 2e3));
    if (issue.basePrice > 10000)
        issue.baseVolume /= 20;

    const int m = number == 0 ? 90 : pick(4, 100);
    // The draw of 100 splits the issues 45 prime, 35 standard, 15 growth, 3 pro and 2 other.
    const Market& market = m < 45 ? prime : m < 80 ? standard : m < 95 ? growth : m < 98 ? proMarket : otherMarket;
    const bool odd = pick(5, 2) == 1;
    // Before the reform, prime issues were on the first section, and standard and growth issues on
    // one of two older markets each. Pro and other keep their market.
    const Market& oldMarket = &market == &prime      ? first
                              : &market == &standard ? (odd ? second : jasdaqStandard)
                              : &market == &growth   ? (odd ? mothers : jasdaqGrowth)
                                                     : market;
    const int s = pick(6, 100);
    const char* scale = "-";
    if (&market == &prime)
        scale = s < 3 ? "TOPIX Core30" : s < 10 ? "TOPIX Large70" : s < 50 ? "TOPIX Mid400" : s < 80 ? "TOPIX Small 1" : "TOPIX Small 2";
    else if (&market == &standard && s < 30)
        scale = "TOPIX Small 2";
    const int marginPick = pick(7, 10);
    // Pro-market issues always get margin 3. Others get 2 in five of ten draws, 1 in four, and 3
    // in one.
    const int margin = &market == &proMarket ? 3 : marginPick < 5 ? 2 : marginPick < 9 ? 1 : 3;
    const NamePart& stem = stems[pick(8, int(std::size(stems)))];
    const NamePart& suffix = suffixes[pick(9, int(std::size(suffixes)))];
    const bool company = pick(10, 25) == 0;
    const Sector& sector = sectors[pick(11, int(std::size(sectors)))];
    // Both tails are built once here, so writing a master row only copies bytes.
    issue.masterTail = masterTail(code, stem, suffix, company, sector, scale, market, margin);
    issue.masterTailOld = masterTail(code, stem, suffix, company, sector, scale, oldMarket, margin);
    return issue;
}

std::pair<double, double> FakeMarket::logPrices(const Issue& issue, double close, double open) const
{
    // Value noise over periods of 1 to 512 days, each weighted by the square
    // root of its period as a random walk's steps add up. The open lies less
    // than a day before the close: mostly in the same cell of the noise.
    static constexpr int octaves = 10;
    // Weight 0.012·√(2^k) runs from 0.012 for one-day cells to about 0.27 for 512-day cells, so
    // long swings dominate.
    static const std::array<double, octaves> weights = [] {
        std::array<double, octaves> w {};
        for (int k = 0; k < octaves; ++k)
            w[size_t(k)] = 0.012 * std::sqrt(double(1 << k));
        return w;
    }();
    // One value in [-1, 1) per cell and octave, fixed by the issue key.
    const auto noise = [&](qint64 cell, int k) { return unit(hash(issue.key, cell, 100 + quint64(k))) * 2 - 1; };
    // Smoothstep: the curve passes through a at t=0 and b at t=1 with zero slope at both ends, so
    // adjacent cells join smoothly.
    const auto smooth = [](double a, double b, double t) { return a + (b - a) * t * t * (3 - 2 * t); };
    double closeSum = 0, openSum = 0;
    for (int k = 0; k < octaves; ++k) {
        const double period = double(1 << k);
        const double gc = std::floor(close / period), go = std::floor(open / period);
        const double a = noise(qint64(gc), k), b = noise(qint64(gc) + 1, k);
        closeSum += weights[size_t(k)] * smooth(a, b, close / period - gc);
        // When the open falls in the close's cell, or in the cell just before it, the values
        // already drawn are reused. The result matches drawing them anew, with fewer hash calls.
        const double oa = go == gc ? a : noise(qint64(go), k);
        const double ob = go == gc ? b : go + 1 == gc ? a : noise(qint64(go) + 1, k);
        openSum += weights[size_t(k)] * smooth(oa, ob, open / period - go);
    }
    const double base = std::log(issue.basePrice);
    return {base + closeSum, base + openSum};
}

FakeMarket::DayBar FakeMarket::dayBar(const Issue& issue, QDate day) const
{
    DayBar bar;
    // The split day carries factor 0.5, and every later day is halved.
    const bool split = m_options.splitDay.isValid() && issue.number == m_options.splitIssue;
    if (split && day == m_options.splitDay)
        bar.factor = 0.5;
    // The idle issue's idle day returns an untraded bar, which is written with null prices and
    // volumes.
    if (m_options.idleDay.isValid() && issue.number == m_options.idleIssue && day == m_options.idleDay)
        return bar;

    const qint64 jd = day.toJulianDay();
    const double scale = split && day >= m_options.splitDay ? 0.5 : 1.0;
    // The open is taken 0.55 days before the close on the same noise, so the two usually lie close
    // together.
    const auto [logClose, logOpen] = logPrices(issue, double(jd), double(jd) - 0.55);
    const double close = std::exp(logClose) * scale;
    // The open gets an extra ±0.4% jitter of its own.
    const double open = std::exp(logOpen) * scale * (1 + 0.004 * (unit(hash(issue.key, jd, 12)) * 2 - 1));
    bar.traded = true;
    bar.o = roundToTick(open, issue.fineTicks);
    bar.c = roundToTick(close, issue.fineTicks);
    const qint64 top = std::max(bar.o, bar.c), bottom = std::min(bar.o, bar.c);
    // High and low reach up to 2% beyond the body, then are rounded. The max and min keep the high
    // at or above, and the low at or below, both open and close.
    const double up = double(top) / 10 * (1 + 0.02 * unit(hash(issue.key, jd, 13)));
    const double down = double(bottom) / 10 * (1 - 0.02 * unit(hash(issue.key, jd, 14)));
    bar.h = std::max(top, roundToTick(up, issue.fineTicks));
    bar.l = std::min(bottom, roundToTick(down, issue.fineTicks));
    // In one of 400 draws the close moves to the high and is marked at the upper limit; in another
    // it moves to the low and is marked at the lower limit.
    switch (hash(issue.key, jd, 15) % 400) {
    case 0: // a close at the day's limit
        bar.c = bar.h;
        bar.upperLimit = true;
        break;
    case 1:
        bar.c = bar.l;
        bar.lowerLimit = true;
        break;
    default:
        break;
    }
    // Dividing by the split scale doubles volume after the split. The factor exp(2u−1) varies it
    // between about 0.37 and 2.7 times the base.
    const double volume = issue.baseVolume / scale * std::exp(2 * unit(hash(issue.key, jd, 16)) - 1);
    // Volume is rounded to 100-share lots, at least one lot.
    bar.vo = std::max<qint64>(100, std::llround(volume / 100) * 100);
    // Traded value is volume times the OHLC average in yen, since the sum of four tenths over 40
    // is that average. Volume 1000 with all prices 1000 tenths gives 100,000.
    bar.va = std::llround(double(bar.vo) * double(bar.o + bar.h + bar.l + bar.c) / 40);
    return bar;
}

void FakeMarket::appendCalendarRow(QByteArray& out, int dayIndex) const
{
    JsonRow row(out, false);
    row.date("Date", m_options.firstDay.addDays(dayIndex));
    const char div[2] = {m_holDiv[size_t(dayIndex)], 0};
    row.text("HolDiv", div);
}

QList<QByteArray> FakeMarket::codes() const
{
    QList<QByteArray> out;
    out.reserve(qsizetype(m_issues.size()));
    for (const Issue& issue : m_issues)
        out.append(issue.code);
    return out;
}

int FakeMarket::issueIndex(const QByteArray& code) const
{
    // A four-character code gets the trailing '0': "1301" looks up "13010" and "130A" looks up
    // "130A0".
    const QByteArray full = code.size() == 4 ? code + '0' : code;
    const auto at = std::lower_bound(m_issues.begin(), m_issues.end(), full,
                                     [](const Issue& issue, const QByteArray& c) { return issue.code < c; });
    return at != m_issues.end() && at->code == full ? int(at - m_issues.begin()) : -1;
}

void FakeMarket::appendMasterRow(QByteArray& out, int issue, QDate date) const
{
    char head[] = "{\"Date\":\"YYYY-MM-DD\",";
    // The date overwrites the YYYY-MM-DD placeholder, which starts at offset 9, just past
    // {"Date":".
    writeDate(head + 9, date);
    out.append(head, sizeof head - 1);
    const Issue& i = m_issues[size_t(issue)];
    out += QByteArrayView(date < marketReform ? i.masterTailOld : i.masterTail).sliced(1); // without its '{'
}

bool FakeMarket::hasBars(QDate day, QDate lastPublished) const
{
    if (day < m_options.firstDay || day > m_options.lastDay || day > lastPublished)
        return false;
    // Days before lastPublished and inside the span index the flags directly.
    return m_holDiv[size_t(m_options.firstDay.daysTo(day))] != '0';
}

std::pair<int, int> FakeMarket::barDayRange(QDate from, QDate to, QDate lastPublished) const
{
    // Published days only. The max below returns an empty range rather than a negative one when
    // `from` is past the last published day.
    const QDate last = std::min(to, lastPublished);
    const auto begin = std::lower_bound(m_tradingDays.begin(), m_tradingDays.end(), from);
    const auto end = std::upper_bound(m_tradingDays.begin(), m_tradingDays.end(), last);
    const int b = int(begin - m_tradingDays.begin());
    return {b, std::max(b, int(end - m_tradingDays.begin()))};
}

void FakeMarket::appendBarRow(QByteArray& out, int issue, QDate day, QDate lastPublished) const
{
    const Issue& i = m_issues[size_t(issue)];
    const DayBar bar = dayBar(i, day);
    // Days before the split are halved only once the split day is published, so an earlier
    // lastPublished shows unadjusted history.
    const bool adjusted = m_options.splitDay.isValid() && i.number == m_options.splitIssue
                          && day < m_options.splitDay && m_options.splitDay <= lastPublished;
    const double adj = adjusted ? 0.5 : 1.0;

    JsonRow row(out, m_options.numbersAsText);
    row.date("Date", day);
    row.text("Code", i.code);
    const auto price = [&](const char* name, qint64 tenths) {
        if (bar.traded)
            row.tenths(name, tenths);
        else
            row.null(name);
    };
    const auto adjustedPrice = [&](const char* name, qint64 tenths) {
        if (bar.traded)
            row.real(name, double(tenths) * adj / 10);
        else
            row.null(name);
    };
    price("O", bar.o);
    price("H", bar.h);
    price("L", bar.l);
    price("C", bar.c);
    row.text("UL", bar.upperLimit ? "1" : "0");
    row.text("LL", bar.lowerLimit ? "1" : "0");
    // A day without trade has no volume either: the service sends null, not 0.
    if (bar.traded) {
        row.integer("Vo", bar.vo);
        row.integer("Va", bar.va);
    } else {
        row.null("Vo");
        row.null("Va");
    }
    row.real("AdjFactor", bar.factor);
    adjustedPrice("AdjO", bar.o);
    adjustedPrice("AdjH", bar.h);
    adjustedPrice("AdjL", bar.l);
    adjustedPrice("AdjC", bar.c);
    // Dividing by 0.5 doubles the adjusted volume of each day before the split.
    if (bar.traded)
        row.real("AdjVo", double(bar.vo) / adj);
    else
        row.null("AdjVo");
    // Morning session columns, which clients ignore.
    price("MO", bar.o);
    // The morning close is the midpoint of open and close, in tenths.
    price("MC", (bar.o + bar.c) / 2);
}

// Gives each trading day up to lastPublished as raw yen prices and volume, with no split
// adjustment, for tests to compare against the served rows. An unknown code gives an empty list.
QList<FakeBar> FakeMarket::bars(const QByteArray& code, QDate lastPublished) const
{
    QList<FakeBar> out;
    const int issue = issueIndex(code);
    if (issue < 0)
        return out;
    const auto [begin, end] = barDayRange(m_options.firstDay, m_options.lastDay, lastPublished);
    for (int d = begin; d < end; ++d) {
        const QDate day = m_tradingDays[d];
        const DayBar bar = dayBar(m_issues[size_t(issue)], day);
        out.append(FakeBar {day, m_issues[size_t(issue)].code, bar.traded, double(bar.o) / 10, double(bar.h) / 10, double(bar.l) / 10,
                            double(bar.c) / 10, double(bar.vo), bar.factor});
    }
    return out;
}

} // namespace testsupport
