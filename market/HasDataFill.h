// Which issue codes have market data: one GetIndexData per held code but 9999.
#pragma once

#include "market/StartupTables.h"
#include "quor/quorstd.h"

namespace market {

// Entry = 1 when the record's DataNo is at least 1; the call's own status is
// not looked at (a failed call leaves the zeroed record, so no data). Entry
// 9999 is always 0: 9999 is the end mark of the code files, never an issue.
// Entry kEmptyCode is 0 too: that number is no code and is never asked.
void fillHasDataTable(quor::GetIndexDataProc getIndexData, HasDataTable& table);

} // namespace market
