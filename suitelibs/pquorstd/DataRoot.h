// The suite's data folder (DataRoot) as the store sees it.
#pragma once

#include <string>

namespace quorstd {

// Empty when no data folder can be named.
std::string dataRoot();

} // namespace quorstd
