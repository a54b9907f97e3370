/*
 * Maps, grows and pre-faults the anonymous memory beneath LargeArray.
 */
#include "LargeArray.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace importer {

LargeMemory::~LargeMemory()
{
    if (base_)
        ::munmap(base_, size_);
}

void LargeMemory::grow(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    // Rounds the request up to a whole number of 2 MiB pages: 3 MiB becomes 4 MiB, so repeated
    // small requests within one huge page return at once.
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (bytes <= size_)
        return;
    // MREMAP_MAYMOVE lets the block move, so any pointer into the old base is stale after a grow
    // that does real work.
    void* moved = base_ ? ::mremap(base_, size_, bytes, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    base_ = moved;
    size_ = bytes;
    // Only a hint: without huge pages the memory works the same.
    ::madvise(base_, size_, MADV_HUGEPAGE);
}

void populate(void* begin, void* end)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // Begin is rounded up and end down, so only whole pages inside the range are touched; a range
    // within one page gives from >= to and nothing is asked.
    const uintptr_t from = (uintptr_t(begin) + page - 1) / page * page, to = uintptr_t(end) / page * page;
    if (from < to)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)end;
#endif
}

} // namespace importer
