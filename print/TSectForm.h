// The print dialog: row and page counts, the range to print, colour and page
// numbers, the margin button; and the printing of the chosen pages.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "listwin/StringGrid.h"

#include "print/PrintModule.h"

namespace Ui {
class TSectForm;
}
class QLineEdit;
class QPainter;

namespace print {

class UpDown;

class TSectForm : public QDialog {
    Q_OBJECT
public:
    TSectForm(PrintModuleState& state, listwin::StringGrid& grid, PrintDevice& device, const PrintUi& printUi);
    ~TSectForm() override;

    std::unique_ptr<Ui::TSectForm> ui;
    int32_t RowsPerPage = 0;
    int32_t PageCount = 0;

    void RecalcPages();
    void FormShow();
    // The three radio buttons' handler, by the clicked button's tag.
    void RadioButton2Click(int tag);
    void Edit1Exit(QLineEdit& edit);
    void CheckBox2Click();
    void Button3Click();

    // Prints the chosen range as one job, with a progress dialog that can
    // cancel it; false when the user withdrew or cancelled, the list window
    // went, or a printer error ended it (errorText() says which, empty when
    // the user's own choice).
    bool PrintRange(const CellColorTable& colorTable);
    bool PrintPage(int first, int last, int page, const CellColorTable& colorTable);
    void PrintRow(QPainter& painter, int row, int y, const CellColorTable& colorTable);
    QString errorText() const { return error_; }

    UpDown* upDownOf(const QLineEdit& edit) const;

    // The page arithmetic's view of the printer and the grid for a right-margin
    // mode and an orientation.
    PageSetup pageSetup(int32_t rightMarginMode, bool portrait) const;
    // Why margins leave no page to print the list on; empty when they do.
    QString marginRefusal(const PrintMargins& margins, int32_t rightMarginMode, bool portrait) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PrintModuleState& state_;
    // The list window's grid; it goes with the window, which may close while
    // the dialog or the print lets events through.
    QPointer<listwin::StringGrid> grid_;
    PrintDevice& device_;
    PrintUi printUi_;
    bool shown_ = false;
    MarginFault fault_ = MarginFault::None;
    QString error_;
};

} // namespace print
