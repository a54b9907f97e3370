// The parts of the links to the suite's other tools that need no window: the
// chart request's message parameters, reading an issue code from a grid cell,
// and collecting the codes of a list window's rows into a registration request.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

#include "quor/records.h"

namespace app {

// The chart request's wParam: this tool's number in bits 0-7, 1 in bits 8-15.
uint64_t chartWParam();
// The chart request's lParam: the bar period in bits 0-7 and the code (the
// number it is held as, which fits 16 bits: quor/issuecode.h) in bits 16-31,
// or 0 there when the issue has no data.
int64_t chartLParam(uint8_t barPeriod, uint16_t code, bool hasData);

// The issue code a code cell holds, as the number it is held as: the cell's
// four characters ("7203", "130A"), blanks around them allowed. Anything else
// is no code, so a cell of a row that is still empty never turns into an issue.
std::optional<uint16_t> issueCode(const QByteArray& cell);

// Rows of the grid a registration takes: all data rows, or the selection.
struct RowRange {
    int first = 1;
    int last = 0; // below first: no rows
};
RowRange registrationRows(bool all, int rowCount, int selectionTop, int selectionBottom);

// A registration request holds at most this many codes; rows after this row
// number are left out.
constexpr int kLastRegisteredRow = quor::kRegistrationCodes;

// Fills `request` for list `listNo` with the codes of the rows first..last
// (only rows up to row 5000), in row order, as the numbers they are held as;
// unused code entries and the reserved bytes are zero. False, and the request
// untouched, when a row of the range has no issue code: then nothing may be
// registered.
bool collectRegistrationCodes(const RowRange& rows, const std::function<QByteArray(int row)>& codeCell,
                              uint16_t listNo, quor::RegistrationRequest& request);

} // namespace app
