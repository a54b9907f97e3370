#include "app/SettingsStore.h"

#include "state/SuiteState.h"

#include <limits>

namespace app {

namespace {

constexpr int32_t kMissingBound = 9999;

// Plain 32-bit values: stored as they are.
#define VK_PLAIN(field, def, checked)                                                        \
    SettingValue{#field, def, checked, [](const AppSettings& s) -> int32_t { return s.field; }, \
                 [](AppSettings& s, int32_t v) { s.field = v; }}

// A flag stored as 1 (true) or 0 (false); only a stored 1 reads as true.
// A value whose field is narrower than the stored 32 bits: a stored value out of
// the field's range comes from a damaged store and counts as missing (the
// default), rather than being cut to a different, valid-looking value.
#define VK_RANGED(field, def, checked, type)                                                    \
    SettingValue{#field, def, checked,                                                          \
                 [](const AppSettings& s) -> int32_t { return s.field; },                       \
                 [](AppSettings& s, int32_t v) { s.field = static_cast<type>(v); },              \
                 std::numeric_limits<type>::min(), std::numeric_limits<type>::max()}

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
    // A four-digit bound is stored as its number; a code with letters ("130A")
    // as the number it is held as (14371, quor/issuecode.h), which the dialog
    // shows as its four characters again.
    VK_PLAIN(CodeSt, 1301, true),
    VK_PLAIN(CodeEn, 9999, true),
    VK_PLAIN(Eria, 0, true),
    VK_PLAIN(StartDockedTo, 1, false),
    VK_RANGED(CregDlgNo, 1, true, uint16_t),
    VK_RANGED(CregDlgMode, 1, true, uint8_t),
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
    VK_RANGED(WindowStatus, 0, false, uint8_t),
    VK_PLAIN(GridFontNo, 0, false),
    // A list's ranking and the rate column: after the values above, so that
    // their order stays; the defaults are a list as it always was.
    VK_PLAIN(RankSortColumn, -1, false),
    VK_PLAIN(RankSortOrder, 0, false),
    VK_PLAIN(RankFilterKind, 0, false),
    VK_PLAIN(RankFilterLimit, -1, false),
    VK_FLAG01(ShowRiseRate, 0),
}};

#undef VK_PLAIN
#undef VK_FLAG01
#undef VK_RANGED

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
        const bool usable = read(ToolNumber, value.name, &stored) && stored >= value.lowest
                            && stored <= value.highest;
        value.load(settings, usable ? stored : value.defaultStored);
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
