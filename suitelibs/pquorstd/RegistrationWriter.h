// Adding codes to an individual-registration list (REGISTRY/K39/CREGIST.<nnn>).
//
// Modes: 1 = append the codes that the list does not hold yet, in request
// order; 2 = replace the list's codes by the request's. Codes are held
// numbers (quor/issuecode.h) and written as their four characters ("7203",
// "130A"). Duplicates, 9999 (the end record), the empty slot and numbers that
// are no code are left out; a list holds at most 5000 codes
// (codes beyond that are not added). The header of an existing list is kept;
// a new list gets the title "個別登録<n>". An existing list that cannot be
// read (shorter than its header) is not appended to (ErrFileDamaged), but
// mode 2 replaces it.
//
// The new list is written to a temporary file in the same folder, flushed to
// disk, and renamed over the old one, so a crash at any point leaves either
// the old list or the new one whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorstd {

enum RegistrationMode : uint8_t { RegistrationAppend = 1, RegistrationReplace = 2 };

// Called after the temporary file is complete and before the rename; false
// abandons the write (the temporary file is removed, ErrWriteFailed).
using BeforeRenameHook = std::function<bool(const std::string& temporaryPath)>;

int addToRegistrationList(const std::string& root, int listNo, const uint16_t* codes, int count,
                          uint8_t mode, const BeforeRenameHook& beforeRename = {});

} // namespace quorstd
