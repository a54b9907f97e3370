// The margin dialog: four margins in millimetres, the right-margin mode and
// the paper orientation.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "print/PrintRules.h"

namespace Ui {
class TMarginForm;
}
class QButtonGroup;
class QLineEdit;

namespace print {

class UpDown;

class TMarginForm : public QDialog {
    Q_OBJECT
public:
    explicit TMarginForm(QWidget* parent = nullptr);
    ~TMarginForm() override;

    std::unique_ptr<Ui::TMarginForm> ui;

    // Asked on OK: a text refuses the dialog's values; it is shown in a box
    // and the dialog stays open.
    using AcceptCheck = std::function<QString()>;
    void setAcceptCheck(AcceptCheck check) { acceptCheck_ = std::move(check); }
    void accept() override;

    int RadioGroup1ItemIndex() const;
    void setRadioGroup1ItemIndex(int index);

    void CheckBox1Click();
    void Edit1Exit(QLineEdit& edit);
    UpDown* upDownOf(const QLineEdit& edit) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* radioGroup1_ = nullptr;
    AcceptCheck acceptCheck_;
};

// Runs a dialog modally; tests replace it so that nothing waits on a window.
using DialogRunner = std::function<int(QDialog&)>;
int runModal(QDialog& dialog);

// Why margins with a right-margin mode and an orientation leave no page to
// print on; empty when they do.
using MarginCheck = std::function<QString(const PrintMargins& margins, int32_t rightMarginMode, int32_t portrait)>;

// Edits margins, right-margin mode and orientation (1 portrait, 0 landscape)
// in place on OK; on cancel nothing changes. check (when given) may refuse
// the OK. Returns the modal result.
int EditMargins(PrintMargins& margins, int32_t& rightMarginMode, int32_t& portrait, QWidget* parent = nullptr,
                const DialogRunner& run = runModal, const MarginCheck& check = {});

} // namespace print
