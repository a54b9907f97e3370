// Jump by typing: the characters of a code typed into a list so far, and the
// row of the code they lead.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace listwin {

class TypedCode {
public:
    // A pause longer than this starts a new code.
    static constexpr int64_t kPauseMs = 1000;

    // Adds a character typed at `nowMs` (a monotonic clock) and gives the code
    // typed so far (the number it is held as): the characters lead a code, the
    // rest read as "0", so "72" is 7200 and lands on the first code of the
    // 7200s, "1A" on 1A00. After a pause, or past four characters, the
    // character starts a new code. Digits go anywhere; a code letter only at
    // the second or the fourth place, and at the fourth only when the second
    // is a digit (a code holds one letter). Codes have capitals only, so a
    // letter counts as its capital whether or not Shift was held.
    // -1, and nothing changes, when the character cannot stand where it would go.
    int append(char typed, int64_t nowMs);
    void clear() { chars_.clear(); }
    bool isEmpty() const { return chars_.isEmpty(); }

private:
    QByteArray chars_;
    int64_t lastMs_ = 0;
};

// The data row (1 .. rowCount - 1) whose code cell holds `code`, or else the
// one whose code comes next in code order; 0 when there is none. Rows without
// a code (not yet filled) are skipped.
int rowForCode(int code, int rowCount, const std::function<QByteArray(int row)>& codeCell);

} // namespace listwin
