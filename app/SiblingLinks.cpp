#include "app/SiblingLinks.h"

#include <algorithm>
#include <cstring>

#include "state/SuiteState.h"

namespace app {

uint64_t chartWParam()
{
    return uint64_t(ToolNumber & 0xFF) | (uint64_t(1) << 8);
}

int64_t chartLParam(uint8_t barPeriod, uint16_t code, bool hasData)
{
    return int64_t(barPeriod) | (hasData ? int64_t(code) << 16 : 0);
}

std::optional<uint16_t> issueCode(const QByteArray& cell)
{
    const QByteArray text = cell.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > quor::kCodeSpace) // already outside the code space; stop before it can overflow
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    if (value >= quor::kCodeSpace)
        return std::nullopt;
    return uint16_t(value);
}

RowRange registrationRows(bool all, int rowCount, int selectionTop, int selectionBottom)
{
    if (all)
        return {1, rowCount - 1};
    // Row 0 is the header: a selection never registers it.
    return {std::max(selectionTop, 1), selectionBottom};
}

bool collectRegistrationCodes(const RowRange& rows, const std::function<QByteArray(int row)>& codeCell,
                              uint16_t listNo, quor::RegistrationRequest& request)
{
    quor::RegistrationRequest collected;
    std::memset(&collected, 0, sizeof collected);
    collected.ListNo = listNo;
    uint16_t count = 0;
    for (int row = rows.first; row <= rows.last && row <= kLastRegisteredRow; ++row) {
        const std::optional<uint16_t> code = issueCode(codeCell(row));
        if (!code)
            return false;
        if (count < quor::kRegistrationCodes) // a range starting at row 0 could otherwise pass 5000
            collected.Codes[count++] = *code;
    }
    collected.Count = count;
    std::memcpy(&request, &collected, sizeof request);
    return true;
}

} // namespace app
