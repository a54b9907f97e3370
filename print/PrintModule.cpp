/*
 * Runs one print. It builds a PrintModuleState from the caller's values, clamps the margins to the
 * dialog's range and replaces a zero width sum with 650. It then shows TSectForm through the
 * PrintUi runner and, on OK, has the form print the chosen range with the colour table. Only a
 * completed print hands back the colour mode, page numbers, right-margin mode and the device's
 * orientation. A print error is shown and turns the result into Rejected, and the margins are
 * copied back on every path.
 */
#include "print/PrintModule.h"

#include "platform/PlainMessageBox.h"
#include "print/PrintDevice.h"
#include "print/TSectForm.h"
#include "ui_TSectForm.h"

namespace print {

int PrintGrid(const QString& title, listwin::StringGrid& grid, int32_t rowTotal, int32_t& portrait,
              int32_t rangeMode, int32_t widthSum, int32_t& rightMarginMode, int32_t& colorMode,
              PrintMargins& margins, bool& pageNumbers, const CellColorTable& colorTable, PrintDevice& device,
              const PrintUi& printUi)
{
    PrintModuleState state;
    state.PrintTitle = title;
    state.PrintRowTotal = rowTotal;
    state.Margins = ClampedMargins(margins);
    state.RightMarginMode = rightMarginMode;
    state.InitialRangeMode = rangeMode;
    // A zero reference width would make the non-fit scale infinite, which ComputePrintGeometry
    // rejects.
    state.ReferenceWidth = widthSum == 0 ? 650 : widthSum;

    TSectForm form(state, grid, device, printUi);
    if (colorMode == 0 || colorMode == 1)
        form.ui->CheckBox1->setChecked(colorMode == 1);
    else
        form.ui->CheckBox1->setVisible(false);
    form.ui->CheckBox2->setChecked(pageNumbers);

    int result = printUi.runPrintDialog(form);
    if (result == QDialog::Accepted) {
        if (form.PrintRange(colorTable)) {
            if (!form.ui->CheckBox1->isHidden())
                colorMode = form.ui->CheckBox1->isChecked() ? 1 : 0;
            pageNumbers = form.ui->CheckBox2->isChecked();
            rightMarginMode = state.RightMarginMode;
            // The orientation is read from the device rather than from portrait, so the one the
            // print used is handed back.
            portrait = device.isPortrait() ? 1 : 0;
        } else {
            // Withdrawn at the file choice, or ended by an error: nothing counts as printed.
            if (!form.errorText().isEmpty())
                platform::plainError(form.errorText());
            result = QDialog::Rejected;
        }
    }
    margins = state.Margins; // the margin dialog may have changed them, also on cancel
    return result;
}

} // namespace print
