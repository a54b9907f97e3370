// The program's entry routine: one copy per user (a second start brings the
// running copy to the front and ends), then the frame and the message loop.
#pragma once

#include <memory>

#include "app/CloseSignals.h"
#include "app/TForm1.h"
#include "platform/SingleInstanceLock.h"

namespace app {

struct SingleInstanceClaim {
    bool run = false;   // false: end the program now with exitCode
    int exitCode = 0;
    std::unique_ptr<platform::SingleInstanceLock> lock; // held until the process ends
};

// Loads PQUORREG by name for the mutex name, takes the tool's lock, or, when
// another copy holds it, asks the registry library for the running copy's
// frame and sends it a minimise and a restore. Creates no window.
SingleInstanceClaim claimSingleInstance(const suite::RegistryProcedures& registry);

// What the signals receive runs the frame's exit command: a logout closes the
// frame as the exit command does.
void exitOnCloseSignals(CloseSignals& closeSignals, TForm1& frame);

// The whole routine on an existing QApplication: returns the exit code.
int runEntryRoutine(FrameEnvironment environment = {});

} // namespace app
