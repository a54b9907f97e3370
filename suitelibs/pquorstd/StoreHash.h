// The hashes both stores keep beside their rows (StoreChecksums.h says why):
// a bar series' hash seeded with its row id, and one hash per small table
// over its rows in primary key order. A table hash tags every value with
// SQLite's type code, so a server's table and the file's table of the same
// rows carry the same checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorstd {

uint64_t barsChecksum(int64_t rowId, const void* blob, size_t bytes);

// The stored form: both stores keep signed 64-bit integers.
inline int64_t storedChecksum(uint64_t checksum) { return int64_t(checksum); }

class RowHasher {
public:
    RowHasher();
    ~RowHasher();
    RowHasher(const RowHasher&) = delete;
    RowHasher& operator=(const RowHasher&) = delete;

    void integer(int64_t value);
    void real(double value);
    void blob(const void* data, int64_t bytes);
    void text(const void* data, int64_t bytes);
    void null();
    uint64_t digest() const;

private:
    void bytes(unsigned char type, const void* data, int64_t bytes);
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quorstd
