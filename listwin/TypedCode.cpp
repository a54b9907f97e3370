/*
 * Builds a jump-to code from keystrokes and finds the list row it leads to. append() upper-cases
 * the key, decides whether it starts a new code, checks that the character may stand at its place,
 * then pads the typed prefix with zeros and parses it. rowForCode() scans the rows for the first
 * code at or after that one in code order.
 */
#include "listwin/TypedCode.h"

#include <climits>
#include <string_view>

#include "quor/issuecode.h"
#include "rows/CellTexts.h"

namespace listwin {

int TypedCode::append(char typed, int64_t nowMs)
{
    const char c = typed >= 'a' && typed <= 'z' ? char(typed - 'a' + 'A') : typed;
    // A character typed when the code is full, or after a pause over kPauseMs, is placed at
    // position 0. The stored characters are dropped only once the character is accepted.
    const bool startsOver = chars_.size() >= quor::kCodeTextLength || (!chars_.isEmpty() && nowMs - lastMs_ > kPauseMs);
    const qsizetype place = startsOver ? 0 : chars_.size();
    const bool digit = c >= '0' && c <= '9';
    const bool letter = quor::codeLetterIndex(c) >= 0;
    // chars_[1] is read only at place 3, where chars_ holds three characters, so the index exists.
    const bool secondIsLetter = place == 3 && quor::codeLetterIndex(chars_[1]) >= 0;
    if (!digit && !(letter && (place == 1 || (place == 3 && !secondIsLetter))))
        return -1;
    if (startsOver)
        chars_.clear();
    chars_ += c;
    lastMs_ = nowMs;
    const QByteArray padded = chars_.leftJustified(quor::kCodeTextLength, '0');
    return quor::parseIssueCode(std::string_view(padded.constData(), size_t(padded.size()))).code;
}

int rowForCode(int code, int rowCount, const std::function<QByteArray(int row)>& codeCell)
{
    const int wanted = quor::codeOrderKey(code);
    int bestRow = 0;
    int bestKey = INT_MAX;
    // Row 0 is never looked at. The scan keeps the smallest key not below the wanted one and stops
    // early on an exact match.
    for (int row = 1; row < rowCount; ++row) {
        const int c = rows::cellCode(codeCell(row));
        if (c < 0)
            continue;
        const int key = quor::codeOrderKey(c);
        if (key < wanted || key >= bestKey)
            continue;
        bestRow = row;
        bestKey = key;
        if (key == wanted)
            break;
    }
    return bestRow;
}

} // namespace listwin
