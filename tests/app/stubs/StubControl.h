// Control blocks of the stub suite libraries used by the frame's tests. A test
// reaches the block of a loaded stub through its exported accessor and decides
// what each procedure returns; every call is logged through `log`.
#pragma once

#include <cstdint>

#include "quor/records.h"

struct StubValue {
    char name[32];
    int32_t value;
    bool present;   // a read finds it
    bool failWrite; // a write of it returns false
};

struct StubRegControl {
    int32_t mutexResult;
    quor::SuiteNameTable mutexNames;
    int32_t windowResult;
    quor::SuiteNameTable windowNames;
    int16_t commonKeyResult;   // GetRegKeyName(255)
    int16_t settingsKeyResult; // GetRegKeyName(5)
    bool autoMousePresent;
    int32_t autoMouse;
    StubValue values[64]; // the integer store of tool 5
    int valueCount;
    char writes[256][32];
    int32_t writeValues[256];
    int writeCount;
    void (*log)(const char* what);
};

struct StubStdControl {
    int32_t openResults[8];
    int32_t closeResults[8];
    void (*log)(const char* what);
};

extern "C" StubRegControl* StubRegControlBlock();
extern "C" StubStdControl* StubStdControlBlock();
using StubRegControlBlockProc = StubRegControl* (*)();
using StubStdControlBlockProc = StubStdControl* (*)();
