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
    // The ranking the last list was given, for the next list (listwin/RankingChoice.h).
    int32_t RankSortColumn = -1;   // -1 the list's own order, else the grid column (20 the rate)
    int32_t RankSortOrder = 0;     // 0 descending, 1 ascending
    int32_t RankFilterKind = 0;    // 0 every row, else rows::FilterKind
    int32_t RankFilterLimit = -1;  // the filter's threshold in hundredths; -1 its default
    bool ShowRiseRate = false;     // the 騰落率 column is shown
};

} // namespace app
