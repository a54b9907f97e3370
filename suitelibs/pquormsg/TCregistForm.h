// The suite's individual-registration dialog: pick a list (from the directory
// or any number 1..999) and whether to add to it or replace it.
#pragma once

#include "suitelibs/pquormsg/CregistChoice.h"

#include <QDialog>

class QRadioButton;
class QSpinBox;
class QTableWidget;

class TCregistForm : public QDialog {
    Q_OBJECT
public:
    TCregistForm(int tool, const std::vector<quormsg::CregistEntry>& entries, quormsg::CregistChoice initial,
                 QWidget* parent = nullptr);

    quormsg::CregistChoice choice() const;

private:
    void StringGrid1SelectionChanged();

    QTableWidget* StringGrid1;
    QSpinBox* SpinEdit1;
    QRadioButton* RadioButton1; // 追加登録
    QRadioButton* RadioButton2; // 入替登録
};
