// Error codes of PQUORREG and PQUORSTD; PQUORMSG's QuorErrorMessage explains each.
#pragma once
#include <cstdint>

namespace quor {
enum ErrorCode : int32_t {
    Ok = 0,
    // PQUORSTD
    ErrNotOpen = 101,        // a query before the data files were opened
    ErrNoDatabase = 102,     // the market database file does not exist (or its server cannot be reached)
    ErrDatabaseDamaged = 103,// the database cannot be read or has the wrong schema
    ErrUnknownCode = 104,    // no such issue code or data number
    ErrBadArgument = 105,    // a null pointer or an argument out of range
    ErrNoData = 106,         // the issue or series has no bars of that period
    ErrFileNotFound = 107,   // a list file does not exist
    ErrFileDamaged = 108,    // a list file cannot be read as a list
    ErrWriteFailed = 109,    // a list file could not be written
    ErrIo = 110,             // another input/output failure
    ErrDatabaseDenied = 111, // the user may not read the market database file
    ErrDatabasePartDamaged = 112, // the opened database reads back damaged in a part
                                  // (a page, a row the issue table promises, a bar series)
    ErrStoreTimeout = 113,   // the market store's server did not answer in time
    ErrStoreTooNew = 114,    // the store was written by a newer program (its schema is newer)
    ErrStoreNotPermitted = 115, // the server's role may not read the store's tables
    ErrStoreIncomplete = 116,   // the server's database lacks some of the store's tables
    ErrStoreConfInvalid = 117,  // the data folder's store.conf cannot be used (not a regular file,
                                // too large, not a connection string)
    // PQUORREG
    ErrRegNoTool = 201,      // tool number outside the suite's tables
    ErrRegStore = 202,       // the registry store cannot be read or written
    ErrRegNoWindows = 203,   // the message layer could not be asked
    ErrRegBadArgument = 204, // a null pointer where a buffer or text is required
};

// The codes that speak of the market database itself (its file or its server): the store, not one
// issue, cannot be read (as it was written).
constexpr bool isStoreFileError(int32_t code)
{
    return code == ErrNoDatabase || code == ErrDatabaseDamaged || code == ErrDatabaseDenied
           || code == ErrDatabasePartDamaged || code == ErrStoreTimeout || code == ErrStoreTooNew || code == ErrStoreNotPermitted
           || code == ErrStoreIncomplete || code == ErrStoreConfInvalid;
}
} // namespace quor
