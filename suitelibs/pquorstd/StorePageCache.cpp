#include "StorePageCache.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorstd {

namespace {

// SQLite's page sizes are powers of two from 512; aligned_alloc wants a
// multiple of the alignment.
constexpr size_t kPageAlignment = 512;

// Enough for every day series of a full market (about 4,000 pages of 16 KB)
// and the tree above them; lists of other periods read the rest as before.
constexpr size_t kMaxBytes = size_t(64) << 20;

// A private file-control code of this VFS (SQLite's own codes stay far below).
constexpr int kAttachCacheOp = 0x56454c4b;

struct SharedPagesFile {
    sqlite3_file base;
    std::shared_ptr<const StorePageCache>* cache; // owned; null until attached
    // The default VFS's file follows this header in the same allocation.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(SharedPagesFile) % 8 == 0, "the default VFS's file must stay aligned");

SharedPagesFile* shared(sqlite3_file* file) { return reinterpret_cast<SharedPagesFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return shared(file)->real(); }

int fileClose(sqlite3_file* file)
{
    const int rc = real(file)->pMethods->xClose(real(file));
    delete shared(file)->cache;
    shared(file)->cache = nullptr;
    return rc;
}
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
    if (op == kAttachCacheOp) {
        const auto& cache = *static_cast<const std::shared_ptr<const StorePageCache>*>(arg);
        delete shared(f)->cache;
        shared(f)->cache = cache ? new std::shared_ptr<const StorePageCache>(cache) : nullptr;
        return SQLITE_OK;
    }
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

// A page the cache cannot give (or any before a cache is attached) is read as usual.
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;
    if (const std::shared_ptr<const StorePageCache>* cache = shared(f)->cache)
        *out = const_cast<unsigned char*>((*cache)->page(offset, amount));
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,           fileClose,   fileRead,        fileWrite,           fileTruncate, fileSync,
    fileSize,    fileLock,    fileUnlock,      fileReserved,        fileControl,  fileSectorSize,
    fileCharacteristics,      fileShmMap,      fileShmLock,         fileShmBarrier, fileShmUnmap,
    fileFetch,   fileUnfetch,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* realVfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    SharedPagesFile* f = shared(file);
    f->base.pMethods = nullptr;
    f->cache = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, f->real(), flags, outFlags);
    // Only a file whose methods have every entry ours forward to is wrapped.
    if (f->real()->pMethods && f->real()->pMethods->iVersion >= 3)
        f->base.pMethods = &kMethods;
    else if (f->real()->pMethods && rc == SQLITE_OK) {
        f->real()->pMethods->xClose(f->real());
        return SQLITE_CANTOPEN;
    }
    return rc;
}

sqlite3_vfs* registeredVfs()
{
    static sqlite3_vfs vfs;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = "velkora-shared-pages";
        vfs.pNext = nullptr;
        vfs.pAppData = base;
        vfs.szOsFile = int(sizeof(SharedPagesFile)) + base->szOsFile;
        vfs.xOpen = vfsOpen;
        sqlite3_vfs_register(&vfs, 0);
    });
    return &vfs;
}

} // namespace

std::shared_ptr<const StorePageCache> StorePageCache::make(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return std::shared_ptr<const StorePageCache>(new StorePageCache(own, size_t(st.st_size)));
}

bool StorePageCache::sizePages(int size) const
{
    std::call_once(sized_, [&] {
        if (size < int(kPageAlignment) || size % int(kPageAlignment) != 0)
            return;
        pageSize_ = size_t(size);
        pageCount_ = fileSize_ / pageSize_;
        pages_ = std::make_unique<std::atomic<unsigned char*>[]>(pageCount_);
    });
    return pageSize_ != 0 && size_t(size) == pageSize_;
}

const unsigned char* StorePageCache::page(int64_t offset, int size) const
{
    if (offset < 0 || !sizePages(size) || size_t(offset) % pageSize_ != 0)
        return nullptr;
    const size_t index = size_t(offset) / pageSize_;
    if (index >= pageCount_)
        return nullptr;
    std::atomic<unsigned char*>& slot = pages_[index];
    unsigned char* seen = slot.load(std::memory_order_acquire);
    if (seen && seen != seenOnce())
        return seen;
    // A page is kept once it is asked for a second time: a program that reads
    // the store once through (velkora-rows, a single list) would only pay for
    // fresh memory, while the lists after the first find their pages here.
    if (!seen) {
        slot.compare_exchange_strong(seen, seenOnce(), std::memory_order_acq_rel);
        if (!seen || seen == seenOnce())
            return nullptr;
        return seen;
    }
    if (kept_.load(std::memory_order_relaxed) >= kMaxBytes / pageSize_)
        return nullptr; // full: the connection reads and caches the page itself
    auto* made = static_cast<unsigned char*>(std::aligned_alloc(kPageAlignment, pageSize_));
    if (!made)
        return nullptr;
    size_t got = 0;
    while (got < pageSize_) {
        const ssize_t n = ::pread(fd_, made + got, pageSize_ - got, off_t(offset) + off_t(got));
        if (n <= 0 && !(n < 0 && errno == EINTR))
            break;
        if (n > 0)
            got += size_t(n);
    }
    unsigned char* expected = seenOnce();
    if (got == pageSize_ && slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        kept_.fetch_add(1, std::memory_order_relaxed);
        return made;
    }
    std::free(made); // cut short, or another connection read it first
    return got == pageSize_ && expected != seenOnce() ? expected : nullptr;
}

StorePageCache::~StorePageCache()
{
    for (size_t i = 0; i < pageCount_; ++i)
        if (unsigned char* kept = pages_[i].load(std::memory_order_relaxed); kept != seenOnce())
            std::free(kept);
    ::close(fd_);
}

const char* sharedPagesVfs() { return registeredVfs()->zName; }

void attachStorePageCache(sqlite3* db, const std::shared_ptr<const StorePageCache>& cache)
{
    auto copy = cache;
    sqlite3_file_control(db, "main", kAttachCacheOp, &copy);
}

} // namespace quorstd
