// Window messages between the frame, its list windows and the suite's tools.
// Inside the process they are plain calls (TForm1::windowMessage); WM_SUITELIST
// and WM_SUITECHART also cross processes through the message layer.
#pragma once

#include <cstdint>

namespace frame_messages {

constexpr uint32_t WM_LISTOPENED = 2025;   // a list window is shown; 0, 0
constexpr uint32_t WM_LISTCLOSED = 2026;   // a list window is destroyed; 0, 0
constexpr uint32_t WM_ARRANGELISTS = 2027; // 1 cascade, 2 horizontal, 3 vertical tiling; 0
constexpr uint32_t WM_LISTDONE = 2028;     // a list window's row builder ended; 8, 0
constexpr uint32_t WM_SUITECHART = 6422;   // chart request to the suite's menu window
constexpr uint32_t WM_SUITELIST = 6423;    // a sibling tool's list changed
constexpr uint32_t WM_SYSCOMMAND = 274;

constexpr uint64_t ArrangeCascade = 1;
constexpr uint64_t ArrangeTileHorizontal = 2;
constexpr uint64_t ArrangeTileVertical = 3;
constexpr uint64_t ListDoneWParam = 8;

} // namespace frame_messages
