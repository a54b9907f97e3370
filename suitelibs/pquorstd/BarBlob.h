// A stored bar series as the store hands it out: the blob must hold whole
// BarRecords, fit the caller's buffer and, in a checked store, match its
// checksum; anything else is damage and never passes for bars.
#pragma once

#include <cstdint>

#include "quor/records.h"

namespace quorstd {

struct StoredBars {
    int64_t rowId = 0;
    const void* blob = nullptr;
    int bytes = 0;
    bool hasChecksum = false; // the checksum column holds an integer
    int64_t checksum = 0;
};

// Copies the bars into out[0..capacity) and sets count. Ok, ErrNoData (an
// empty series) or ErrDatabasePartDamaged (out is then all zero and count 0).
int decodeBarsBlob(const StoredBars& stored, bool checked, quor::BarRecord* out, int capacity,
                   uint16_t& count);

} // namespace quorstd
