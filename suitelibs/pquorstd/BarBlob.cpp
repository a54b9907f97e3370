#include "BarBlob.h"

#include <cstring>

#include "StoreChecksums.h"
#include "quor/quorerrors.h"

namespace quorstd {

int decodeBarsBlob(const StoredBars& stored, bool checked, quor::BarRecord* out, int capacity,
                   uint16_t& count)
{
    count = 0;
    const size_t buffer = sizeof(quor::BarRecord) * size_t(capacity > 0 ? capacity : 0);
    if (buffer)
        std::memset(static_cast<void*>(out), 0, buffer);
    const int record = int(sizeof(quor::BarRecord));
    if (capacity < 0 || stored.bytes < 0 || stored.bytes % record != 0
        || stored.bytes / record > capacity || (stored.bytes > 0 && !stored.blob)
        || (checked
            && (!stored.hasChecksum
                || storedChecksum(barsChecksum(stored.rowId, stored.blob, size_t(stored.bytes)))
                       != stored.checksum)))
        return quor::ErrDatabasePartDamaged;
    if (stored.bytes > 0)
        std::memcpy(static_cast<void*>(out), stored.blob, size_t(stored.bytes));
    count = uint16_t(stored.bytes / record);
    return count == 0 ? quor::ErrNoData : quor::Ok;
}

} // namespace quorstd
