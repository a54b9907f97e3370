/*
 * Builds the has-data table by reading each held code's index record from the store.
 */
#include "market/HasDataFill.h"

#include "market/CodeRecord.h"

namespace market {

void fillHasDataTable(quor::GetIndexDataProc getIndexData, HasDataTable& table)
{
    for (int code = 0; code < quor::kCodeSpace; ++code) {
        quor::IndexRecord record{};
        // Codes that are not held, and 9999, keep the zeroed record, so their entry is 0.
        if (code != kEndOfListCode && quor::isHeldCode(code))
            getIndexData(static_cast<uint16_t>(code), &record);
        table[static_cast<std::size_t>(code)] = record.DataNo >= 1 ? 1 : 0;
    }
}

} // namespace market
