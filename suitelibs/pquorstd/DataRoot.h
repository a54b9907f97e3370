// The suite's data folder (DataRoot) as the store sees it.
#pragma once

#include <string>

namespace quorstd {

// Empty when no data folder can be named. The suite hands out paths as CP932
// bytes; this is the file system's form.
std::string dataRoot();

// A CP932 path from a caller in the file system's form.
std::string localPathFromCp932(const char* path);

} // namespace quorstd
