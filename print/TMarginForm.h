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

    int RadioGroup1ItemIndex() const;
    void setRadioGroup1ItemIndex(int index);

    void CheckBox1Click();
    void Edit1Exit(QLineEdit& edit);
    UpDown* upDownOf(const QLineEdit& edit) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* radioGroup1_ = nullptr;
};

// Runs a dialog modally; tests replace it so that nothing waits on a window.
using DialogRunner = std::function<int(QDialog&)>;
int runModal(QDialog& dialog);

// Edits margins, right-margin mode and orientation (1 portrait, 0 landscape)
// in place on OK; on cancel nothing changes. Returns the modal result.
int EditMargins(PrintMargins& margins, int32_t& rightMarginMode, int32_t& portrait, QWidget* parent = nullptr,
                const DialogRunner& run = runModal);

} // namespace print
