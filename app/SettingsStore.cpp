#include "app/SettingsStore.h"

#include "app/SuiteState.h"

namespace app {

namespace {

constexpr int32_t kMissingBound = 9999;

// Plain 32-bit values: stored as they are.
#define VK_PLAIN(field, def, checked)                                                        \
    SettingValue{#field, def, checked, [](const AppSettings& s) -> int32_t { return s.field; }, \
                 [](AppSettings& s, int32_t v) { s.field = v; }}

// A flag stored as 1 (true) or 0 (false); only a stored 1 reads as true.
#define VK_FLAG01(field, def)                                                                   \
    SettingValue{#field, def, false,                                                            \
                 [](const AppSettings& s) -> int32_t { return s.field ? 1 : 0; },               \
                 [](AppSettings& s, int32_t v) { s.field = (v == 1); }}

const std::array<SettingValue, kSettingValueCount> kValues = {{
    VK_PLAIN(MilliSecPerRow, 1, true),
    // Stored 2 = at the given speed; any other value (1 is written) = as fast as possible.
    SettingValue{"SpeedSw", 1, true,
                 [](const AppSettings& s) -> int32_t { return s.SpeedSw ? 2 : 1; },
                 [](AppSettings& s, int32_t v) { s.SpeedSw = (v == 2); }},
    VK_PLAIN(Step, 1, true),
    VK_PLAIN(MarKetNo, 1, true),
    VK_PLAIN(ChkToshoAll, 1, true),
    VK_PLAIN(ChkTosho1, 0, true),
    VK_PLAIN(ChkTosho2, 0, true),
    VK_PLAIN(ChkDaisho, 0, true),
    VK_PLAIN(ChkShinyo, 0, true),
    VK_PLAIN(ChkMeisho, 0, true),
    VK_PLAIN(ChkTentou, 0, true),
    VK_PLAIN(ChkGaikok, 0, true),
    VK_PLAIN(ChkMazors, 0, true),
    VK_PLAIN(ChkNasdaq, 0, true),
    VK_PLAIN(DWM, 0, true),
    VK_PLAIN(Sisu, 1, true),
    VK_PLAIN(CodeSt, 1301, true),
    VK_PLAIN(CodeEn, 9999, true),
    VK_PLAIN(Eria, 0, true),
    VK_PLAIN(StartDockedTo, 1, false),
    SettingValue{"CregDlgNo", 1, true,
                 [](const AppSettings& s) -> int32_t { return s.CregDlgNo; },
                 [](AppSettings& s, int32_t v) { s.CregDlgNo = static_cast<uint16_t>(v & 0xFFFF); }},
    SettingValue{"CregDlgMode", 1, true,
                 [](const AppSettings& s) -> int32_t { return s.CregDlgMode; },
                 [](AppSettings& s, int32_t v) { s.CregDlgMode = static_cast<uint8_t>(v & 0xFF); }},
    VK_PLAIN(PrintRight, 10, false),
    VK_PLAIN(PrintLeft, 10, false),
    VK_PLAIN(PrintTop, 10, false),
    VK_PLAIN(PrintBottom, 0, false),
    VK_FLAG01(PrintRMargin, 0),
    VK_FLAG01(PrintColorFlag, 0),
    VK_FLAG01(PrintPageFlag, 1),
    // Stored inverted: 1 = portrait (false), anything else = landscape (true).
    SettingValue{"PrintOrientation", 1, false,
                 [](const AppSettings& s) -> int32_t { return s.PrintOrientation ? 0 : 1; },
                 [](AppSettings& s, int32_t v) { s.PrintOrientation = (v != 1); }},
    SettingValue{"WindowStatus", 0, false,
                 [](const AppSettings& s) -> int32_t { return s.WindowStatus; },
                 [](AppSettings& s, int32_t v) { s.WindowStatus = static_cast<uint8_t>(v & 0xFF); }},
    VK_PLAIN(GridFontNo, 0, false),
}};

#undef VK_PLAIN
#undef VK_FLAG01

} // namespace

const std::array<SettingValue, kSettingValueCount>& settingValues() { return kValues; }

void presetUnreadSettings(AppSettings& settings)
{
    settings.SpeedSw = false;
    settings.Step = 1;
}

void readSettings(quor::QuorRegReadIntegerProc read, AppSettings& settings)
{
    for (const SettingValue& value : kValues) {
        int32_t stored = 0;
        value.load(settings, read(ToolNumber, value.name, &stored) ? stored : value.defaultStored);
    }
}

bool writeSettings(quor::QuorRegWriteIntegerProc write, AppSettings& settings)
{
    settings.GridFontNo = settings.PendingGridFontNo;
    bool failed = false;
    for (const SettingValue& value : kValues) {
        const bool ok = write(ToolNumber, value.name, value.stored(settings));
        if (!ok && value.writeResultChecked)
            failed = true;
    }
    return failed;
}

StoredBounds readWindowBounds(quor::QuorRegReadIntegerProc read)
{
    StoredBounds out;
    WindowBounds& b = out.bounds;
    b.MainLeft = b.MainTop = b.MainHeight = b.MainWidth = kMissingBound;
    bool ok = read(ToolNumber, "MainLeft", &b.MainLeft);
    ok = read(ToolNumber, "MainTop", &b.MainTop) && ok;
    ok = read(ToolNumber, "MainHeight", &b.MainHeight) && ok;
    ok = read(ToolNumber, "MainWidth", &b.MainWidth) && ok;
    out.complete = ok && b.MainLeft != kMissingBound && b.MainTop != kMissingBound
                   && b.MainHeight != kMissingBound && b.MainWidth != kMissingBound;
    return out;
}

bool writeWindowBounds(quor::QuorRegWriteIntegerProc write, const WindowBounds& bounds)
{
    bool ok = write(ToolNumber, "MainLeft", bounds.MainLeft);
    ok = write(ToolNumber, "MainTop", bounds.MainTop) && ok;
    ok = write(ToolNumber, "MainHeight", bounds.MainHeight) && ok;
    ok = write(ToolNumber, "MainWidth", bounds.MainWidth) && ok;
    return ok;
}

} // namespace app
