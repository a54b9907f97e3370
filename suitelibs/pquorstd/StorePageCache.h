// The store file's pages read once per process and shared by every
// read-only connection to it, through the "velkora-shared-pages" VFS. Each
// connection used to read and cache every page itself: nine loading lists
// read each page nine times, with a system call and a copy each time.
//
// The pages are read into memory of our own rather than mapped: a map of a
// file that another program truncates in place faults (SIGBUS) where a read
// just comes back short and the store reads as damaged.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

struct sqlite3;

namespace quorstd {

class StorePageCache {
public:
    // For the regular file open as fd (held through a duplicate of its own);
    // null when it is no regular file.
    static std::shared_ptr<const StorePageCache> make(int fd);
    ~StorePageCache();
    StorePageCache(const StorePageCache&) = delete;
    StorePageCache& operator=(const StorePageCache&) = delete;

    // The bytes [offset, offset + size) of the file, or null when they are not
    // one whole aligned page of the file's page size (the first size asked)
    // or cannot be read whole, or the cache is full (64 MB), or it is asked
    // for the first time. A page stays from its second request on: the
    // file is never written in place (a new
    // store is renamed over it), and every connection holds its shared lock,
    // which keeps SQLite from writing it.
    const unsigned char* page(int64_t offset, int size) const;

private:
    StorePageCache(int fd, size_t fileSize) : fd_(fd), fileSize_(fileSize) {}
    bool sizePages(int size) const;
    // Marks a slot whose page was asked for once and not kept.
    static unsigned char* seenOnce() { return reinterpret_cast<unsigned char*>(&seenOnceMark_); }
    static inline char seenOnceMark_ = 0;

    const int fd_;
    const size_t fileSize_;
    mutable std::once_flag sized_;
    mutable size_t pageSize_ = 0;
    mutable size_t pageCount_ = 0;
    mutable std::unique_ptr<std::atomic<unsigned char*>[]> pages_;
    mutable std::atomic<size_t> kept_{0};
};

// The VFS name to open read-only connections with. Until a cache is attached
// such a connection reads as the default VFS does.
const char* sharedPagesVfs();

// Serves db's main file from cache from now on. The caller vouches that the
// cache reads the very file db opened (the same inode).
void attachStorePageCache(sqlite3* db, const std::shared_ptr<const StorePageCache>& cache);

} // namespace quorstd
