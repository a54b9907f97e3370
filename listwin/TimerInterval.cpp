/*
 * Turns a stored speed into a timer interval: 250 stays 250, while 0 or below becomes 1.
 */
#include "listwin/TimerInterval.h"

namespace listwin {

int timerIntervalFor(int32_t milliSecPerRow) { return milliSecPerRow < 1 ? 1 : int(milliSecPerRow); }

} // namespace listwin
