/*
 * Drives the margin dialog: four number edits paired with up-downs in 0..100, a right-margin check
 * box and a portrait/landscape radio pair. EditMargins loads the values into a fresh form and
 * hides the check box for a mode other than 0 or 1. It runs the form through the given runner and
 * copies the controls back only on Accepted. On OK, accept() first normalises every edit, then
 * asks the optional check, which reads the controls through chosenValues and can keep the dialog
 * open.
 */
#include "print/TMarginForm.h"

#include <QButtonGroup>
#include <QKeyEvent>

#include "platform/PlainMessageBox.h"
#include "print/FilterDigitKey.h"
#include "print/UpDown.h"
#include "ui_TMarginForm.h"

namespace print {

// The default DialogRunner blocks in the dialog's own event loop and returns its result code.
int runModal(QDialog& dialog) { return dialog.exec(); }

TMarginForm::TMarginForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TMarginForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(327, 176);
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
        upDown->setRange(0, 100);
        upDown->setPosition(0);
        // The form sees each edit's events first; see eventFilter.
        edit->installEventFilter(this);
    }
    // Ids 0 and 1 are what RadioGroup1ItemIndex returns: 0 is read as portrait, 1 as landscape.
    radioGroup1_ = new QButtonGroup(this);
    radioGroup1_->addButton(ui->RadioGroup1Item0, 0);
    radioGroup1_->addButton(ui->RadioGroup1Item1, 1);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TMarginForm::CheckBox1Click);
    // OK goes through the overridden accept, so the edits are normalised and the check runs;
    // Cancel rejects directly.
    connect(ui->Button1, &QPushButton::clicked, this, &TMarginForm::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    if (parent == nullptr)
        setWindowModality(Qt::ApplicationModal);
}

TMarginForm::~TMarginForm() = default;

void TMarginForm::accept()
{
    // OK by the Enter key leaves no edit: its exit rule runs here, so that the
    // fields show the values taken (a typed 999 shows the 100 that is used).
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        Edit1Exit(*edit);
    if (acceptCheck_) {
        const QString refusal = acceptCheck_();
        if (!refusal.isEmpty()) {
            platform::plainMessage(refusal);
            return;
        }
    }
    QDialog::accept();
}

// This is -1 when neither button is checked, which chosenValues reads as landscape.
int TMarginForm::RadioGroup1ItemIndex() const { return radioGroup1_->checkedId(); }

void TMarginForm::setRadioGroup1ItemIndex(int index)
{
    if (QAbstractButton* b = radioGroup1_->button(index))
        b->setChecked(true);
}

// Edit3, the right margin, is usable only while the check box is ticked.
void TMarginForm::CheckBox1Click() { setNumberEditEnabled(*ui->Edit3, ui->CheckBox1->isChecked()); }

UpDown* TMarginForm::upDownOf(const QLineEdit& edit) const
{
    // Edits are matched to their up-downs by the "tag" property, not by pointer; an edit without a
    // tag from 1 to 4 gets null.
    switch (edit.property("tag").toInt()) {
    case 1: return ui->UpDown1;
    case 2: return ui->UpDown2;
    case 3: return ui->UpDown3;
    case 4: return ui->UpDown4;
    default: return nullptr;
    }
}

void TMarginForm::Edit1Exit(QLineEdit& edit)
{
    const UpDown* upDown = upDownOf(edit);
    // Rewrites the text through EditExitText with 0 and the up-down's maximum, or 100 for an edit
    // without an up-down.
    edit.setText(EditExitText(edit.text(), 0, upDown ? upDown->maximum() : 100));
}

bool TMarginForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && upDownOf(*edit)
        && filterNumberEditEvent(*edit, *event, 3, [this](QLineEdit& e) { Edit1Exit(e); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

namespace {

// The dialog's values in the caller's terms: a right-margin mode of 0 or 1 (or the incoming mode
// when the box is hidden), and portrait as 1 or 0.
struct MarginChoice {
    PrintMargins margins;
    int32_t rightMarginMode = 0;
    int32_t portrait = 1;
};

// What the dialog's controls say; a hidden right-margin box leaves the mode as it came.
MarginChoice chosenValues(const TMarginForm& form, int32_t rightMarginMode)
{
    MarginChoice c;
    c.margins = {form.ui->UpDown1->position(), form.ui->UpDown2->position(), form.ui->UpDown3->position(),
                 form.ui->UpDown4->position()};
    c.rightMarginMode = form.ui->CheckBox1->isHidden() ? rightMarginMode : form.ui->CheckBox1->isChecked() ? 1 : 0;
    c.portrait = form.RadioGroup1ItemIndex() == 0 ? 1 : 0;
    return c;
}

} // namespace

int EditMargins(PrintMargins& margins, int32_t& rightMarginMode, int32_t& portrait, QWidget* parent,
                const DialogRunner& run, const MarginCheck& check)
{
    TMarginForm form(parent);
    form.ui->UpDown1->setPosition(margins.Left);
    form.ui->UpDown2->setPosition(margins.Top);
    form.ui->UpDown3->setPosition(margins.Right);
    form.ui->UpDown4->setPosition(margins.Bottom);
    // Shown first, so a mode outside 0 and 1 is the only case that hides it; for example mode 2
    // hides the box, and chosenValues hands back 2 unchanged.
    form.ui->CheckBox1->setVisible(true);
    if (rightMarginMode == 0)
        form.ui->CheckBox1->setChecked(false);
    else if (rightMarginMode == 1)
        form.ui->CheckBox1->setChecked(true);
    else
        form.ui->CheckBox1->setVisible(false);
    // Applies the box's state to the right-margin edit by hand, since setChecked emits no clicked
    // signal.
    form.CheckBox1Click();
    form.setRadioGroup1ItemIndex(portrait != 0 ? 0 : 1);
    if (check)
        form.setAcceptCheck([&form, &check, mode = rightMarginMode] {
            const MarginChoice c = chosenValues(form, mode);
            return check(c.margins, c.rightMarginMode, c.portrait);
        });
    const int result = run(form);
    if (result == QDialog::Accepted) {
        const MarginChoice c = chosenValues(form, rightMarginMode);
        margins = c.margins;
        rightMarginMode = c.rightMarginMode;
        portrait = c.portrait;
    }
    return result;
}

} // namespace print
