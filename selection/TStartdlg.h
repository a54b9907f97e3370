// The selection dialog "株価一覧の表示指定": which issues the next list window
// shows (source, markets, bar period, index codes, code range). Created by the
// frame's run command for one use, shown modally, freed by it. OK writes the
// frame's DisplayRequest and ListCaption; the destruction stores the choices
// into the settings, after OK and Cancel alike.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

#include "selection/RelatedChecks.h"
#include "selection/RequestBuilder.h"
#include "selection/SelectionContext.h"

class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QRadioButton;
namespace Ui {
class TStartdlg;
}

class TStartdlg : public QDialog {
    Q_OBJECT
public:
    // Modal results: OK 1 (a list to show), Cancel 2.
    static constexpr int ModalOk = 1;
    static constexpr int ModalCancel = 2;

    explicit TStartdlg(selection::SelectionContext context, QWidget* parent = nullptr);
    ~TStartdlg() override; // FormDestroy

    // A sibling tool's list-changed notice (WM_SUITELIST) passed on by the frame:
    // high 16 bits of wParam the tool number, lParam the list number.
    void RefreshSiblingList(uint64_t wParam, int64_t lParam);

    // The check-box helpers, each over the ten market boxes in index order.
    void CBboxUnchecked();
    void CBboxGrayed();
    void CBboxVB(bool visible);
    void CBboxEB(bool enabled);
    void UnCheckMark();
    void CheckMark();

    // Sibling-tool directories and recommended lists.
    void K31DataUpdate();
    void K38DataUpdate();
    void K39DataUpdate();
    void ShowRegisteredLists(bool holdings);
    void K37DataUpdate();
    void DrawKoumokuChi();

    // The choices as the OK step reads them.
    selection::SelectionChoice currentChoice() const;

    void reject() override; // closing the window is Cancel (2)

public slots:
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void RadioButton7Click();
    void RadioButton18Click();
    void RadioButton19Click();
    void Edit3Change();
    void Edit4Change();
    void StringGrid3Click();
    void StringGrid4Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override; // FormShow
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CheckBoxMouseUp(int index);
    bool EditKeyPress(QLineEdit* edit, QKeyEvent* event); // true = the key is dropped
    void StringGrid2MouseUp(const QPoint& position);

    void rangeStep();
    void hideRecommendedGrids(bool hidden);
    void showMarketPanel();
    void setUpDirectoryGrid(bool issueSelection);
    void drawDirectory(const quor::ListDirectory& directory, int titleBytes);
    enum class DirectoryKind { Selection, Holdings, Registration };
    void updateDirectoryFromLibrary(DirectoryKind kind);
    void ReloadRecommendedList(const QByteArray& path, int target, int kind, int condition);
    selection::MarketBoxes boxStates() const;
    void setBoxStates(const selection::MarketBoxes& states);
    void showMessage(const char* caption, const QString& line1, const QString& line2 = {});
    QRadioButton* sourceButton(int tag) const;
    int checkedSourceTag() const;

    std::unique_ptr<Ui::TStartdlg> ui;
    selection::SelectionContext ctx_;
    std::array<QCheckBox*, selection::kMarketCount> boxes_{};
    QButtonGroup* barGroup_ = nullptr;   // RadioGroup2
    QButtonGroup* indexGroup_ = nullptr; // RadioGroup1
    bool redispatching_ = false;
};
