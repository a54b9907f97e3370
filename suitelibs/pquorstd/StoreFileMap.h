// The store file's pages mapped once per process, shared by every read-only
// connection to it. Through the "velkora-mapped" VFS a connection reads its
// pages straight from these maps instead of copying each with a system call.
// SQLite's own memory map is one per connection: nine loading lists mapped
// the file nine times and faulted every page in nine times.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

struct sqlite3;

namespace quorstd {

class StoreFileMap {
public:
    // For the regular file open as fd (held through a duplicate of its own);
    // null when it is no regular file.
    static std::shared_ptr<const StoreFileMap> make(int fd);
    ~StoreFileMap();
    StoreFileMap(const StoreFileMap&) = delete;
    StoreFileMap& operator=(const StoreFileMap&) = delete;

    // The bytes [offset, offset + size) of the file, or null when they are not
    // one whole aligned page of the file's page size (the first size asked).
    // Each page is mapped alone on its first request: in one map of the whole
    // file the kernel maps the neighbours of every page read as well (the
    // other periods' series), and the whole store would count in the
    // process's memory once every list has loaded.
    const unsigned char* page(int64_t offset, int size) const;

private:
    StoreFileMap(int fd, size_t fileSize) : fd_(fd), fileSize_(fileSize) {}
    bool sizePages(int size) const;

    const int fd_;
    const size_t fileSize_;
    mutable std::once_flag sized_;
    mutable size_t pageSize_ = 0;
    mutable size_t pageCount_ = 0;
    mutable std::unique_ptr<std::atomic<const unsigned char*>[]> pages_;
};

// The VFS name to open read-only connections with. Until a map is attached
// such a connection reads as the default VFS does.
const char* mappedReadVfs();

// Serves db's main file from map from now on. The caller vouches that map
// holds the very file db opened (the same inode, never written in place).
void attachStoreFileMap(sqlite3* db, const std::shared_ptr<const StoreFileMap>& map);

} // namespace quorstd
