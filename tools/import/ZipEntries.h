// The entries of a .zip held in memory (a Stooq bulk download), read with
// libarchive. Nothing is written to disk: each regular entry is unpacked into
// memory in turn and handed on, so an archive is read as its files would be.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "InputFiles.h"

namespace importer {

// A .zip is told by its content: a local file header first.
bool isZip(std::string_view bytes);

// Bounds against a decompression bomb: no entry is unpacked beyond entryBytes,
// and no archive beyond totalBytes in all.
struct ZipLimits {
    uint64_t entryBytes = uint64_t(1) << 30;  // 1 GiB
    uint64_t totalBytes = uint64_t(8) << 30;  // 8 GiB
};

// Calls onEntry(path, bytes) for each regular entry in the archive's order,
// and onLeftOut for each entry it does not hand on: links and other
// non-regular entries, entries over the limit, entries libarchive cannot
// unpack (folders are passed over). Either returns false to stop. Reading
// also stops at damage to the archive itself (the entries before it were
// handed on) and at the total limit: the result then says why; it is empty
// when the archive was read to its end or a callback stopped it.
std::string readZipEntries(std::string_view zip, const ZipLimits& limits,
                           const std::function<bool(const std::string& path, std::string_view bytes)>& onEntry,
                           const std::function<bool(const LeftOut& entry)>& onLeftOut);

} // namespace importer
