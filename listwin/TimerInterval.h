// The scroll timer's interval for a stored speed. A damaged store can hold a
// MilliSecPerRow of 0 or less; a 0 ms timer would fire on every pass of the
// event loop and keep a core busy while a list is open, so the interval is at
// least 1 ms, the fastest speed there is.
#pragma once

#include <cstdint>

namespace listwin {

int timerIntervalFor(int32_t milliSecPerRow);

} // namespace listwin
