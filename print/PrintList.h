// A list window's print: the print colours from the row marks, the print
// dialog with the stored print settings, and the settings stored back after
// a completed print.
#pragma once

#include <QString>

#include "state/AppSettings.h"
#include "print/PrintModule.h"

namespace listwin {
class StringGrid;
}

namespace print {

// Returns PrintGrid's result (1 printed). A grid beyond the colour table's
// bounds is refused with a message and returns 0.
int PrintList(const QString& caption, listwin::StringGrid& grid, app::AppSettings& settings, PrintDevice& device,
              const PrintUi& ui = {});

} // namespace print
