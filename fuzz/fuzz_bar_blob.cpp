// A stored bar series (the store's blob and checksum) up to the row it makes:
// the blob is checked as the store checks it, and bars that pass go through
// the list's row values and cell texts.
//
// Input: 8 bytes of settings, then (when settings[7] is odd) a 524-byte price
// limit table, then the blob. settings: [0] bit 0 checked store, bit 1 the
// stored checksum is right; [1..2] issue code; [3] bar period 1..3;
// [4] price scale; [5] attribute; [6] bit 0 tentou member.
#include <cstring>
#include <vector>

#include "BarBlob.h"
#include "StoreChecksums.h"
#include "quor/quorerrors.h"
#include "rows/CellTexts.h"
#include "rows/RowValues.h"
#include "tests/rows/RowFixtures.h"

namespace {

const rowfix::Tables& baseTables()
{
    static const rowfix::Tables tables(20051215);
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const uint8_t* settings = data;
    data += 8;
    size -= 8;
    rowfix::Tables tables = baseTables();
    if (settings[7] & 1) {
        if (size < sizeof(quor::PriceLimitTable))
            return 0;
        std::memcpy(&tables.limits, data, sizeof(quor::PriceLimitTable));
        data += sizeof(quor::PriceLimitTable);
        size -= sizeof(quor::PriceLimitTable);
    }
    const int code = (settings[1] << 8 | settings[2]) % 9999;
    const uint8_t period = uint8_t(1 + settings[3] % 3);
    tables.attributes[size_t(code)] = int8_t(settings[5]);
    tables.tentou[size_t(code)] = settings[6] & 1;

    quorstd::StoredBars stored;
    stored.rowId = code * 4 + period;
    stored.blob = size ? data : nullptr;
    stored.bytes = int(size);
    stored.hasChecksum = true;
    stored.checksum = (settings[0] & 2) ? quorstd::storedChecksum(quorstd::barsChecksum(stored.rowId, data, size))
                                        : int64_t(settings[1]) << 40 | settings[2];
    const int capacity = period == 1 ? quor::kDayBars : quor::kWeekBars;
    std::vector<quor::BarRecord> bars(static_cast<size_t>(capacity));
    uint16_t count = 0;
    const int rc = quorstd::decodeBarsBlob(stored, settings[0] & 1, bars.data(), capacity, count);
    if ((rc == quor::Ok) != (count > 0) || count > capacity)
        __builtin_trap();
    if (rc != quor::Ok)
        return 0;

    const quor::IndexRecord index{1, '0', 0, 3, settings[4], {0, 0}};
    const rows::RowTables view = tables.view();
    const rows::BarSeries series{bars.data(), count};
    rows::RowValues row;
    if (rows::computeRowValues(code, index, period, series, series, view, {}, nullptr, row)
        != rows::RowResult::Computed)
        __builtin_trap(); // a series with bars always makes a row
    rows::updateRowCells(row, period, view);
    return 0;
}
