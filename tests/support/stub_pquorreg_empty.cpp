// A PQUORREG that loads but offers none of the suite's procedures.
#include "quor/export.h"

#include <cstdint>

QUOR_API int32_t VelkoraStubMarker(void) { return 0; }
