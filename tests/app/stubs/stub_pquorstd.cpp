// A PQUORSTD stand-in for the eight open and eight close procedures; a variant
// built with STUB_OMIT_<procedure> lacks that procedure.
#include "StubControl.h"

#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {
StubStdControl control{};
// Logs the procedure name when a hook is set and returns the test's chosen result unchanged.
int32_t step(const char* name, int32_t result)
{
    if (control.log)
        control.log(name);
    return result;
}
} // namespace

STUB_API StubStdControl* StubStdControlBlock() { return &control; }

// Defines an exported no-argument procedure that logs its own name (through #name) and returns
// slot `index` of `array`; slots 0 to 7 follow the Part bit order, and since the block starts
// zeroed each procedure returns 0 until a test sets its slot.
#define STUB_STATUS(name, array, index)                                                        \
    STUB_API int32_t name(void) { return step(#name, control.array[index]); }

#ifndef STUB_OMIT_OpenIndexFile
// A variant built with STUB_OMIT_OpenIndexFile has no such symbol, so resolving it by name fails;
// OpenMonthDataFile and CloseIndexFile can be left out the same way.
STUB_STATUS(OpenIndexFile, openResults, 0)
#endif
STUB_STATUS(OpenMeigaraFile, openResults, 1)
STUB_STATUS(OpenShinIndexFile, openResults, 2)
STUB_STATUS(OpenShinDataFile, openResults, 3)
STUB_STATUS(OpenDayDataFile, openResults, 4)
STUB_STATUS(OpenWeekDataFile, openResults, 5)
#ifndef STUB_OMIT_OpenMonthDataFile
STUB_STATUS(OpenMonthDataFile, openResults, 6)
#endif
STUB_STATUS(OpenKenriFile, openResults, 7)
#ifndef STUB_OMIT_CloseIndexFile
STUB_STATUS(CloseIndexFile, closeResults, 0)
#endif
STUB_STATUS(CloseMeigaraFile, closeResults, 1)
STUB_STATUS(CloseShinIndexFile, closeResults, 2)
STUB_STATUS(CloseShinDataFile, closeResults, 3)
STUB_STATUS(CloseDayDataFile, closeResults, 4)
STUB_STATUS(CloseWeekDataFile, closeResults, 5)
STUB_STATUS(CloseMonthDataFile, closeResults, 6)
STUB_STATUS(CloseKenriFile, closeResults, 7)
