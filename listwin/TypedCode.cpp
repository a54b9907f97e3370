#include "listwin/TypedCode.h"

#include <climits>

namespace listwin {

int TypedCode::append(char digit, int64_t nowMs)
{
    if (digits_.size() >= 4 || (!digits_.isEmpty() && nowMs - lastMs_ > kPauseMs))
        digits_.clear();
    digits_ += digit;
    lastMs_ = nowMs;
    return digits_.leftJustified(4, '0').toInt();
}

int rowForCode(int code, int rowCount, const std::function<QByteArray(int row)>& codeCell)
{
    int bestRow = 0;
    int bestCode = INT_MAX;
    for (int row = 1; row < rowCount; ++row) {
        bool ok = false;
        const int c = codeCell(row).trimmed().toInt(&ok);
        if (!ok || c < code || c >= bestCode)
            continue;
        bestRow = row;
        bestCode = c;
        if (c == code)
            break;
    }
    return bestRow;
}

} // namespace listwin
