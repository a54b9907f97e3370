/*
 * Checks a stored bar blob against the caller's buffer and, in a checked store, its checksum, then
 * copies it into out as BarRecords with the unused tail zeroed.
 */
#include "BarBlob.h"

#include <cstring>

#include "StoreHash.h"
#include "quor/quorerrors.h"

namespace quorstd {

int decodeBarsBlob(const StoredBars& stored, bool checked, quor::BarRecord* out, int capacity,
                   uint16_t& count)
{
    count = 0;
    // Capacity is clamped at zero so that a negative capacity yields a zero-sized buffer and no
    // memset below.
    const size_t buffer = sizeof(quor::BarRecord) * size_t(capacity > 0 ? capacity : 0);
    const int record = int(sizeof(quor::BarRecord));
    // A blob must hold whole records. For example, a blob of two and a half records fails the
    // modulus test, and more records than capacity fail the next test.
    if (capacity < 0 || stored.bytes < 0 || stored.bytes % record != 0
        || stored.bytes / record > capacity || (stored.bytes > 0 && !stored.blob)
        || (checked
            && (!stored.hasChecksum
                || storedChecksum(barsChecksum(stored.rowId, stored.blob, size_t(stored.bytes)))
                       != stored.checksum))) {
        // On damage the whole buffer is cleared, so no partial series reaches the caller.
        if (buffer)
            std::memset(static_cast<void*>(out), 0, buffer);
        return quor::ErrDatabasePartDamaged;
    }
    // Each byte of out written once: the series, then zeros after it.
    const size_t bytes = size_t(stored.bytes);
    if (bytes > 0)
        std::memcpy(static_cast<void*>(out), stored.blob, bytes);
    if (buffer > bytes)
        std::memset(reinterpret_cast<char*>(out) + bytes, 0, buffer - bytes);
    count = uint16_t(stored.bytes / record);
    // An empty blob still gets a zeroed buffer but reports ErrNoData.
    return count == 0 ? quor::ErrNoData : quor::Ok;
}

} // namespace quorstd
