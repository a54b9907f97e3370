// The print module: its state for one print and its entry PrintGrid, which
// lets the user choose what to print in the print dialog and prints it.
#pragma once

#include <QString>
#include <cstdint>

#include "print/PrintColors.h"
#include "print/PrintRules.h"
#include "print/TMarginForm.h"

class QWidget;

namespace listwin {
class StringGrid;
}

namespace print {

class PrintDevice;

struct PrintModuleState {
    QString PrintTitle;
    int32_t PrintRowTotal = 0;
    int32_t PrintWidthTotal = 0;
    int32_t ReferenceWidth = 650;
    int32_t RightMarginMode = 0;
    int32_t InitialRangeMode = 0;
    PrintMargins Margins;
    // Pixel margins and scale; valid is false when the margins cannot be
    // converted (no room, or beyond 32 bits).
    PrintGeometry Geometry;
    bool GeometryValid = false;
};

// How the print module meets the user: the parent of its dialogs and how
// they run (tests answer them without a modal wait).
struct PrintUi {
    QWidget* parent = nullptr;
    DialogRunner runPrintDialog = runModal;
    DialogRunner runMarginDialog = runModal;
};

// Shows the print dialog for grid and prints the chosen range on OK.
// portrait, rightMarginMode, colorMode (0 or 1; any other value hides the
// colour box and stays) and pageNumbers are handed back after a completed
// print, margins in every case. Returns 1 when printed; 0 when cancelled or
// when the print ended on an error (the error was shown).
int PrintGrid(const QString& title, listwin::StringGrid& grid, int32_t rowTotal, int32_t& portrait,
              int32_t rangeMode, int32_t widthSum, int32_t& rightMarginMode, int32_t& colorMode,
              PrintMargins& margins, bool& pageNumbers, const CellColorTable& colorTable, PrintDevice& device,
              const PrintUi& ui = {});

} // namespace print
