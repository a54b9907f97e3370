// A growing array of plain records for the importer's bulk data (millions of
// rows): anonymous memory advised for huge pages, so filling it costs a few
// page faults instead of one per 4 KiB, and grown by remapping the pages
// rather than copying them.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace importer {

// The untyped memory beneath LargeArray.
class LargeMemory {
public:
    LargeMemory() = default;
    ~LargeMemory();
    LargeMemory(const LargeMemory&) = delete;
    LargeMemory& operator=(const LargeMemory&) = delete;

    // At least `bytes`, keeping what is there; throws std::bad_alloc when the
    // system has no more.
    void grow(size_t bytes);
    void* data() const { return base_; }
    size_t size() const { return size_; }

private:
    void* base_ = nullptr;
    size_t size_ = 0;
};

// Asks the system to back [begin, end) with memory now, in one call, rather
// than at one fault per page as it is first written. Only a hint.
void populate(void* begin, void* end);

template <class T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    void push_back(const T& value)
    {
        if (count_ == capacity_) {
            memory_.grow(count_ ? count_ * sizeof(T) * 2 : kFirstBytes);
            capacity_ = memory_.size() / sizeof(T);
        }
        static_cast<T*>(memory_.data())[count_++] = value;
    }
    size_t size() const { return count_; }
    const T& operator[](size_t i) const { return static_cast<const T*>(memory_.data())[i]; }
    T& operator[](size_t i) { return static_cast<T*>(memory_.data())[i]; }

private:
    static constexpr size_t kFirstBytes = size_t(4) << 20;
    LargeMemory memory_;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

} // namespace importer
