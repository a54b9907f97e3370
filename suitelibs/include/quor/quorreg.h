// PQUORREG: registry store, key paths, suite name tables, data folder.
#pragma once
#include "quor/export.h"
#include "quor/records.h"

// Result 0 = table filled with the suite tools' mutex names.
QUOR_API int32_t GetMutexName(quor::SuiteNameTable* table);
// Result 0 = filled; entry i is the frame of suite tool i registered in the
// message layer, or 0.
QUOR_API int32_t GetQuorAppHandle(quor::SuiteWindowTable* table);
// Result 0 = filled with window names (entry 0 the menu's, entry 5 this tool's).
QUOR_API int32_t GetWindowName(quor::SuiteNameTable* table);
// tool 255 = the suite's common key; result 0 = *keyPath valid while loaded.
QUOR_API int16_t GetRegKeyName(int32_t tool, int32_t* unused, const char** keyPath);
QUOR_API bool GeneralRegReadInteger(const char* keyPath, const char* valueName, int32_t* value);
// *text = null when the value is missing; valid until the next call on this thread.
QUOR_API int32_t GeneralRegReadString(const char* keyPath, const char* valueName, const char** text);
// Writes a text value; true = written. Used by the toolbar layout store.
QUOR_API bool GeneralRegWriteString(const char* keyPath, const char* valueName, const char* text);
// Removes a key and every key below it; true = the store was written.
QUOR_API bool GeneralRegDeleteKey(const char* keyPath);
// Writes and key removals of this thread between a begin and its end go to the
// store in one atomic rewrite at the end: the store then holds all of them or,
// when the end fails or the process dies first, none. Reads on this thread see
// the pending changes. Updates nest; the outermost end writes. The end's
// result tells whether the store holds the changes; false without a begin.
QUOR_API bool GeneralRegBeginUpdate(void);
QUOR_API bool GeneralRegEndUpdate(void);
QUOR_API bool QuorRegReadInteger(int32_t tool, const char* valueName, int32_t* value);
QUOR_API bool QuorRegWriteInteger(int32_t tool, const char* valueName, int32_t value);
// Result 0 = *path is the suite's data folder (DataRoot).
QUOR_API int32_t GetQuorPath(const char** path);
// For tools run on a chosen data folder: from now on GetQuorPath gives `path`
// (CP932, absolute) in this process; nothing is stored. Null clears it.
QUOR_API int32_t SetQuorPathOverride(const char* path);

namespace quor {
using GetMutexNameProc = int32_t (*)(SuiteNameTable*);
using GetQuorAppHandleProc = int32_t (*)(SuiteWindowTable*);
using GetWindowNameProc = int32_t (*)(SuiteNameTable*);
using GetRegKeyNameProc = int16_t (*)(int32_t, int32_t*, const char**);
using GeneralRegReadIntegerProc = bool (*)(const char*, const char*, int32_t*);
using GeneralRegReadStringProc = int32_t (*)(const char*, const char*, const char**);
using GeneralRegWriteStringProc = bool (*)(const char*, const char*, const char*);
using GeneralRegDeleteKeyProc = bool (*)(const char*);
using GeneralRegBeginUpdateProc = bool (*)();
using GeneralRegEndUpdateProc = bool (*)();
using QuorRegReadIntegerProc = bool (*)(int32_t, const char*, int32_t*);
using QuorRegWriteIntegerProc = bool (*)(int32_t, const char*, int32_t);
using GetQuorPathProc = int32_t (*)(const char**);
} // namespace quor
