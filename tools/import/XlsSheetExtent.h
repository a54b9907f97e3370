// The cells a workbook's sheets really hold. libfreexl sizes its cell grid by
// each sheet's DIMENSION record, a claim of the file: 65,536 rows × 256
// columns cost it hundreds of MB however few cells there are. The claims are
// cut to the cells present before libfreexl sees the workbook.
#pragma once

#include <cstddef>
#include <string>

namespace importer {

// The most cells one sheet's grid may span (libfreexl keeps 16 bytes a cell).
constexpr size_t kMaxSheetCells = size_t(1) << 22;

// Reads the workbook stream of an .xls (an OLE2 compound file) and sets each
// sheet's DIMENSION to the last row and column that hold a value (a number, a
// text or a boolean), never larger than it claimed. The bytes are changed in
// place. False, with why, when the container or its records cannot be read or
// a sheet's values still span more than maxCells.
bool fitSheetDimensions(std::string& xls, std::string& why, size_t maxCells = kMaxSheetCells);

} // namespace importer
