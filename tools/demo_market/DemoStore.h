// Opening and closing a generated folder's store through PQUORSTD, for the
// tests and benchmarks that read one back (DataRoot as PQUORREG gives it).
#pragma once

#include <cstdint>

namespace demo {

// The eight Open* calls in the program's order; the first nonzero result, else 0.
int32_t openStoreFiles();
// The eight Close* calls.
void closeStoreFiles();

} // namespace demo
