// Jump by typing: the digits typed into a list so far, and the row of the
// code they make.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace listwin {

class TypedCode {
public:
    // A pause longer than this starts a new code.
    static constexpr int64_t kPauseMs = 1000;

    // Adds a digit typed at `nowMs` (a monotonic clock) and gives the code
    // typed so far: the digits lead a four-digit code, so "72" is 7200 and
    // lands on the first code of the 7200s. After a pause, or past four
    // digits, the digit starts a new code.
    int append(char digit, int64_t nowMs);
    void clear() { digits_.clear(); }
    bool isEmpty() const { return digits_.isEmpty(); }

private:
    QByteArray digits_;
    int64_t lastMs_ = 0;
};

// The data row (1 .. rowCount - 1) whose code cell holds `code`, or else the
// one with the lowest code above it; 0 when there is none. Rows without a
// code (not yet filled) are skipped.
int rowForCode(int code, int rowCount, const std::function<QByteArray(int row)>& codeCell);

} // namespace listwin
