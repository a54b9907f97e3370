// A set of YYYYMMDD dates as a bit per day over the span seen so far: a few
// bytes per issue however the file orders its rows (newest first, issues
// interleaved), and a test in a couple of instructions.
#pragma once

#include <cstdint>
#include <vector>

#include "PeriodBars.h"

namespace importer {

class DaySet {
public:
    // False when the date was there already.
    bool insert(int32_t ymd)
    {
        const int64_t day = daySerial(ymd) - kFirstDay;
        const int64_t word = day / 64;
        if (words_.empty()) {
            firstWord_ = word;
            words_.assign(1, 0);
        } else if (word < firstWord_) {
            words_.insert(words_.begin(), size_t(firstWord_ - word), 0);
            firstWord_ = word;
        } else if (word - firstWord_ >= int64_t(words_.size())) {
            words_.resize(size_t(word - firstWord_ + 1), 0);
        }
        uint64_t& bits = words_[size_t(word - firstWord_)];
        const uint64_t bit = uint64_t(1) << (day % 64);
        const bool fresh = (bits & bit) == 0;
        bits |= bit;
        return fresh;
    }

    // Whether a date is in both sets.
    bool meets(const DaySet& other) const
    {
        for (size_t i = 0; i < words_.size(); ++i) {
            const int64_t word = firstWord_ + int64_t(i);
            const int64_t at = word - other.firstWord_;
            if (at >= 0 && at < int64_t(other.words_.size()) && (words_[i] & other.words_[size_t(at)]) != 0)
                return true;
        }
        return false;
    }

private:
    static inline const int64_t kFirstDay = daySerial(19000101); // no date parses before it
    std::vector<uint64_t> words_;
    int64_t firstWord_ = 0;
};

} // namespace importer
