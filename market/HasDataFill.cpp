#include "market/HasDataFill.h"

namespace market {

void fillHasDataTable(quor::GetIndexDataProc getIndexData, HasDataTable& table)
{
    for (int code = 0; code < quor::kCodeSpace - 1; ++code) {
        quor::IndexRecord record{};
        getIndexData(static_cast<uint16_t>(code), &record);
        table[static_cast<std::size_t>(code)] = record.DataNo >= 1 ? 1 : 0;
    }
    table[quor::kCodeSpace - 1] = 0;
}

} // namespace market
