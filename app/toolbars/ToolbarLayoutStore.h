// Storing and loading the complete toolbar layout of the frame under a key of
// the registry store: one sub-key per toolbar, named after it, with text values
//   "Rev"        format revision ("1")
//   "DockedTo"   "Dock971" / "Dock972" / "Dock973" (the last dock while floating)
//   "Floating"   "1" floating, "0" docked
//   "DockRow"    row on the dock, 0 = next to the frame's edge
//   "DockPos"    position along the dock in pixels, decimal
//   "Visible"    "1" shown, "0" hidden
//   "FloatLeft", "FloatTop", "FloatWidth", "FloatHeight"   the floating window's place
// Key paths are CP932 texts joined with "\".
#pragma once

#include <QByteArray>
#include <optional>

#include "app/toolbars/ToolbarPlacement.h"
#include "quor/quorreg.h"

namespace toolbars {

class ToolbarDocks;

// The registry procedures the store needs; any of them may be null (the
// library lacks it), and the store then does nothing of that kind. Without the
// two update procedures every write goes to the store on its own.
struct RegistryAccess {
    quor::GeneralRegReadStringProc readString = nullptr;
    quor::GeneralRegWriteStringProc writeString = nullptr;
    quor::GeneralRegDeleteKeyProc deleteKey = nullptr;
    quor::GeneralRegBeginUpdateProc beginUpdate = nullptr;
    quor::GeneralRegEndUpdateProc endUpdate = nullptr;
};

// The writes made while it lives reach the store in one atomic rewrite, so a
// stored layout is there whole or not at all.
class RegistryUpdate {
public:
    explicit RegistryUpdate(const RegistryAccess& registry);
    ~RegistryUpdate();
    RegistryUpdate(const RegistryUpdate&) = delete;
    RegistryUpdate& operator=(const RegistryUpdate&) = delete;

private:
    quor::GeneralRegEndUpdateProc end_ = nullptr;
};

inline constexpr const char* kLayoutRevision = "1";

QByteArray subKey(const QByteArray& key, const QByteArray& name); // key + "\" + name

// Replaces each toolbar's sub-key under key with its placement now, in one update.
void storeLayout(const ToolbarDocks& docks, const QByteArray& key, const RegistryAccess& registry);

// Loads the toolbars stored under key. A toolbar without a stored "Rev" keeps
// its place; a value that is missing or not a decimal number keeps what the
// toolbar has. Returns whether any toolbar was stored there.
bool loadLayout(ToolbarDocks& docks, const QByteArray& key, const RegistryAccess& registry);

// Whether any of the docks' toolbars is stored under key (has a "Rev").
bool layoutStored(const ToolbarDocks& docks, const QByteArray& key, const RegistryAccess& registry);

// The placement stored for one toolbar over a base placement; empty without "Rev".
std::optional<ToolbarPlacement> readPlacement(const QByteArray& toolbarKey, ToolbarPlacement base,
                                              const RegistryAccess& registry);
void writePlacement(const QByteArray& toolbarKey, const ToolbarPlacement& placement,
                    const RegistryAccess& registry);

// A registry text as a decimal number (optional sign, digits, nothing else).
std::optional<int> decimalValue(const char* text);

} // namespace toolbars
