// Reading and writing AppSettings through the registry library's integer
// values of tool 5. Each value has a stored form (what the registry holds) and
// a field form (what the program uses); the table of values fixes the order.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "state/AppSettings.h"
#include "quor/quorreg.h"

namespace app {

struct SettingValue {
    const char* name;
    int32_t defaultStored;      // what a failed read counts as
    bool writeResultChecked;    // a failed write of it is reported at the close
    int32_t (*stored)(const AppSettings&);
    void (*load)(AppSettings&, int32_t stored);
    // The stored values the field can hold; any other counts as missing.
    int32_t lowest = std::numeric_limits<int32_t>::min();
    int32_t highest = std::numeric_limits<int32_t>::max();
};

constexpr int kSettingValueCount = 37;

// The values in the order in which they are read and written.
const std::array<SettingValue, kSettingValueCount>& settingValues();

// Presets what stays in force when the read procedure is missing: the scroll
// runs as fast as possible and a step moves one row. Every other field keeps
// its start value.
void presetUnreadSettings(AppSettings& settings);

// Reads every value in table order; a false result, or a stored value outside
// the range its field can hold, gives the value's default.
// Only the active GridFontNo is set; the frame copies it to the pending one.
void readSettings(quor::QuorRegReadIntegerProc read, AppSettings& settings);

// Makes the pending GridFontNo active, then writes every value in table order
// in its stored form. Returns true when a write whose result counts failed.
bool writeSettings(quor::QuorRegWriteIntegerProc write, AppSettings& settings);

// The frame's bounds as stored apart from the record.
struct WindowBounds {
    int32_t MainLeft = 0;
    int32_t MainTop = 0;
    int32_t MainHeight = 0;
    int32_t MainWidth = 0;
};

// 9999 marks a bound that is missing. Reads all four in the order left, top,
// height, width; empty when a read failed or a value is 9999.
struct StoredBounds {
    bool complete = false;
    WindowBounds bounds;
};
StoredBounds readWindowBounds(quor::QuorRegReadIntegerProc read);

// Writes the four bounds in the order left, top, height, width; false when any
// of them failed (all four are attempted).
bool writeWindowBounds(quor::QuorRegWriteIntegerProc write, const WindowBounds& bounds);

} // namespace app
