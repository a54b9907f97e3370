/*
 * Computes the checksums kept beside the stored rows, with XXH3. barsChecksum hashes a whole
 * series blob in one call, seeded with its row id; RowHasher streams a table's values into one
 * XXH3 state, each value as a one-byte type tag and then its bytes, and digest reads the hash so
 * far. Blobs and text also carry their length, so adjacent values cannot run together.
 */
#include "StoreHash.h"

#include <xxhash.h>

namespace quorstd {

namespace {

// SQLite's fundamental type codes, the tags of the stored table hashes.
constexpr unsigned char kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5;

} // namespace

struct RowHasher::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

uint64_t barsChecksum(int64_t rowId, const void* blob, size_t bytes)
{
    // An empty blob hands XXH3 "" rather than a possibly null pointer; the length of zero still
    // decides the hash.
    return XXH3_64bits_withSeed(bytes ? blob : "", bytes, uint64_t(rowId));
}

RowHasher::RowHasher() : state_(std::make_unique<State>()) { XXH3_64bits_reset(state_->xxh); }

RowHasher::~RowHasher() = default;

void RowHasher::integer(int64_t value)
{
    XXH3_64bits_update(state_->xxh, &kInteger, 1);
    // The value's raw in-memory bytes, so the digest follows the host's byte order.
    XXH3_64bits_update(state_->xxh, &value, sizeof value);
}

void RowHasher::real(double value)
{
    XXH3_64bits_update(state_->xxh, &kFloat, 1);
    XXH3_64bits_update(state_->xxh, &value, sizeof value);
}

void RowHasher::blob(const void* data, int64_t count) { bytes(kBlob, data, count); }

void RowHasher::text(const void* data, int64_t count) { bytes(kText, data, count); }

void RowHasher::bytes(unsigned char type, const void* data, int64_t count)
{
    XXH3_64bits_update(state_->xxh, &type, 1);
    // The 64-bit length goes before the bytes: "ab" then "c" and "a" then "bc" hash differently.
    XXH3_64bits_update(state_->xxh, &count, sizeof count);
    if (data && count > 0)
        XXH3_64bits_update(state_->xxh, data, size_t(count));
}

void RowHasher::null() { XXH3_64bits_update(state_->xxh, &kNull, 1); }

uint64_t RowHasher::digest() const { return XXH3_64bits_digest(state_->xxh); }

} // namespace quorstd
