// PQUORMSG: the suite's modal message boxes and dialogs.
#pragma once
#include "quor/export.h"
#include "quor/records.h"

// kind 1 errors and notices, 2 information; line2/line3 may be null.
QUOR_API int32_t QuorMessage(const char* caption, const char* line1, const char* line2,
                             const char* line3, int32_t kind, int32_t reserved1,
                             int32_t reserved2, uint8_t autoMousePos);
// Explains a nonzero code returned by "PQUORSTD.DLL" or "PQUORREG.DLL".
QUOR_API int32_t QuorErrorMessage(const char* libraryFile, int32_t code);
// Result 1 = confirmed; the choice is then in *listNo and *mode.
QUOR_API int32_t ShowCregistForm(int32_t tool, uint16_t* listNo, uint8_t* mode,
                                 const quor::ListDirectory* directory);
QUOR_API int32_t ShowQuorVersion(const char* programPath, const char* title);

namespace quor {
using QuorMessageProc = int32_t (*)(const char*, const char*, const char*, const char*, int32_t,
                                    int32_t, int32_t, uint8_t);
using QuorErrorMessageProc = int32_t (*)(const char*, int32_t);
using ShowCregistFormProc = int32_t (*)(int32_t, uint16_t*, uint8_t*, const ListDirectory*);
using ShowQuorVersionProc = int32_t (*)(const char*, const char*);
} // namespace quor
