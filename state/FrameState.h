// Run-time state of the frame shared with the list windows and their workers'
// bookkeeping. Touched on the user-interface thread only.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace app {

constexpr int kMaxListWindows = 9;
constexpr int kWorkerSlots = 10;

struct FrameState {
    int32_t OpenListCount = 0;        // list windows created and not yet destroyed
    bool SelectionDialogOpen = false; // true only while the run command shows the dialog
    std::array<uint8_t, kWorkerSlots> RunningWorkerSlots{}; // 1 = marked by a loading list window
    int32_t RunningWorkerCount = 0;
    QByteArray ListCaption;           // CP932 caption of the next list window

    void reset()
    {
        SelectionDialogOpen = false;
        RunningWorkerSlots.fill(0);
        RunningWorkerCount = 0;
        OpenListCount = 0;
    }
};

} // namespace app
