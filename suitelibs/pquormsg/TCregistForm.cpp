/*
 * Builds the modal registration dialog. It shows a read-only table of directory entries, a
 * list-number spin box limited to 1..999, two mode radio buttons, and OK and Cancel buttons.
 * Selecting a row copies its number into the spin box, and a double-click accepts. choice() reads
 * only the spin box and the radio buttons, so the table affects the result only through the spin
 * box. The caller runs exec() and reads choice() after acceptance.
 */
#include "suitelibs/pquormsg/TCregistForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TCregistForm::TCregistForm(int tool, const std::vector<quormsg::CregistEntry>& entries,
                           quormsg::CregistChoice initial, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TCregistForm"));
    setWindowTitle(QStringLiteral("個別登録"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("登録先のリストを選んでください (ツール %1)").arg(tool), this);
    layout->addWidget(heading);

    StringGrid1 = new QTableWidget(int(entries.size()), 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("番号"), QStringLiteral("見出し"), QStringLiteral("登録日付"), QStringLiteral("登録数")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < int(entries.size()); ++row) {
        const quormsg::CregistEntry& e = entries[size_t(row)];
        // The shown text is padded to three characters, so the plain number is kept in UserRole.
        // The preselection loop and the selection handler read it from there.
        auto* number = new QTableWidgetItem(QString::number(e.number).rightJustified(3, QLatin1Char(' ')));
        number->setData(Qt::UserRole, int(e.number));
        StringGrid1->setItem(row, 0, number);
        StringGrid1->setItem(row, 1, new QTableWidgetItem(e.title));
        StringGrid1->setItem(row, 2, new QTableWidgetItem(e.dateText));
        // %5d right-aligns the count, e.g. 42 becomes "   42".
        StringGrid1->setItem(row, 3, new QTableWidgetItem(QString::asprintf("%5d", int(e.count))));
    }
    StringGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    StringGrid1->resizeColumnsToContents();
    layout->addWidget(StringGrid1, 1);

    auto* form = new QFormLayout;
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The same range initialChoice clamps to. A number missing from the directory can still be
    // typed.
    SpinEdit1->setRange(quormsg::kFirstListNo, quormsg::kLastListNo);
    SpinEdit1->setValue(initial.listNo);
    form->addRow(QStringLiteral("リスト番号"), SpinEdit1);
    layout->addLayout(form);

    auto* modes = new QGroupBox(QStringLiteral("登録方法"), this);
    auto* modeLayout = new QHBoxLayout(modes);
    RadioButton1 = new QRadioButton(QStringLiteral("追加登録"), modes);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("入替登録"), modes);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    modeLayout->addWidget(RadioButton1);
    modeLayout->addWidget(RadioButton2);
    (initial.mode == quormsg::kModeReplace ? RadioButton2 : RadioButton1)->setChecked(true);
    layout->addWidget(modes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Start on the row of the last chosen list when it is in the directory.
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        if (StringGrid1->item(row, 0)->data(Qt::UserRole).toInt() == initial.listNo)
            StringGrid1->selectRow(row);
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this, &TCregistForm::StringGrid1SelectionChanged);
    // The first click of the double-click has already selected the row and set the spin box, so
    // accept returns that row's number.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    resize(520, 420);
}

void TCregistForm::StringGrid1SelectionChanged()
{
    // In row selection, all four cells are returned; only column 0 carries the number.
    const QList<QTableWidgetItem*> selected = StringGrid1->selectedItems();
    for (QTableWidgetItem* item : selected)
        if (item->column() == 0)
            SpinEdit1->setValue(item->data(Qt::UserRole).toInt());
}

quormsg::CregistChoice TCregistForm::choice() const
{
    // Replace when RadioButton2 is checked, otherwise add.
    return {SpinEdit1->value(), RadioButton2->isChecked() ? quormsg::kModeReplace : quormsg::kModeAdd};
}
