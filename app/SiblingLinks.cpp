/*
 * Builds what the links to the suite's other tools carry: chart message parameters packed as bit
 * fields, issue codes read from grid cells, and registration requests assembled in a local copy
 * that reaches the caller only when every row has a code.
 */
#include "app/SiblingLinks.h"

#include <algorithm>
#include <cstring>

#include "rows/CellTexts.h"
#include "state/SuiteState.h"

namespace app {

uint64_t chartWParam()
{
    // Example: ToolNumber 5 gives 5 | 256 = 0x105.
    return uint64_t(ToolNumber & 0xFF) | (uint64_t(1) << 8);
}

int64_t chartLParam(uint8_t barPeriod, uint16_t code, bool hasData)
{
    // Example: period 3, code 7203 with data gives 3 | 7203 << 16 = 472055811; without data, just
    // 3.
    return int64_t(barPeriod) | (hasData ? int64_t(code) << 16 : 0);
}

std::optional<uint16_t> issueCode(const QByteArray& cell)
{
    const int code = rows::cellCode(cell);
    if (code < 0)
        return std::nullopt;
    return uint16_t(code);
}

RowRange registrationRows(bool all, int rowCount, int selectionTop, int selectionBottom)
{
    // Example: rowCount 10 gives rows 1..9; rowCount 1 gives 1..0, an empty range.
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
    // Rows past kLastRegisteredRow are dropped without failing, whereas a codeless row inside the
    // range fails the whole call.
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
