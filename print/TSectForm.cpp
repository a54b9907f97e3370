/*
 * Holds the print dialog's state and page arithmetic. RecalcPages builds a PageSetup from the
 * device and the grid and fits the stored margins with FitPage. From that it sets the counts, the
 * four up-down ranges and whether OK is enabled. It runs on first show, on the page-number box and
 * after the margin dialog. Because the grid is held by a QPointer, methods that read it return
 * early once the list window is gone.
 */
#include "print/TSectForm.h"

#include <QKeyEvent>

#include "listwin/StringGrid.h"
#include "print/FilterDigitKey.h"
#include "print/PrintDevice.h"
#include "print/UpDown.h"
#include "ui_TSectForm.h"

namespace print {

TSectForm::TSectForm(PrintModuleState& state, listwin::StringGrid& grid, PrintDevice& device, const PrintUi& printUi)
    : QDialog(printUi.parent), ui(std::make_unique<Ui::TSectForm>()), state_(state), grid_(&grid), device_(device),
      printUi_(printUi)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(431, 245);
    QFont formFont(QStringLiteral("ＭＳ Ｐゴシック"));
    formFont.setPixelSize(12);
    setFont(formFont);
    QFont editFont(QStringLiteral("ＭＳ ゴシック"));
    editFont.setPixelSize(13);
    const std::pair<QLineEdit*, UpDown*> pairs[] = {
        {ui->Edit1, ui->UpDown1}, {ui->Edit2, ui->UpDown2}, {ui->Edit3, ui->UpDown3}, {ui->Edit4, ui->UpDown4}};
    for (const auto& [edit, upDown] : pairs) {
        edit->setFont(editFont);
        setUpNumberEdit(*edit);
        upDown->setBuddy(edit);
        upDown->setRange(1, 1000);
        upDown->setPosition(1);
        setNumberEditEnabled(*edit, false);
        edit->installEventFilter(this);
    }
    for (QRadioButton* b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(b, &QRadioButton::toggled, this, [this, b](bool checked) {
            // Only the button being checked acts, so a switch runs the handler once, not again for
            // the button turning off.
            if (checked)
                RadioButton2Click(b->property("tag").toInt());
        });
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TSectForm::CheckBox2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TSectForm::Button3Click);
    // The dialog has nothing left to print once the list window is gone.
    connect(&grid, &QObject::destroyed, this, &QDialog::reject);
}

TSectForm::~TSectForm() = default;

void TSectForm::showEvent(QShowEvent* event)
{
    // FormShow runs on the first show only, so showing the dialog again keeps the user's choices.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TSectForm::RecalcPages()
{
    if (!grid_)
        return;
    // A range that ended on the last page (or had no pages) keeps ending
    // there when the count changes; an end the user lowered stays.
    const bool endWasLast = PageCount <= 0 || ui->Edit2->text().toLongLong() == PageCount;
    ui->Label16->setText(device_.displayName());
    const PageSetup setup = pageSetup(state_.RightMarginMode, device_.isPortrait());
    state_.PrintWidthTotal = setup.widthTotal;
    const PageFit fit = FitPage(state_.Margins, setup);
    // With no geometry the state holds a default one, and GeometryValid tells PrintRange not to
    // use it.
    state_.GeometryValid = fit.geometry.has_value();
    state_.Geometry = fit.geometry.value_or(PrintGeometry{});
    fault_ = fit.fault;
    RowsPerPage = fit.rowsPerPage;
    const int fixed = setup.fixedRows;
    // Only the rows below the fixed header rows are counted and paged; the header is printed again
    // on each page.
    const int32_t n = state_.PrintRowTotal - fixed;
    PageCount = PageCountFor(n, RowsPerPage);

    ui->Label4->setText(QString::asprintf("%3d", n));
    ui->UpDown3->setRange(1, n);
    ui->UpDown4->setRange(1, n);
    ui->Label5->setText(QString::asprintf("%3d", std::max(0, RowsPerPage)));
    ui->Label6->setText(QString::asprintf("%3d", PageCount));
    ui->UpDown1->setRange(1, PageCount);
    ui->UpDown2->setRange(1, PageCount);
    if (endWasLast || ui->Edit2->text().toLongLong() > PageCount) {
        ui->UpDown2->setPosition(PageCount);
        ui->Edit2->setText(QString::number(PageCount));
    }

    // Margins that leave no page to print on: say so and print nothing.
    const bool room = fault_ == MarginFault::None;
    ui->LabelNoRoom->setText(MarginFaultText(fault_, setup.fitMode));
    ui->LabelNoRoom->setVisible(!room);
    ui->Button1->setEnabled(room);
}

PageSetup TSectForm::pageSetup(int32_t rightMarginMode, bool portrait) const
{
    PageSetup setup;
    QSize page = device_.pageSize();
    // The device's size is for its own orientation; it is swapped when the other orientation is
    // asked for, so the margin check can test an orientation before it is applied.
    if (portrait != device_.isPortrait())
        page.transpose();
    setup.pageWidth = page.width();
    setup.pageHeight = page.height();
    setup.dpiX = device_.dpiX();
    setup.dpiY = device_.dpiY();
    // widthTotal stays 0 unless the mode is 1; in that case it sums the column widths in grid
    // units.
    if (rightMarginMode == 1)
        for (int c = 0; c < grid_->ColCount(); ++c)
            setup.widthTotal += std::max(0, grid_->ColWidths(c)); // hidden columns count 0
    setup.fitMode = (rightMarginMode & 0xFF) != 0;
    setup.referenceWidth = state_.ReferenceWidth;
    setup.rowHeight = grid_->DefaultRowHeight();
    setup.fixedRows = grid_->FixedRows();
    // Page numbers feed the fit, which is why ticking that box recalculates the pages.
    setup.pageNumbers = ui->CheckBox2->isChecked();
    return setup;
}

QString TSectForm::marginRefusal(const PrintMargins& margins, int32_t rightMarginMode, bool portrait) const
{
    if (!grid_)
        return {};
    const PageSetup setup = pageSetup(rightMarginMode, portrait);
    return MarginFaultText(FitPage(margins, setup).fault, setup.fitMode);
}

void TSectForm::FormShow()
{
    if (!grid_)
        return;
    RecalcPages();
    ui->UpDown1->setPosition(1);
    ui->UpDown2->setPosition(PageCount);
    const int fixed = grid_->FixedRows();
    // A selection of more than one row preselects the row range in 1-based data rows; with 2 fixed
    // rows, grid rows 4..9 become 3..8.
    if (grid_->SelectionBottom() > grid_->SelectionTop()) {
        ui->RadioButton3->setChecked(true);
        ui->UpDown3->setPosition(grid_->SelectionTop() - fixed + 1);
        ui->UpDown4->setPosition(grid_->SelectionBottom() - fixed + 1);
    }
    // The stored mode then overrides that choice: 0 keeps the selection's choice (or none), 2
    // selects pages, 3 selects rows, and any other value selects all.
    switch (state_.InitialRangeMode) {
    case 0: break;
    case 2: ui->RadioButton2->setChecked(true); break;
    case 3: ui->RadioButton3->setChecked(true); break;
    default: ui->RadioButton1->setChecked(true); break;
    }
}

void TSectForm::RadioButton2Click(int tag)
{
    for (QLineEdit* e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        setNumberEditEnabled(*e, false);
    // Tag 1 enables the page pair and tag 2 the row pair; any other tag leaves all four edits
    // disabled.
    if (tag == 1) {
        setNumberEditEnabled(*ui->Edit1, true);
        setNumberEditEnabled(*ui->Edit2, true);
    } else if (tag == 2) {
        setNumberEditEnabled(*ui->Edit3, true);
        setNumberEditEnabled(*ui->Edit4, true);
    }
}

UpDown* TSectForm::upDownOf(const QLineEdit& edit) const
{
    switch (edit.property("tag").toInt()) {
    case 1: return ui->UpDown1;
    case 2: return ui->UpDown2;
    case 3: return ui->UpDown3;
    case 4: return ui->UpDown4;
    default: return nullptr;
    }
}

void TSectForm::Edit1Exit(QLineEdit& edit)
{
    if (const UpDown* upDown = upDownOf(edit))
        edit.setText(EditExitText(edit.text(), upDown->position(), upDown->maximum()));
}

void TSectForm::CheckBox2Click() { RecalcPages(); }

void TSectForm::Button3Click()
{
    // The margin dialog edits the stored margins and mode in place; the orientation goes through a
    // local copy and is set on the device afterwards, unchanged on cancel.
    int32_t portrait = device_.isPortrait() ? 1 : 0;
    EditMargins(state_.Margins, state_.RightMarginMode, portrait, this, printUi_.runMarginDialog,
                [this](const PrintMargins& margins, int32_t rightMarginMode, int32_t chosenPortrait) {
                    return marginRefusal(margins, rightMarginMode, chosenPortrait == 1);
                });
    device_.setPortrait(portrait == 1);
    RecalcPages();
}

bool TSectForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && upDownOf(*edit)
        && filterNumberEditEvent(*edit, *event, 5, [this](QLineEdit& e) { Edit1Exit(e); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace print
