// Process-wide state filled by the frame's creation from the suite libraries.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace app {

constexpr int32_t ToolNumber = 5;

struct SuiteState {
    QByteArray CommonKey;      // CP932 key path of the suite's common key
    QByteArray SettingsKey;    // CP932 key path of this tool; empty when unknown
    uint8_t AutoMousePos = 0;
    QByteArray DataRoot;       // the suite's data folder; empty when unknown
    QByteArray AppTitle = "\x8a\x94\x89\xbf\x88\xea\x97\x97 Velkora 1";       // 株価一覧 Velkora 1
    QByteArray MenuWindowName = "\x83\x81\x83\x6a\x83\x85\x81\x5b Velkora 1"; // メニュー Velkora 1
};

} // namespace app
