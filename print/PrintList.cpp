/*
 * Prints a list grid by filling the print colour table from the grid's cells, zeroing the two flag
 * columns' widths, and turning the stored settings into the 0/1 modes, orientation and width sum
 * that PrintGrid takes. A grid beyond the table's bounds is refused with a message before anything
 * is changed. The colour table must be filled before PrintGrid, which reads it while printing.
 * Only a result of 1 copies the modes, margins, page-number flag and orientation back into the
 * settings and sets the device's orientation.
 */
#include "print/PrintList.h"

#include "listwin/GridColumns.h"
#include "listwin/StringGrid.h"
#include "platform/PlainMessageBox.h"
#include "print/PrintDevice.h"

namespace print {

using namespace listwin;

int PrintList(const QString& caption, StringGrid& grid, app::AppSettings& settings, PrintDevice& device,
              const PrintUi& ui)
{
    PrintMargins margins{settings.PrintLeft, settings.PrintTop, settings.PrintRight, settings.PrintBottom};
    const int rowTotal = grid.RowCount();
    CellColorTable colors;
    // The lambda hands FillPrintColors each cell by column and row; it fails only when the grid
    // exceeds the table's column or row bounds.
    if (!FillPrintColors(colors, grid.ColCount(), rowTotal, [&grid](int col, int row) { return grid.Cells(col, row); })) {
        platform::plainError(QStringLiteral("%1列 %2行の一覧は印刷できません (最大 %3列 %4行)")
                                   .arg(grid.ColCount())
                                   .arg(rowTotal)
                                   .arg(CellColorTable::MaxColumns)
                                   .arg(CellColorTable::MaxRows));
        // This is the value PrintGrid gives for a cancel, so the caller cannot tell a refused grid
        // from a cancelled print.
        return 0;
    }
    // The flag columns count 0 in the width sums and page positions (and stay so on the screen).
    grid.setColWidths(ColHighLowFlag, 0);
    grid.setColWidths(ColCloseFlag, 0);

    int32_t colorMode = settings.PrintColorFlag ? 1 : 0;
    int32_t rightMarginMode = settings.PrintRMargin ? 1 : 0;
    // The stored flag is true for landscape, so it is inverted: false gives portrait 1.
    int32_t portrait = settings.PrintOrientation ? 0 : 1;
    int32_t widthSum = 0;
    // std::max keeps a negative width from shrinking the sum; widths 80, -1 and 120 give 200.
    for (int c = 0; c < grid.ColCount(); ++c) // a shown rate column too; hidden ones count 0
        widthSum += std::max(0, grid.ColWidths(c));
    bool pageFlag = settings.PrintPageFlag;

    // The modes, margins and page flag go by reference; PrintGrid writes the margins back in every
    // case, the rest only after a completed print.
    const int result = PrintGrid(caption, grid, rowTotal, portrait, 2, widthSum, rightMarginMode, colorMode,
                                 margins, pageFlag, colors, device, ui);
    if (result == 1) {
        settings.PrintLeft = margins.Left;
        settings.PrintTop = margins.Top;
        settings.PrintRight = margins.Right;
        settings.PrintBottom = margins.Bottom;
        settings.PrintRMargin = rightMarginMode == 1;
        settings.PrintColorFlag = colorMode == 1;
        settings.PrintPageFlag = pageFlag;
        settings.PrintOrientation = portrait != 1;
        device.setPortrait(portrait == 1);
    }
    colors.release(); // also freed by its destructor on any way out
    return result;
}

} // namespace print
