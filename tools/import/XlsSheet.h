// A workbook in the old Excel format (.xls: BIFF8 in an OLE2 container), as
// the exchange publishes its listed-issues table, read with libfreexl. Its
// first sheet becomes the UTF-8 CSV text the readers take, so an .xls goes
// through the same detection and readers as a CSV file would.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace importer {

// An .xls is told by its content: the OLE2 compound file's magic.
bool isXls(std::string_view bytes);

// The most CSV text one sheet may give: a small workbook can repeat one long
// shared string in every cell.
constexpr size_t kMaxSheetText = size_t(256) << 20;

// The first sheet, one line per sheet row up to the last row with a value (so
// a line number is the row's number): numbers as the sheet holds them (1301,
// 20260130, 0.5), texts as UTF-8, a field with a comma or a quote quoted, a
// line break in a cell made a blank, a row without a value an empty line.
// False, with why, when the workbook cannot be read (see fitSheetDimensions)
// or the text would pass maxText.
bool xlsFirstSheetAsCsv(std::string_view bytes, std::string& csv, std::string& why,
                        size_t maxText = kMaxSheetText);

} // namespace importer
