/*
 * Implements the modal selection dialog. The constructor wires the widgets and event filters, then
 * FormCreate restores the stored settings into the controls; checking a button there fires its
 * source or range handler through the checked-toggle connections. While the dialog is shown, the
 * source buttons switch between the market-box panel, the directory grid StringGrid2 and the three
 * recommended-list grids. RefreshSiblingList patches the shared SiblingDirectories or
 * RecommendedLists and redraws only when the matching source is on view. BitBtn1Click passes
 * currentChoice to buildDisplayRequest and closes unless a notice keeps the dialog open. The
 * destructor runs FormDestroy, which writes the controls back into the settings after OK and
 * Cancel alike.
 */
#include "selection/TStartdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>

#include "selection/CodeEditRules.h"
#include "selection/SiblingPaths.h"
#include "quor/quorerrors.h"
#include "quor/quorstd.h"
#include "suite/Cp932.h"
#include "suite/SuiteLibrary.h"
#include "ui_TStartdlg.h"

using namespace selection;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Tool numbers as carried in the high 16 bits of a notice's wParam; each one selects the list path
// that RefreshSiblingList builds.
constexpr int kToolIssueSelection = 2;
constexpr int kToolRecommended = 8;
constexpr int kToolHoldings = 9;
constexpr int kToolRegistration = 10;

// Sized in pixels rather than points, to match the fixed pixel geometry the dialog sets for itself
// and its grids.
QFont dialogFont(const char* family, int pixels)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TStartdlg::TStartdlg(SelectionContext context, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TStartdlg>())
    , ctx_(std::move(context))
{
    ui->setupUi(this);
    setFixedSize(632, 408);
    setFont(dialogFont("ＭＳ Ｐゴシック", 12));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Edit3, ui->Edit4, ui->StringGrid2, ui->StringGrid3,
                                                      ui->StringGrid4, ui->StringGrid5})
        w->setFont(dialogFont("ＭＳ ゴシック", 13));
    // The input method is off, so the code edits receive plain key presses for EditKeyPress to
    // filter.
    for (QLineEdit* edit : {ui->Edit3, ui->Edit4})
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Neither button is auto-default, so neither becomes a default button that Return would press.
    ui->BitBtn1->setAutoDefault(false);
    ui->BitBtn2->setAutoDefault(false);

    // The order matches MarketBoxes indexes and the settings fields, from ChkToshoAll at 0 to
    // ChkNasdaq at 9, as FormCreate and FormDestroy pair them.
    boxes_ = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4, ui->CheckBox5,
              ui->CheckBox6, ui->CheckBox7, ui->CheckBox8, ui->CheckBox9, ui->CheckBox10};
    // Ids 0..2 are the values kept in settings.DWM.
    barGroup_ = new QButtonGroup(this);
    barGroup_->addButton(ui->RadioGroup2Item0, 0);
    barGroup_->addButton(ui->RadioGroup2Item1, 1);
    barGroup_->addButton(ui->RadioGroup2Item2, 2);
    // Ids 0 and 1 are the values kept in settings.Sisu.
    indexGroup_ = new QButtonGroup(this);
    indexGroup_->addButton(ui->RadioGroup1Item0, 0);
    indexGroup_->addButton(ui->RadioGroup1Item1, 1);

    ui->StringGrid2->setUp({27, 180, 76, 42}, 100, true);
    ui->StringGrid3->setUp({101}, 9, false);
    ui->StringGrid4->setUp({101}, 8, false);
    ui->StringGrid5->setUp({72, 50}, 8, false);

    // A source or range button runs its handling when it becomes checked, by a
    // click or by the program; a click on the checked button changes nothing.
    auto onChecked = [this](QRadioButton* button, void (TStartdlg::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onChecked(ui->RadioButton2, &TStartdlg::RadioButton2Click);
    onChecked(ui->RadioButton3, &TStartdlg::RadioButton3Click);
    onChecked(ui->RadioButton4, &TStartdlg::RadioButton4Click);
    onChecked(ui->RadioButton5, &TStartdlg::RadioButton5Click);
    onChecked(ui->RadioButton6, &TStartdlg::RadioButton6Click);
    onChecked(ui->RadioButton7, &TStartdlg::RadioButton7Click);
    onChecked(ui->RadioButton18, &TStartdlg::RadioButton18Click);
    onChecked(ui->RadioButton19, &TStartdlg::RadioButton19Click);
    connect(ui->Edit3, &QLineEdit::textChanged, this, &TStartdlg::Edit3Change);
    connect(ui->Edit4, &QLineEdit::textChanged, this, &TStartdlg::Edit4Change);
    // Any change of the current cell, by keyboard or by mouse, counts as a click and refreshes the
    // condition names or counts.
    connect(ui->StringGrid3, &QTableWidget::currentCellChanged, this, [this] { StringGrid3Click(); });
    connect(ui->StringGrid4, &QTableWidget::currentCellChanged, this, [this] { StringGrid4Click(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TStartdlg::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { done(ModalCancel); });

    // Only boxes that take part in a related rule get the mouse-up filter; the other boxes simply
    // toggle.
    for (int i = 0; i < kMarketCount; ++i)
        if (hasRelatedRule(i))
            boxes_[i]->installEventFilter(this);
    ui->Edit3->installEventFilter(this);
    ui->Edit4->installEventFilter(this);
    // Clicks on the header land on its viewport, not on the grid, so the viewport is the object
    // that is filtered.
    ui->StringGrid2->horizontalHeader()->viewport()->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Runs last, once every connection exists, so checking the stored source and range buttons
    // fires their handlers.
    FormCreate();
}

TStartdlg::~TStartdlg() { FormDestroy(); }

// --- creation and destruction ------------------------------------------------

void TStartdlg::FormCreate()
{
    app::AppSettings& s = ctx_.settings;
    // Reset on every opening, so a request left over from an earlier run starts without a code
    // list.
    ctx_.request.UseCodeList = 0;
    // Called directly because setText on an already empty edit emits no textChanged, which would
    // leave the hints unset.
    Edit4Change();
    Edit3Change();
    ui->StringGrid2->setGeometry(10, 96, 347, 225);
    ui->StringGrid3->setGeometry(12, 95, 105, 156);
    ui->StringGrid4->setGeometry(117, 95, 105, 156);
    ui->StringGrid5->setGeometry(222, 95, 105, 156);

    // The toggled connection runs the source's handler here; a MarKetNo of 0 or above 6 checks no
    // button.
    if (QRadioButton* button = sourceButton(s.MarKetNo))
        button->setChecked(true);

    // Only a stored 1 restores as checked; any other value restores as unchecked.
    const std::array<int32_t, kMarketCount> stored = {s.ChkToshoAll, s.ChkTosho1, s.ChkTosho2, s.ChkDaisho,
                                                      s.ChkShinyo,   s.ChkMeisho, s.ChkTentou, s.ChkGaikok,
                                                      s.ChkMazors,   s.ChkNasdaq};
    MarketBoxes states{};
    for (int i = 0; i < kMarketCount; ++i)
        states[i] = stored[i] == 1 ? BoxState::Checked : BoxState::Unchecked;
    setBoxStates(states);

    // Runs the source's setup again after the boxes are restored: source 1 grays every box, source
    // 2 shows the restored states, and sources 3 to 6 rebuild their grids.
    switch (s.MarKetNo) {
    case 1:
        CheckMark();
        CBboxVB(true);
        CBboxEB(false);
        showMarketPanel();
        break;
    case 2:
        CBboxVB(true);
        showMarketPanel();
        break;
    case 3:
        RadioButton4Click();
        break;
    case 4:
        RadioButton5Click();
        break;
    case 5:
        RadioButton6Click();
        break;
    case 6:
        RadioButton7Click();
        break;
    default:
        break;
    }

    // A DWM outside 0..2 checks no bar button, and FormDestroy then keeps the stored value.
    if (s.DWM >= 0 && s.DWM <= 2)
        barGroup_->button(s.DWM)->setChecked(true);
    // Any nonzero Sisu selects the second index button.
    indexGroup_->button(s.Sisu != 0 ? 1 : 0)->setChecked(true);
    ui->Edit3->setText(codeBoundText(s.CodeSt));
    ui->Edit4->setText(codeBoundText(s.CodeEn));
    // An Eria other than 0 or 1 checks neither range button, so no range handler runs.
    if (s.Eria == 0)
        ui->RadioButton18->setChecked(true);
    else if (s.Eria == 1)
        ui->RadioButton19->setChecked(true);
}

void TStartdlg::FormDestroy()
{
    app::AppSettings& s = ctx_.settings;
    // A tag of 0, meaning no source is checked, keeps the stored MarKetNo.
    if (const int tag = checkedSourceTag())
        s.MarKetNo = tag;
    // A grayed box is stored as 0, the same as an unchecked one.
    const MarketBoxes states = boxStates();
    int32_t* stored[kMarketCount] = {&s.ChkToshoAll, &s.ChkTosho1, &s.ChkTosho2, &s.ChkDaisho, &s.ChkShinyo,
                                     &s.ChkMeisho,   &s.ChkTentou, &s.ChkGaikok, &s.ChkMazors, &s.ChkNasdaq};
    for (int i = 0; i < kMarketCount; ++i)
        *stored[i] = states[i] == BoxState::Checked ? 1 : 0;
    // checkedId is -1 when no button is checked, and the stored value is then kept.
    const int bar = barGroup_->checkedId();
    if (bar >= 0 && bar <= 2)
        s.DWM = bar;
    const int index = indexGroup_->checkedId();
    if (index == 0 || index == 1)
        s.Sisu = index;
    // A code edit without a number or a code keeps the value the dialog opened with.
    if (const CodeBound first = readCodeBound(ui->Edit3->text()); first.form == CodeBound::Form::Value)
        s.CodeSt = first.value;
    if (const CodeBound last = readCodeBound(ui->Edit4->text()); last.form == CodeBound::Form::Value)
        s.CodeEn = last.value;
    // Only the whole-range button stores 0; anything else stores 1, including the case where
    // neither button is checked.
    s.Eria = ui->RadioButton18->isChecked() ? 0 : 1;
}

void TStartdlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The lists are read again on each showing, so files changed since FormCreate are counted;
    // StringGrid3Click then refills the counts.
    if (ui->RadioButton4->isChecked()) {
        K37DataUpdate();
        StringGrid3Click();
    } else if (ui->RadioButton5->isChecked()) {
        K31DataUpdate();
    }
}

// Escape and the window's close both give done(ModalCancel), the same value as the Cancel button.
void TStartdlg::reject() { done(ModalCancel); }

// --- check boxes ---------------------------------------------------------------

void TStartdlg::CBboxUnchecked()
{
    for (QCheckBox* box : boxes_) {
        // Dropping tristate keeps a user's clicks to checked and unchecked only; CBboxGrayed's
        // PartiallyChecked makes Qt turn tristate on again.
        box->setTristate(false);
        box->setCheckState(Qt::Unchecked);
    }
}

void TStartdlg::CBboxGrayed()
{
    for (QCheckBox* box : boxes_)
        box->setCheckState(Qt::PartiallyChecked);
}

void TStartdlg::CBboxVB(bool visible)
{
    for (QCheckBox* box : boxes_)
        box->setVisible(visible);
}

void TStartdlg::CBboxEB(bool enabled)
{
    for (QCheckBox* box : boxes_)
        box->setEnabled(enabled);
}

// The marks are aliases: UnCheckMark clears all ten boxes and CheckMark grays all ten.
void TStartdlg::UnCheckMark() { CBboxUnchecked(); }
void TStartdlg::CheckMark() { CBboxGrayed(); }

MarketBoxes TStartdlg::boxStates() const
{
    MarketBoxes states{};
    for (int i = 0; i < kMarketCount; ++i) {
        const Qt::CheckState s = boxes_[i]->checkState();
        states[i] = s == Qt::Checked ? BoxState::Checked
                    : s == Qt::PartiallyChecked ? BoxState::Grayed
                                                : BoxState::Unchecked;
    }
    return states;
}

void TStartdlg::setBoxStates(const MarketBoxes& states)
{
    for (int i = 0; i < kMarketCount; ++i) {
        // A grayed box stays tristate; every other box loses tristate, so a click cannot cycle it
        // into gray.
        if (states[i] == BoxState::Grayed) {
            boxes_[i]->setCheckState(Qt::PartiallyChecked);
            continue;
        }
        boxes_[i]->setTristate(false);
        boxes_[i]->setCheckState(states[i] == BoxState::Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Runs after the box has toggled: the related rule adjusts the other boxes from the new states,
// and then all ten are written back.
void TStartdlg::CheckBoxMouseUp(int index)
{
    MarketBoxes states = boxStates();
    applyRelatedRule(states, index);
    setBoxStates(states);
}

// --- sources -------------------------------------------------------------------

QRadioButton* TStartdlg::sourceButton(int tag) const
{
    // Tags 1..6 are the source numbers kept in settings.MarKetNo and cast to Source in
    // currentChoice.
    switch (tag) {
    case 1: return ui->RadioButton2;
    case 2: return ui->RadioButton3;
    case 3: return ui->RadioButton4;
    case 4: return ui->RadioButton5;
    case 5: return ui->RadioButton6;
    case 6: return ui->RadioButton7;
    default: return nullptr;
    }
}

// The first checked source, or 0 when none is.
int TStartdlg::checkedSourceTag() const
{
    for (int tag = 1; tag <= 6; ++tag)
        if (sourceButton(tag)->isChecked())
            return tag;
    return 0;
}

// Re-applies the checked range after a source change, because RadioButton18Click enables the index
// group depending on the source.
void TStartdlg::rangeStep()
{
    if (ui->RadioButton18->isChecked())
        RadioButton18Click();
    else if (ui->RadioButton19->isChecked())
        RadioButton19Click();
}

void TStartdlg::hideRecommendedGrids(bool hidden)
{
    ui->StringGrid3->setHidden(hidden);
    ui->StringGrid4->setHidden(hidden);
    ui->StringGrid5->setHidden(hidden);
}

// The market boxes' panel in view, the other sources' grids hidden.
void TStartdlg::showMarketPanel()
{
    ui->Panel2->show();
    ui->StringGrid2->hide();
    hideRecommendedGrids(true);
}

// Source 1: every market box is grayed and disabled, so currentChoice reads all ten as unchecked.
void TStartdlg::RadioButton2Click()
{
    CheckMark();
    CBboxVB(true);
    CBboxEB(false);
    showMarketPanel();
    rangeStep();
}

// Source 2: the boxes are cleared and enabled for the user's own choice of markets.
void TStartdlg::RadioButton3Click()
{
    UnCheckMark();
    CBboxVB(true);
    CBboxEB(true);
    showMarketPanel();
    rangeStep();
}

// Source 3: fills in the target and kind names, selects row 1 of each, then draws the conditions
// and loads their counts.
void TStartdlg::RadioButton4Click()
{
    CBboxVB(false);
    ui->Panel2->hide();
    ui->StringGrid2->hide();
    hideRecommendedGrids(false);

    DialogGrid* targets = ui->StringGrid3;
    DialogGrid* kinds = ui->StringGrid4;
    DialogGrid* conditions = ui->StringGrid5;
    // Blocked so that filling cells and setting rows does not fire StringGrid3Click or
    // StringGrid4Click before K37DataUpdate has loaded the lists.
    const QSignalBlocker blockTargets(targets);
    const QSignalBlocker blockKinds(kinds);
    for (int t = 1; t <= kRecommendedTargets; ++t)
        targets->setCell(0, t, recommendedTargetName(t));
    targets->setRowHidden(5, true); // 持株銘柄 cannot be chosen; its lists are read all the same
    for (int k = 1; k <= kRecommendedKinds; ++k)
        kinds->setCell(0, k, recommendedKindName(k));
    targets->setCell(0, 0, u("対象銘柄"));
    kinds->setCell(0, 0, u("表示銘柄"));
    conditions->setCell(0, 0, u("条件"));
    conditions->setCell(1, 0, u("数"));
    // Row 0 holds the headings, so row 1 is the first entry.
    targets->setRow(1);
    kinds->setRow(1);
    DrawKoumokuChi();
    K37DataUpdate();
    // Redraws the condition names and counts for the kind selected above.
    StringGrid4Click();
    rangeStep();
}

// Source 4: the issue-selection directory, dated by selection.
void TStartdlg::RadioButton5Click()
{
    setUpDirectoryGrid(true);
    K31DataUpdate();
    rangeStep();
}

// Source 5 shows the registration lists (K39) and source 6 the holdings lists (K38), matching the
// checks in RefreshSiblingList.
void TStartdlg::RadioButton6Click() { ShowRegisteredLists(false); }
void TStartdlg::RadioButton7Click() { ShowRegisteredLists(true); }

void TStartdlg::ShowRegisteredLists(bool holdings)
{
    // No rangeStep here: the index group is disabled outright for registered lists, and the range
    // edits keep their state.
    setUpDirectoryGrid(false);
    ui->RadioGroup1->setEnabled(false);
    if (holdings)
        K38DataUpdate();
    else
        K39DataUpdate();
}

// Row 0 holds the headings, and only the date heading depends on the kind; the data rows are
// cleared before the caller draws its directory.
void TStartdlg::setUpDirectoryGrid(bool issueSelection)
{
    DialogGrid* grid = ui->StringGrid2;
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, std::array{27, 180, 76, 42}[c]);
    grid->setCell(0, 0, u("番号"));
    grid->setCell(1, 0, u("見出し"));
    grid->setCell(2, 0, issueSelection ? u("選択日付") : u("登録日付"));
    grid->setCell(3, 0, u("登録数"));
    grid->clearDataRows();
    grid->show();
    ui->Panel2->hide();
    hideRecommendedGrids(true);
    CBboxVB(false);
}

// --- range ---------------------------------------------------------------------

void TStartdlg::RadioButton18Click()
{
    ui->Edit3->setText(QStringLiteral("1301"));
    ui->Edit4->setText(QStringLiteral("9999"));
    ui->Edit3->setEnabled(false);
    ui->Edit4->setEnabled(false);
    ui->RadioGroup1->setEnabled(!ui->RadioButton6->isChecked() && !ui->RadioButton7->isChecked());
}

// Own range: the edits open for input and index codes are not offered.
void TStartdlg::RadioButton19Click()
{
    ui->Edit3->setEnabled(true);
    ui->Edit4->setEnabled(true);
    ui->RadioGroup1->setEnabled(false);
}

void TStartdlg::Edit3Change() { ui->Edit3->setToolTip(firstCodeHint(ui->Edit3->text())); }
void TStartdlg::Edit4Change() { ui->Edit4->setToolTip(lastCodeHint(ui->Edit4->text())); }

bool TStartdlg::EditKeyPress(QLineEdit* edit, QKeyEvent* event)
{
    // Return or Enter reformats the text and is consumed, so it never reaches the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        edit->setText(formatCodeOnEnter(edit->text()));
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false; // navigation and editing keys
    // With a selection, the typed character replaces it, so the filter checks from the selection's
    // start and takes its length.
    const int position = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const std::optional<QChar> typed = FilterCodeKey(text.at(0), edit->text(), position,
                                                     static_cast<int>(edit->selectedText().size()));
    if (!typed)
        return true;
    // Accepted unchanged, so the edit handles the key itself.
    if (*typed == text.at(0))
        return false;
    edit->insert(QString(*typed)); // a lower-case letter goes in as its capital
    return true;
}

// --- events --------------------------------------------------------------------

bool TStartdlg::eventFilter(QObject* watched, QEvent* event)
{
    // Set while the event is re-sent below, so the control's own handling of it passes this filter
    // untouched.
    if (redispatching_)
        return false;
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit3 || watched == ui->Edit4))
        return EditKeyPress(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event));
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    // The control handles the release first (a box toggles, the edit places its
    // cursor); the dialog's handling follows, as a mouse-up event does.
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    int boxIndex = -1;
    for (int i = 0; i < kMarketCount; ++i)
        if (watched == boxes_[i])
            boxIndex = i;
    const Qt::CheckState before = boxIndex >= 0 ? boxes_[boxIndex]->checkState() : Qt::Unchecked;
    redispatching_ = true;
    // Delivering the release now, rather than returning false, lets the dialog's handling below
    // run after the control's.
    QCoreApplication::sendEvent(watched, event);
    redispatching_ = false;
    if (watched == ui->Edit3 || watched == ui->Edit4) {
        static_cast<QLineEdit*>(watched)->selectAll(); // Edit3Click / Edit4Click
    } else if (watched == ui->StringGrid2->horizontalHeader()->viewport()) {
        StringGrid2MouseUp(position);
    } else if (boxIndex >= 0) {
        // A release that toggled nothing (the press missed the box and its
        // caption) is no click on the box: no rule runs.
        QCheckBox* box = boxes_[boxIndex];
        if (box->rect().contains(position) && box->checkState() != before)
            CheckBoxMouseUp(boxIndex);
    }
    // Consumed, because the control has already received the release through sendEvent.
    return true;
}

// The position is in the header row's own coordinates (the header row stays in
// view while the entries scroll).
void TStartdlg::StringGrid2MouseUp(const QPoint& position)
{
    DialogGrid* grid = ui->StringGrid2;
    const QHeaderView* header = grid->horizontalHeader();
    const int w0 = grid->columnWidth(0);
    const int w1 = grid->columnWidth(1);
    // offset adds the header's horizontal scroll, so x is measured in column coordinates.
    const int x = position.x() + header->offset();
    const int y = position.y();
    // With column 0 at 27 and column 1 at 180, a release at x from 28 to 206 within the header
    // height switches column 1 to 220, and the next such release switches it back.
    if (x > w0 && x < w0 + w1 && y > 0 && y < header->height())
        grid->setColumnWidth(1, w1 == 220 ? 180 : 220);
}

// --- sibling directories ---------------------------------------------------------

void TStartdlg::K31DataUpdate() { updateDirectoryFromLibrary(DirectoryKind::Selection); }
void TStartdlg::K38DataUpdate() { updateDirectoryFromLibrary(DirectoryKind::Holdings); }
void TStartdlg::K39DataUpdate() { updateDirectoryFromLibrary(DirectoryKind::Registration); }

void TStartdlg::updateDirectoryFromLibrary(DirectoryKind kind)
{
    SiblingDirectories& d = ctx_.directories;
    quor::ListDirectory& directory = kind == DirectoryKind::Selection  ? d.SelectionDirectory
                                     : kind == DirectoryKind::Holdings ? d.HoldingsDirectory
                                                                       : d.RegistrationDirectory;
    {
        // Loaded only for this update; the scope ends before drawing, so the fill procedure is
        // never called after the unload.
        suite::SuiteLibrary library("PQUORSTD.DLL");
        if (!library.isLoaded()) {
            showMessage("致命的なエラー", u("PQUORSTD.DLLのオープンに失敗しました"));
            // A failed load ends the program only for holdings and registration; for issue
            // selection it returns without redrawing.
            if (kind != DirectoryKind::Selection && ctx_.services.endProgram)
                ctx_.services.endProgram();
            return;
        }
        const char* procedure = kind == DirectoryKind::Selection  ? "GetPcselFileInfo"
                                : kind == DirectoryKind::Holdings ? "GetMeikanFileInfo"
                                                                  : "GetCregistFileInfo";
        const char* missing = kind == DirectoryKind::Selection  ? "DLL GetPcselFileInfoが見つからない"
                              : kind == DirectoryKind::Holdings ? "DLL CetMeikanFileInfoが見つからない"
                                                                : "DLL CetCregistFileInfoが見つからない";
        if (auto fill = library.resolve<quor::GetDirectoryProc>(procedure)) {
            // A nonzero result is reported, but the directory is still drawn.
            if (const int32_t result = fill(&directory); result != 0 && ctx_.services.quorErrorMessage)
                ctx_.services.quorErrorMessage("PQUORSTD.DLL", result);
        } else {
            showMessage("致命的なエラー", u(missing));
        }
    }
    // Titles are cut to 30 bytes for issue selection and to 32 for the other two kinds.
    drawDirectory(directory, kind == DirectoryKind::Selection ? 30 : 32);
}

void TStartdlg::drawDirectory(const quor::ListDirectory& directory, int titleBytes)
{
    DialogGrid* grid = ui->StringGrid2;
    grid->setRowCount(directoryGridRowCount(directory));
    const std::vector<DirectoryRow> rows = directoryRows(directory, titleBytes);
    for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        grid->setCell(0, k + 1, QString::fromLatin1(rows[k].number));
        grid->setCell(1, k + 1, suite::fromCp932(rows[k].title));
        grid->setCell(2, k + 1, QString::fromLatin1(rows[k].date));
        grid->setCell(3, k + 1, QString::fromLatin1(rows[k].count));
    }
    // With no entries the first data row is blanked, so no text from an earlier directory remains.
    if (rows.empty())
        for (int c = 0; c < 4; ++c)
            grid->setCell(c, 1, QString());
}

void TStartdlg::RefreshSiblingList(uint64_t wParam, int64_t lParam)
{
    // For example, wParam 0x00080000 gives tool 8, the recommended lists.
    const int tool = static_cast<int>((wParam >> 16) & 0xFFFF);
    QByteArray path;
    int target = 0, kind = 0, condition = 0;
    if (tool == kToolRecommended) {
        if (lParam < 100 || lParam > 999)
            return; // target, kind and condition are three digits
        // lParam 372 splits into target 3, kind 7 and condition 2.
        target = static_cast<int>(lParam / 100);
        kind = static_cast<int>(lParam / 10 % 10);
        condition = static_cast<int>(lParam % 10);
        if (!isRecommendedList(target, kind, condition))
            return;
        path = recommendedListPath(ctx_.suite.DataRoot, target, kind, condition);
    } else if (tool == kToolIssueSelection || tool == kToolHoldings || tool == kToolRegistration) {
        if (lParam < 0 || lParam > 999)
            return; // list numbers have three digits
        // List 7 becomes "007" in the file name.
        const QByteArray number3 = ZeroPadNumber(static_cast<int>(lParam), 3);
        path = tool == kToolIssueSelection ? selectionResultPath(ctx_.suite.DataRoot, number3)
               : tool == kToolHoldings     ? holdingsListPath(ctx_.suite.DataRoot, number3)
                                           : registrationListPath(ctx_.suite.DataRoot, number3);
    } else {
        return; // a notice of another tool is none of this dialog's business
    }

    quor::ListFileInfo info{};
    // Without the info procedure the notice counts as a bad-argument failure and is reported.
    const int32_t result = ctx_.services.getQuorFileInfo
                               ? ctx_.services.getQuorFileInfo(path.constData(), &info)
                               : quor::ErrBadArgument;
    if (result != 0) {
        if (ctx_.services.quorErrorMessage)
            ctx_.services.quorErrorMessage("PQUORSTD.DLL", result);
        return;
    }
    // Fits in 16 bits, since lParam was checked to lie within 0..999.
    const auto number = static_cast<uint16_t>(lParam);
    SiblingDirectories& d = ctx_.directories;
    // Each directory is patched and redrawn only while its own source is checked; otherwise the
    // notice ends after the file check.
    if (tool == kToolIssueSelection && ui->RadioButton5->isChecked()) {
        // Redrawn after a notice, the issue-selection titles show all their 32 bytes
        // (only the directory's own updates cut them to 30).
        if (UpdateDirectoryEntry(d.SelectionDirectory, info, number, TitleOnUpdate::Keep)
            != DirectoryChange::Refused)
            drawDirectory(d.SelectionDirectory, 32);
    } else if (tool == kToolRecommended) {
        // ReloadRecommendedList itself returns unless source 3 is checked.
        ReloadRecommendedList(path, target, kind, condition);
    } else if (tool == kToolHoldings && ui->RadioButton7->isChecked()) {
        if (UpdateDirectoryEntry(d.HoldingsDirectory, info, number, TitleOnUpdate::Take)
            != DirectoryChange::Refused)
            drawDirectory(d.HoldingsDirectory, 32);
    } else if (tool == kToolRegistration && ui->RadioButton6->isChecked()) {
        if (UpdateDirectoryEntry(d.RegistrationDirectory, info, number, TitleOnUpdate::Keep)
            != DirectoryChange::Refused)
            drawDirectory(d.RegistrationDirectory, 32);
    }
}

// --- recommended lists -------------------------------------------------------------

void TStartdlg::K37DataUpdate()
{
    // Reads the recommended list files, dated by dayDate(0) of the start-up tables.
    ctx_.recommended.K37DataUpdate(ctx_.suite.DataRoot, ctx_.tables.dates.dayDate(0));
}

void TStartdlg::DrawKoumokuChi()
{
    // The condition grid has 8 rows for kinds 5 and above and 3 for lower kinds; only the kind's
    // own conditions get names.
    const int kind = ui->StringGrid4->row();
    const int conditions = recommendedConditionCount(kind);
    DialogGrid* grid = ui->StringGrid5;
    grid->setRowCount(kind >= 5 ? 8 : 3);
    for (int n = 1; n <= conditions; ++n)
        grid->setCell(0, n, recommendedConditionName(kind, n));
}

void TStartdlg::StringGrid3Click()
{
    const int target = ui->StringGrid3->row();
    const int kind = ui->StringGrid4->row();
    for (int n = 1; n <= recommendedConditionCount(kind); ++n)
        ui->StringGrid5->setCell(1, n, QString::asprintf("%3d", ctx_.recommended.count(target, kind, n)));
}

void TStartdlg::StringGrid4Click()
{
    DrawKoumokuChi();
    StringGrid3Click();
}

void TStartdlg::ReloadRecommendedList(const QByteArray& path, int target, int kind, int condition)
{
    if (!ui->RadioButton4->isChecked())
        return;
    // A missing file leaves the counts as they were.
    if (ctx_.recommended.ReloadRecommendedList(path, target, kind, condition) == ListFileStatus::Missing)
        return;
    StringGrid3Click();
}

// --- OK ---------------------------------------------------------------------------

SelectionChoice TStartdlg::currentChoice() const
{
    SelectionChoice c;
    c.source = static_cast<Source>(checkedSourceTag());
    const MarketBoxes states = boxStates();
    for (int i = 0; i < kMarketCount; ++i)
        c.markets[i] = states[i] == BoxState::Checked;
    c.recommendedTarget = ui->StringGrid3->row();
    c.recommendedKind = ui->StringGrid4->row();
    c.recommendedCondition = ui->StringGrid5->row();
    c.listNumberText = ui->StringGrid2->cell(0, ui->StringGrid2->row());
    // checkedId is -1 when a group has no checked button.
    c.indexItem = indexGroup_->checkedId();
    c.barItem = barGroup_->checkedId();
    c.allCodes = ui->RadioButton18->isChecked();
    c.firstText = ui->Edit3->text();
    c.lastText = ui->Edit4->text();
    return c;
}

void TStartdlg::BitBtn1Click()
{
    // The range edits are read through currentChoice, before the step may rewrite them.
    const OkStepInputs inputs{ctx_.tables, ctx_.suite.DataRoot, ctx_.recommended, ctx_.services.getIndexData};
    QString caption;
    const OkStepResult r = buildDisplayRequest(currentChoice(), inputs, ctx_.request, caption);
    // The edits show the range the step read, also when a notice keeps the dialog open.
    if (ui->Edit3->text() != r.firstText)
        ui->Edit3->setText(r.firstText);
    if (ui->Edit4->text() != r.lastText)
        ui->Edit4->setText(r.lastText);
    if (r.notice) {
        showMessage("確認", r.notice->line1, r.notice->line2);
        return; // the dialog stays open
    }
    // Only the bounds the step returned are stored here; FormDestroy later reads the edits again
    // and stores any value they hold.
    if (r.codeSt)
        ctx_.settings.CodeSt = *r.codeSt;
    if (r.codeEn)
        ctx_.settings.CodeEn = *r.codeEn;
    // The caption is kept in CP932, as the frame holds it.
    ctx_.listCaption = suite::toCp932(caption);
    done(r.result == ModalResult::Ok ? ModalOk : ModalCancel);
}

void TStartdlg::showMessage(const char* caption, const QString& line1, const QString& line2)
{
    // With no message procedure, no message is shown and the call returns silently.
    if (!ctx_.services.quorMessage)
        return;
    const QByteArray c = suite::cp932(caption);
    const QByteArray l1 = suite::toCp932(line1);
    const QByteArray l2 = suite::toCp932(line2);
    // The third line is left empty; the mouse-position flag comes from the suite state.
    ctx_.services.quorMessage(c.constData(), l1.constData(), l2.constData(), "", 1, 0, 0,
                              ctx_.suite.AutoMousePos);
}
