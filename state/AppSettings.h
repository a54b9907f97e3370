// The program-wide settings record. Field names are the names of the registry
// values that hold them; read once at start, changed in memory, written once at
// the close.
#pragma once

#include <cstdint>

namespace app {

struct AppSettings {
    int32_t MilliSecPerRow = 0;
    bool SpeedSw = false;   // stored 2 = true
    int32_t Step = 0;
    int32_t MarKetNo = 0;
    int32_t ChkToshoAll = 0;
    int32_t ChkTosho1 = 0;
    int32_t ChkTosho2 = 0;
    int32_t ChkDaisho = 0;
    int32_t ChkShinyo = 0;
    int32_t ChkMeisho = 0;
    int32_t ChkTentou = 0;
    int32_t ChkGaikok = 0;
    int32_t ChkMazors = 0;
    int32_t ChkNasdaq = 0;
    int32_t DWM = 0;        // 0 day, 1 week, 2 month
    int32_t Sisu = 0;
    int32_t CodeSt = 0;     // the code range's bounds: a four-digit code as its number,
    int32_t CodeEn = 0;     // one with letters as the number it is held as (quor/issuecode.h)
    int32_t Eria = 0;
    int32_t StartDockedTo = 0;
    uint16_t CregDlgNo = 0;
    uint8_t CregDlgMode = 0;
    int32_t PrintRight = 0;
    int32_t PrintLeft = 0;
    int32_t PrintTop = 0;
    int32_t PrintBottom = 0;
    bool PrintRMargin = false;
    bool PrintColorFlag = false;
    bool PrintPageFlag = false;
    bool PrintOrientation = false; // true = landscape
    uint8_t WindowStatus = 0;      // 1 = list windows maximised
    int32_t GridFontNo = 0;        // active for the whole run
    int32_t PendingGridFontNo = 0; // chosen for the next start
};

} // namespace app
