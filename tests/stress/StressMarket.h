// What the stress tests share: a demo market in the test's data folder (the
// program's default DataRoot), a selection dialog that asks for every issue
// with data, and a hold on the store's index call that keeps workers loading
// until the test lets them go.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include "app/SelectionDialog.h"
#include "app/TForm1.h"

namespace stresstest {

// $XDG_DATA_HOME/Velkora, where the program looks without a stored QuorPath.
QString dataFolder();
QString storeFile(); // market.db in it
bool makeDemoMarket(int issues, int days, QString* error);
// Another demo market (another seed, its newest day `lastDate`) in `folder`.
bool makeOtherMarket(const QString& folder, int issues, int days, int32_t lastDate, QString* error);

// The code whose index call waits in a worker while the hold is on (the
// frame's own calls run in the main thread and never wait).
void holdCode(uint16_t code);
void releaseHold();
// Workers waiting in the hold right now.
int waitingWorkers();

// The frame's environment: the linked store with the hold in its index call,
// and a selection dialog that lists every code with data for the bar period
// nextPeriod() gives (DWM 0, 1, 2), its caption ending in the data date.
app::FrameEnvironment frameEnvironment();
void setNextPeriod(int dwm);

// The last code with data (every full list reaches it last).
uint16_t lastCodeWithData(const TForm1& frame);

} // namespace stresstest
