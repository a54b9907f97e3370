// Interleaved rounds of a floor and its subject: floor, subject, floor,
// subject ..., so that a machine busy with something else for a while weighs
// on both alike. Each round gives one ratio (subject / floor); the figures
// are the median of those ratios and their spread, the 10th to the 90th
// percentile by nearest rank (with fewer than ten rounds: lowest to highest),
// beside the medians of the two measures.
//
// Every goal is printed once more as a line for bench/run-all.sh:
//   RESULT <id> ratio=<median> spread=<lo>-<hi> goal=<op><value> met=yes|no ...
//   RESULT <id> value=<v> unit=<unit> goal=<op><value> met=yes|no
//   RESULT <id> missing="<why>" goal=<op><value>
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The median and the spread of a set of figures.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const auto rank = [&](double p) {
        const size_t r = size_t(std::ceil(p * double(n)));
        return values[std::min(n, std::max<size_t>(r, 1)) - 1];
    };
    s.low = rank(0.10);
    s.high = rank(0.90);
    return s;
}

// One subject against its floor, round by round.
struct Comparison {
    std::vector<double> floor;
    std::vector<double> subject;

    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < floor.size() && i < subject.size(); ++i)
            r.push_back(floor[i] > 0 ? subject[i] / floor[i] : 0.0);
        return r;
    }
    Spread ratio() const { return spreadOf(ratios()); }
    Spread floorFigures() const { return spreadOf(floor); }
    Spread subjectFigures() const { return spreadOf(subject); }
    int rounds() const { return int(std::min(floor.size(), subject.size())); }
};

// A measure: runs once and returns its figure (a time or a rate).
using Measure = std::function<double()>;

// `rounds` rounds of the floor and then each subject in turn; every subject
// is compared with the floor of its own round.
inline std::vector<Comparison> runRounds(int rounds, const Measure& floor, const std::vector<Measure>& subjects)
{
    std::vector<Comparison> out(subjects.size());
    for (int round = 0; round < rounds; ++round) {
        const double f = floor();
        for (size_t i = 0; i < subjects.size(); ++i) {
            out[i].floor.push_back(f);
            out[i].subject.push_back(subjects[i]());
        }
    }
    return out;
}

inline Comparison runRounds(int rounds, const Measure& floor, const Measure& subject)
{
    return runRounds(rounds, floor, std::vector<Measure>{subject}).front();
}

// A goal for a ratio or a value: at most or at least `value`.
struct Goal {
    enum class Op { AtMost, AtLeast };
    Op op;
    double value;

    static Goal atMost(double v) { return {Op::AtMost, v}; }
    static Goal atLeast(double v) { return {Op::AtLeast, v}; }
    bool met(double v) const { return op == Op::AtMost ? v <= value : v >= value; }
    std::string text() const
    {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%s%g", op == Op::AtMost ? "<=" : ">=", value);
        return buffer;
    }
};

// The line a reader reads: "<label>: ratio M (spread L-H, N rounds); subject M unit, floor M unit".
inline void printComparison(const char* label, const Comparison& c, const char* unit, const char* subjectName = "subject",
                            const char* floorName = "floor")
{
    const Spread r = c.ratio(), s = c.subjectFigures(), f = c.floorFigures();
    std::printf("%s: ratio %.3f (spread %.3f-%.3f, %d rounds); %s %.2f %s (%.2f-%.2f), %s %.2f %s (%.2f-%.2f), "
                "medians\n",
                label, r.median, r.low, r.high, c.rounds(), subjectName, s.median, unit, s.low, s.high, floorName,
                f.median, unit, f.low, f.high);
    std::fflush(stdout);
}

inline void printResult(const char* id, const Comparison& c, const Goal& goal, const char* unit)
{
    const Spread r = c.ratio(), s = c.subjectFigures(), f = c.floorFigures();
    std::printf("RESULT %s ratio=%.4g spread=%.4g-%.4g goal=%s met=%s subject=%.4g floor=%.4g unit=%s rounds=%d\n", id,
                r.median, r.low, r.high, goal.text().c_str(), goal.met(r.median) ? "yes" : "no", s.median, f.median,
                unit, c.rounds());
    std::fflush(stdout);
}

inline void printValueResult(const char* id, double value, const char* unit, const Goal& goal)
{
    std::printf("RESULT %s value=%.4g unit=%s goal=%s met=%s\n", id, value, unit, goal.text().c_str(),
                goal.met(value) ? "yes" : "no");
    std::fflush(stdout);
}

inline void printValueResult(const char* id, const Spread& value, int rounds, const char* unit, const Goal& goal)
{
    std::printf("RESULT %s value=%.4g spread=%.4g-%.4g unit=%s goal=%s met=%s rounds=%d\n", id, value.median,
                value.low, value.high, unit, goal.text().c_str(), goal.met(value.median) ? "yes" : "no", rounds);
    std::fflush(stdout);
}

// A goal this run could not measure, and why (no quotes in `why`).
inline void printMissing(const char* id, const Goal& goal, const char* why)
{
    std::printf("RESULT %s missing=\"%s\" goal=%s\n", id, why, goal.text().c_str());
    std::fflush(stdout);
}

} // namespace bench
