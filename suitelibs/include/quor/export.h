/*
 * Gives suite functions C linkage, and exports them only when the library itself is built.
 */
#pragma once
#if defined(QUOR_BUILDING_LIBRARY)
#define QUOR_API extern "C" __attribute__((visibility("default")))
#else
#define QUOR_API extern "C"
#endif
