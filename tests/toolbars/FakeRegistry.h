// An in-memory registry store with the C procedures of PQUORREG's string
// calls, for the toolbar layout tests.
#pragma once

#include <QByteArray>
#include <map>

#include "app/toolbars/ToolbarLayoutStore.h"

namespace fakereg {

using Values = std::map<QByteArray, QByteArray>;
std::map<QByteArray, Values>& keys();
void clear();
toolbars::RegistryAccess access();
// Values of one key; empty when the key is missing.
Values valuesOf(const QByteArray& key);
void set(const QByteArray& key, const QByteArray& name, const QByteArray& text);

// Updates: how many outermost updates ended, and how many writes and removals
// reached the store outside any update.
struct UpdateCounts {
    int depth = 0;
    int ended = 0;
    int changesOutside = 0;
};
UpdateCounts& updates();
// The access with the two update procedures too.
toolbars::RegistryAccess accessWithUpdates();

} // namespace fakereg
