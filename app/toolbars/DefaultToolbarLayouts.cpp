/*
 * Writes, checks and restores the three default toolbar layouts kept under the settings key.
 * RegSaveDefaultPositions docks every frame toolbar on each side in row 0 with consecutive
 * positions and stores each layout. DefaultPostionCheck reads those defaults back through the
 * suite library to decide whether they can be used. Toolbar971DockStand loads one default by
 * number and sets which toolbars are shown.
 */
#include "app/toolbars/DefaultToolbarLayouts.h"

#include "app/toolbars/ToolbarDocks.h"
#include "quor/quormsg.h"
#include "suite/Cp932.h"

#include <vector>

namespace toolbars {

namespace {

// A top-default DockPos of Toolbar974 at or above this fails the check.
constexpr int kDefaultPosLimit = 300;

} // namespace

QByteArray defaultLayoutSuffix(DockSide side)
{
    switch (side) {
    case DockSide::Left:
        return QByteArrayLiteral("\\Default.Left");
    case DockSide::Right:
        return QByteArrayLiteral("\\Default.Right");
    case DockSide::Top:
        break;
    }
    // Top, and any value outside the three sides, take the plain "\Default" suffix.
    return QByteArrayLiteral("\\Default");
}

void RegSaveDefaultPositions(ToolbarDocks& docks, const QByteArray& settingsKey, const RegistryAccess& registry)
{
    // Constructed before the loop, so it spans the writes of all three layouts.
    const RegistryUpdate update(registry);
    for (DockSide side : {DockSide::Top, DockSide::Left, DockSide::Right}) {
        for (const char* name : kFrameToolbars)
            docks.setDockedTo(QString::fromLatin1(name), side);
        for (const char* name : kFrameToolbars)
            docks.setDockRow(QString::fromLatin1(name), 0);
        docks.setDockPos(QStringLiteral("Toolbar971"), 0);
        // Each toolbar goes one past the position read back for the one before it: 0, 1, 2 and so
        // on when the positions are kept as set.
        for (size_t i = 1; i < kFrameToolbars.size(); ++i) {
            const int before = docks.dockPos(QString::fromLatin1(kFrameToolbars[i - 1]));
            docks.setDockPos(QString::fromLatin1(kFrameToolbars[i]), before + 1);
        }
        // The top layout is also stored under the plain settings key, besides its "\Default" copy.
        if (side == DockSide::Top)
            storeLayout(docks, settingsKey, registry);
        storeLayout(docks, settingsKey + defaultLayoutSuffix(side), registry);
    }
}

bool DefaultPostionCheck(quor::GeneralRegReadStringProc read, const QByteArray& settingsKey, uint8_t autoMousePos)
{
    if (!read) {
        QuorMessage("GetProcAddress Error", suite::cp932("GeneralRegReadString関数が見つからない").constData(),
                    nullptr, nullptr, 1, 0, 0, autoMousePos);
        return false;
    }
    const char* text = nullptr;
    // The read's return value is ignored; only the text it leaves in the pointer counts.
    read((settingsKey + "\\Default\\Toolbar974").constData(), "DockPos", &text);
    // A text that is not a decimal number counts like a missing one.
    const int pos = decimalValue(text).value_or(0);
    // A stored "350" fails here; a missing text, or "abc", reads as 0 and passes.
    if (pos >= kDefaultPosLimit)
        return false;
    // "\Default.Left\Toolbar971" first, then the rest of the three defaults.
    std::vector<QByteArray> keys{settingsKey + "\\Default.Left\\Toolbar971"};
    for (DockSide side : {DockSide::Top, DockSide::Left, DockSide::Right})
        for (const char* name : kFrameToolbars)
            keys.push_back(subKey(settingsKey + defaultLayoutSuffix(side), name));
    for (const QByteArray& key : keys) {
        text = nullptr;
        read(key.constData(), "Rev", &text);
        // A null or empty Rev under any of the keys fails the whole check.
        if (!text || !*text)
            return false;
    }
    return true;
}

bool DefaultPostionCheck(const QByteArray& settingsKey, uint8_t autoMousePos)
{
    suite::SuiteLibrary library("PQUORREG.DLL");
    // Without the library the check fails with no message; a missing function gets one from the
    // other overload.
    if (!library.isLoaded())
        return false;
    return DefaultPostionCheck(library.resolve<quor::GeneralRegReadStringProc>("GeneralRegReadString"), settingsKey,
                               autoMousePos);
}

void showListToolbars(ToolbarDocks& docks, bool shown)
{
    for (const char* name : kListToolbars)
        docks.setShown(QString::fromLatin1(name), shown);
}

void Toolbar971DockStand(ToolbarDocks& docks, int n, const QByteArray& settingsKey, const RegistryAccess& registry,
                         bool listWindowOpen)
{
    // Any other n loads nothing and keeps the current layout, yet Toolbar971 is still shown.
    if (n >= 1 && n <= 3)
        loadLayout(docks, settingsKey + defaultLayoutSuffix(DockSide(n)), registry);
    docks.setShown(QStringLiteral("Toolbar971"), true);
    // The list toolbars are shown only while a list window is open.
    showListToolbars(docks, listWindowOpen);
}

RegistryAccess registryAccess(const suite::SuiteLibrary& library)
{
    RegistryAccess access;
    // Each procedure is looked up by name on its own, so one that is not found leaves only its own
    // entry unresolved.
    access.readString = library.resolve<quor::GeneralRegReadStringProc>("GeneralRegReadString");
    access.writeString = library.resolve<quor::GeneralRegWriteStringProc>("GeneralRegWriteString");
    access.deleteKey = library.resolve<quor::GeneralRegDeleteKeyProc>("GeneralRegDeleteKey");
    access.beginUpdate = library.resolve<quor::GeneralRegBeginUpdateProc>("GeneralRegBeginUpdate");
    access.endUpdate = library.resolve<quor::GeneralRegEndUpdateProc>("GeneralRegEndUpdate");
    return access;
}

} // namespace toolbars
