#include "StoreHash.h"

#include <cstring>
#include <xxhash.h>

namespace quorstd {

namespace {

// SQLite's fundamental type codes, the tags of the stored table hashes.
constexpr unsigned char kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5;

} // namespace

// The values are gathered and handed to the hash in large pieces: a table is
// thousands of small values, and a streaming update costs far more than the
// bytes it takes. The digest is the same however the bytes are cut.
struct RowHasher::State {
    XXH3_state_t* xxh = XXH3_createState();
    unsigned char pending[16384];
    size_t used = 0;
    ~State() { XXH3_freeState(xxh); }

    void flush()
    {
        if (used > 0)
            XXH3_64bits_update(xxh, pending, used);
        used = 0;
    }
    void add(const void* data, size_t count)
    {
        if (count > sizeof pending - used) {
            flush();
            if (count > sizeof pending) {
                XXH3_64bits_update(xxh, data, count);
                return;
            }
        }
        std::memcpy(pending + used, data, count);
        used += count;
    }
};

uint64_t barsChecksum(int64_t rowId, const void* blob, size_t bytes)
{
    return XXH3_64bits_withSeed(bytes ? blob : "", bytes, uint64_t(rowId));
}

RowHasher::RowHasher() : state_(std::make_unique<State>()) { XXH3_64bits_reset(state_->xxh); }

RowHasher::~RowHasher() = default;

void RowHasher::integer(int64_t value)
{
    state_->add(&kInteger, 1);
    state_->add(&value, sizeof value);
}

void RowHasher::real(double value)
{
    state_->add(&kFloat, 1);
    state_->add(&value, sizeof value);
}

void RowHasher::blob(const void* data, int64_t count) { bytes(kBlob, data, count); }

void RowHasher::text(const void* data, int64_t count) { bytes(kText, data, count); }

void RowHasher::bytes(unsigned char type, const void* data, int64_t count)
{
    state_->add(&type, 1);
    state_->add(&count, sizeof count);
    if (data && count > 0)
        state_->add(data, size_t(count));
}

void RowHasher::null() { state_->add(&kNull, 1); }

uint64_t RowHasher::digest() const
{
    state_->flush();
    return XXH3_64bits_digest(state_->xxh);
}

} // namespace quorstd
