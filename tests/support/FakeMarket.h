// The market behind the fake data service (FakeJQuants): a trading calendar,
// a listing of issues and their daily bars, all computed on demand from a
// seed, so that a test can compare what a client stored with what was served
// and a benchmark can ask for millions of rows without the market being held
// in memory. Rows come out as the service's JSON objects.
//
// Prices are a smooth random walk per issue (a sum of value noise over
// periods of 1 to 512 days) rounded to the exchange's ticks, held in tenths of
// a yen so that "123.5" prints exactly. Everything is const after
// construction and may be read from any thread.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>

#include <utility>
#include <vector>

namespace testsupport {

struct FakeMarketOptions {
    int issues = 40;                      // four-digit codes from 1301 up (at most 8,699), served as five digits ("13010")
    QDate firstDay {2025, 1, 6};          // the calendar's span; weekdays trade except the holidays below
    QDate lastDay {2025, 3, 31};
    QList<QDate> holidays;                // HolDiv "0"
    QList<QDate> halfDays;                // HolDiv "2" (they trade)
    QDate lastPublished;                  // trading days after it have no bars yet; invalid: lastDay
    QDate planFrom, planTo;               // the key's plan window for bars and master; invalid: no limit
    bool calendarInPlan = false;          // the calendar too is refused outside the window (the Free plan)
    int requestsPerMinute = 0;            // the plan's rate: 429 beyond it in any minute; 0: no limit
    int minuteMs = 60000;                 // the length of that minute (tests play it shorter)
    int pageRows = 1000;                  // rows per page before a pagination_key
    quint32 seed = 1;                     // deterministic prices
    bool letterCodes = true;              // two issues with letter codes ("130A0", "285A0") in master and bars
    bool numbersAsText = false;           // prices, volumes and AdjFactor as JSON strings ("123.5")
    int splitIssue = 1301;                // AdjFactor 0.5 on splitDay, traded prices halve from that day;
    QDate splitDay;                       // invalid: no split
    int idleIssue = 1302;                 // O/H/L/C, Vo and Va null on idleDay: no trade;
    QDate idleDay;                        // invalid: none
};

// One day's bar of an issue as traded (not adjusted). `factor` is the day's
// AdjFactor: 0.5 on the ex-date of a 1:2 split, else 1.
struct FakeBar {
    QDate date;
    QByteArray code; // five characters, as the service gives it
    bool traded = false;
    double o = 0, h = 0, l = 0, c = 0, vo = 0, factor = 1;
};

class FakeMarket {
public:
    explicit FakeMarket(FakeMarketOptions options);

    const FakeMarketOptions& options() const { return m_options; }

    // The calendar: every day of [firstDay, lastDay].
    QList<QDate> tradingDays() const { return m_tradingDays; }
    int calendarDays() const { return int(m_holDiv.size()); }
    // The calendar row of days since firstDay.
    void appendCalendarRow(QByteArray& out, int dayIndex) const;

    // Issues in the listing's order (by five-character code).
    int issueCount() const { return int(m_issues.size()); }
    QList<QByteArray> codes() const;
    // The issue of a four- or five-character code; -1 when none.
    int issueIndex(const QByteArray& code) const;
    void appendMasterRow(QByteArray& out, int issue, QDate date) const;

    // Days that have bars: trading days up to `lastPublished`.
    bool hasBars(QDate day, QDate lastPublished) const;
    // The positions in tradingDays() of the days in [from, to] that have bars.
    std::pair<int, int> barDayRange(QDate from, QDate to, QDate lastPublished) const;
    // The adjustment of older bars follows the splits published so far.
    void appendBarRow(QByteArray& out, int issue, QDate day, QDate lastPublished) const;
    // The bars of a code (four or five characters, letters too) on the days
    // that have bars; empty for an unknown code.
    QList<FakeBar> bars(const QByteArray& code, QDate lastPublished) const;

private:
    struct Issue {
        QByteArray code;      // five characters
        int number = 0;       // four-digit code; 0 for a letter code
        quint64 key = 0;      // the noise's key
        double basePrice = 0; // yen
        bool fineTicks = false;
        double baseVolume = 0;
        QByteArray masterTail; // the master row after its "Date", for the current markets
        QByteArray masterTailOld; // the same before the 2022 market reform
    };
    struct DayBar {
        bool traded = false;
        qint64 o = 0, h = 0, l = 0, c = 0; // tenths of a yen
        qint64 vo = 0, va = 0;
        double factor = 1;
        bool upperLimit = false, lowerLimit = false;
    };

    Issue makeIssue(const QByteArray& code, int number) const;
    DayBar dayBar(const Issue& issue, QDate day) const;
    // The log prices at two moments (Julian days with fractions).
    std::pair<double, double> logPrices(const Issue& issue, double close, double open) const;
    static quint64 hash(quint64 key, qint64 a, quint64 salt);

    FakeMarketOptions m_options;
    std::vector<char> m_holDiv; // '0', '1' or '2' per day of the span
    QList<QDate> m_tradingDays;
    std::vector<Issue> m_issues;
};

} // namespace testsupport
