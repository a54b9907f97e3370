// The eleven membership files of Data/: code records of four characters
// ("7203", "130A") ending in "9999". The whole set is written under temporary names first and each file
// is then renamed into place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace marketfiles {

// The list reads 8000 bytes: 1999 codes and the end record.
constexpr size_t kMembershipLimit = 1999;

// TOSYO1A.DAT ... GAIKOK.DAT by the attribute's market number 1..10, then TOSHIN.DAT.
extern const char* const kMembershipFiles[11];

// The records of codes (held numbers), in the given order, and the end record.
std::string membershipBytes(const std::vector<uint16_t>& codes);

// Writes every named file into folder (created when missing): all of them as
// "<name>.new" flushed to the disk first, then each renamed over its old file.
// A crash before the first rename leaves the old set whole; one between the
// renames leaves some files new and the others old.
bool writeMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                          std::string* error);

// The two halves of writeMembershipFiles, for a caller that replaces another
// file between them: the ".new" files written and flushed, then renamed.
bool prepareMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                            std::string* error);
bool putMembershipFiles(const std::string& folder, const std::map<std::string, std::string>& files,
                        std::string* error);

} // namespace marketfiles
