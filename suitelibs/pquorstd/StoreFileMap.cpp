/*
 * Provides a SQLite VFS that wraps the default one and serves memory-mapped page fetches from a
 * StoreFileMap. Each wrapped file puts a small header in front of the default VFS's file and
 * forwards every method to it, except xFileControl and xFetch. A connection opened with
 * mappedReadVfs() reads normally until attachStoreFileMap hands it a shared map through a private
 * file-control code. From then on, whole pages are served from mmap regions that all connections
 * sharing the map reuse. Each page is mapped on first use and stays mapped until the last holder
 * of the map releases it.
 */
#include "StoreFileMap.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorstd {

namespace {

// A private file-control code of this VFS (SQLite's own codes stay far below).
constexpr int kAttachMapOp = 0x56454c4b;

// SQLite allocates szOsFile bytes for each open file and runs no constructors, so the header holds
// only plain pointers.
struct MappedFile {
    sqlite3_file base;
    // The shared_ptr lives on the heap because the raw file memory cannot hold one. It is freed in
    // fileClose or replaced in fileControl.
    std::shared_ptr<const StoreFileMap>* map; // owned; null until attached
    // The default VFS's file follows this header in the same allocation.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(MappedFile) % 8 == 0, "the default VFS's file must stay aligned");

MappedFile* mapped(sqlite3_file* file) { return reinterpret_cast<MappedFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return mapped(file)->real(); }

// The real file is closed first, then this connection's reference to the map is dropped. The pages
// themselves are unmapped only when the last reference goes.
int fileClose(sqlite3_file* file)
{
    const int rc = real(file)->pMethods->xClose(real(file));
    delete mapped(file)->map;
    mapped(file)->map = nullptr;
    return rc;
}
// This and the methods below forward unchanged to the default VFS's file.
int fileRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int fileWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xWrite(real(f), p, n, o); }
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int fileSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int fileUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int fileReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fileSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fileCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void fileShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }

int fileControl(sqlite3_file* f, int op, void* arg)
{
    // The argument points to a shared_ptr. A copy replaces any map attached before, and an empty
    // pointer detaches the map.
    if (op == kAttachMapOp) {
        const auto& map = *static_cast<const std::shared_ptr<const StoreFileMap>*>(arg);
        delete mapped(f)->map;
        mapped(f)->map = map ? new std::shared_ptr<const StoreFileMap>(map) : nullptr;
        return SQLITE_OK;
    }
    // Every other code, SQLite's own included, still reaches the default VFS.
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

// A page beyond the map (or before a map is attached) is read as usual.
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;
    // A null page from the map makes SQLite fall back to xRead. The method always returns
    // SQLITE_OK, so a failed mapping is never an error.
    if (const std::shared_ptr<const StoreFileMap>* map = mapped(f)->map)
        *out = const_cast<unsigned char*>((*map)->page(offset, amount));
    return SQLITE_OK;
}
// There is nothing to release, because fetched pages stay mapped as long as the StoreFileMap
// lives.
int fileUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 is needed for SQLite to call xShm*, xFetch and xUnfetch. The entries follow
// sqlite3_io_methods order.
const sqlite3_io_methods kMethods = {
    3,           fileClose,   fileRead,        fileWrite,           fileTruncate, fileSync,
    fileSize,    fileLock,    fileUnlock,      fileReserved,        fileControl,  fileSectorSize,
    fileCharacteristics,      fileShmMap,      fileShmLock,         fileShmBarrier, fileShmUnmap,
    fileFetch,   fileUnfetch,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* realVfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    MappedFile* f = mapped(file);
    // The wrapper's methods stay null until the real open has produced a version-3 file, so SQLite
    // never calls fileClose on a header that wraps nothing.
    f->base.pMethods = nullptr;
    f->map = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, f->real(), flags, outFlags);
    // Only a file whose methods have every entry ours forward to is wrapped.
    if (f->real()->pMethods && f->real()->pMethods->iVersion >= 3)
        f->base.pMethods = &kMethods;
    else if (f->real()->pMethods && rc == SQLITE_OK) {
        // The wrapper's methods are null here, so SQLite will not close this file. It has to be
        // closed before CANTOPEN is returned.
        f->real()->pMethods->xClose(f->real());
        return SQLITE_CANTOPEN;
    }
    return rc;
}

sqlite3_vfs* registeredVfs()
{
    // Static storage keeps the registered VFS valid for the whole process, as SQLite requires.
    static sqlite3_vfs vfs;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = "velkora-mapped";
        vfs.pNext = nullptr;
        // vfsOpen finds the default VFS through pAppData. Registering with 0 leaves the default
        // VFS unchanged.
        vfs.pAppData = base;
        // On a 64-bit build the header is two pointers, 16 bytes. If the default VFS asks for 120
        // bytes, each file gets 136.
        vfs.szOsFile = int(sizeof(MappedFile)) + base->szOsFile;
        vfs.xOpen = vfsOpen;
        sqlite3_vfs_register(&vfs, 0);
    });
    return &vfs;
}

} // namespace

std::shared_ptr<const StoreFileMap> StoreFileMap::make(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    // The map keeps its own descriptor, so the caller may close theirs. The file size is fixed at
    // this point.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return std::shared_ptr<const StoreFileMap>(new StoreFileMap(own, size_t(st.st_size)));
}

bool StoreFileMap::sizePages(int size) const
{
    // The first caller fixes the page size. It must be a multiple of the OS page size because mmap
    // offsets must be aligned. If that first size is invalid, pageSize_ stays 0 and every later
    // call is false.
    std::call_once(sized_, [&] {
        const long osPage = ::sysconf(_SC_PAGESIZE);
        if (size <= 0 || osPage <= 0 || size % osPage != 0)
            return;
        pageSize_ = size_t(size);
        // With 4096-byte pages, a file of 1,050,000 bytes gives 256 slots. The 1,424 bytes after
        // them are never mapped and are read as usual.
        pageCount_ = fileSize_ / pageSize_;
        pages_ = std::make_unique<std::atomic<const unsigned char*>[]>(pageCount_);
    });
    return pageSize_ != 0 && size_t(size) == pageSize_;
}

const unsigned char* StoreFileMap::page(int64_t offset, int size) const
{
    if (offset < 0 || !sizePages(size) || size_t(offset) % pageSize_ != 0)
        return nullptr;
    const size_t index = size_t(offset) / pageSize_;
    if (index >= pageCount_)
        return nullptr;
    std::atomic<const unsigned char*>& slot = pages_[index];
    if (const unsigned char* mapped = slot.load(std::memory_order_acquire))
        return mapped;
    // MAP_POPULATE faults the page in at once, so the first access does not stall SQLite.
    void* made = ::mmap(nullptr, pageSize_, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, off_t(offset));
    if (made == MAP_FAILED)
        return nullptr;
    const unsigned char* expected = nullptr;
    // Two connections may map the same page at once. The loser unmaps its copy and returns the
    // winner's pointer, which the failed exchange left in expected.
    if (slot.compare_exchange_strong(expected, static_cast<const unsigned char*>(made), std::memory_order_acq_rel))
        return static_cast<const unsigned char*>(made);
    ::munmap(made, pageSize_); // another connection mapped it first
    return expected;
}

StoreFileMap::~StoreFileMap()
{
    // Relaxed loads suffice because the last reference is going away and no connection can still
    // be mapping pages.
    for (size_t i = 0; i < pageCount_; ++i)
        if (const unsigned char* mapped = pages_[i].load(std::memory_order_relaxed))
            ::munmap(const_cast<unsigned char*>(mapped), pageSize_);
    ::close(fd_);
}

// Registers the VFS on first call. The name is meant for sqlite3_open_v2.
const char* mappedReadVfs() { return registeredVfs()->zName; }

void attachStoreFileMap(sqlite3* db, const std::shared_ptr<const StoreFileMap>& map)
{
    auto copy = map;
    // The main database file gets its own copy of the shared_ptr through fileControl. The local
    // copy only carries it there.
    sqlite3_file_control(db, "main", kAttachMapOp, &copy);
}

} // namespace quorstd
