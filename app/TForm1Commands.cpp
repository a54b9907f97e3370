// The frame's menus, toolbars and commands, its list-window messages and the
// toolbar layouts: everything the frame does once it has started.
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>

#include "app/SuiteMessages.h"
#include "app/TForm1.h"
#include "app/WindowPlacement.h"
#include "app/toolbars/DefaultToolbarLayouts.h"
#include "app/toolbars/FrameBars.h"
#include "app/toolbars/FrameCommandRules.h"
#include "app/toolbars/ToolbarDocks.h"
#include "listwin/FrameMessages.h"
#include "listwin/TFmChild.h"
#include "platform/PlainMessageBox.h"
#include "print/PrintServiceLoader.h"
#include "quor/quorerrors.h"
#include "selection/RequestBuilder.h"
#include "suite/Cp932.h"
#include "suite/SuiteLibrary.h"

using namespace frame_messages;
using listwin::ScrollCommand;
using listwin::TFmChild;

// ------------------------------------------------------------ construction

void TForm1::buildBars()
{
    bars_ = new toolbars::FrameBars(this);
    docks_ = std::make_unique<toolbars::ToolbarDocks>(
        this, std::vector<QToolBar*>{bars_->Toolbar971, bars_->Toolbar972, bars_->Toolbar973, bars_->Toolbar974});
    toolbars::FrameBars& b = *bars_;

    for (QAction* a : {b.ToolbarButton971, b.V2})
        connect(a, &QAction::triggered, this, &TForm1::runCommand);
    for (QAction* a : {b.ToolbarButton973, b.Exit1})
        connect(a, &QAction::triggered, this, &TForm1::exitCommand);
    for (QAction* a : {b.ToolbarButton974, b.N8})
        connect(a, &QAction::triggered, this, [this] { scrollCommand(ScrollCommand::ForwardToggle); });
    for (QAction* a : {b.ToolbarButton977, b.N33})
        connect(a, &QAction::triggered, this, [this] { scrollCommand(ScrollCommand::BackwardToggle); });
    for (QAction* a : {b.ToolbarButton976, b.N9})
        connect(a, &QAction::triggered, this, [this] { scrollCommand(ScrollCommand::StepForward); });
    for (QAction* a : {b.ToolbarButton975, b.N32})
        connect(a, &QAction::triggered, this, [this] { scrollCommand(ScrollCommand::StepBack); });
    connect(b.PopupMenu2, &QMenu::aboutToShow, this, &TForm1::rebuildWindowSwitchMenu);
    connect(b.ToolbarButton9711, &QAction::triggered, this, [this] { arrangeListWindows(ArrangeCascade); });
    connect(b.ToolbarButton9713, &QAction::triggered, this, [this] { arrangeListWindows(ArrangeTileHorizontal); });
    connect(b.ToolbarButton9712, &QAction::triggered, this, [this] { arrangeListWindows(ArrangeTileVertical); });
    connect(b.Cascade1, &QAction::triggered, this, [this] { windowMessage(WM_ARRANGELISTS, ArrangeCascade, 0); });
    connect(b.H1, &QAction::triggered, this, [this] { windowMessage(WM_ARRANGELISTS, ArrangeTileHorizontal, 0); });
    connect(b.V1, &QAction::triggered, this, [this] { windowMessage(WM_ARRANGELISTS, ArrangeTileVertical, 0); });
    connect(b.ToolbarButton9714, &QAction::triggered, this, [this] {
        if (TFmChild* child = activeListWindow())
            child->close();
    });
    // Printing the active list: the system's default printer, else one PDF file.
    for (QAction* a : {b.ToolbarButton9715, b.Print1})
        connect(a, &QAction::triggered, this, &TForm1::printCommand);
    connect(b.N4, &QAction::triggered, this, &TForm1::printerSetupCommand);
    connect(b.N7, &QAction::triggered, this, [this] { toolbarLayoutCommand(1); });
    connect(b.N10, &QAction::triggered, this, [this] { toolbarLayoutCommand(2); });
    connect(b.N11, &QAction::triggered, this, [this] { toolbarLayoutCommand(3); });
    connect(b.N12, &QMenu::aboutToShow, this, [this] { bars_->N13->setChecked(settings_.WindowStatus == 1); });
    connect(b.N13, &QAction::triggered, this, &TForm1::maximisedOptionCommand);
    for (QAction* a : {b.N14, b.N15})
        connect(a, &QAction::triggered, this, [this, a] { fontSizeCommand(a->data().toInt()); });
    for (QAction* a : {b.ToolbarButton972, b.R1})
        connect(a, &QAction::triggered, this, &TForm1::speedDialogCommand);
    for (QAction* a : {b.ToolbarButton978, b.tyato1})
        connect(a, &QAction::triggered, this, &TForm1::chartCommand);
    for (QAction* a : {b.N2, b.N16})
        connect(a, &QAction::triggered, this, [this] { registerIssues(true); });
    for (QAction* a : {b.N3, b.N17})
        connect(a, &QAction::triggered, this, [this] { registerIssues(false); });
    connect(b.About1, &QAction::triggered, this, &TForm1::versionCommand);
    connect(b.N34, &QAction::triggered, this, &TForm1::marketUpdateCommand);
    for (QAction* a : b.rankGroup->actions() + QList<QAction*>{b.RankNone})
        connect(a, &QAction::triggered, this, [this, a] { rankingCommand(a->data().toInt()); });
    for (QAction* a : b.filterGroup->actions())
        connect(a, &QAction::triggered, this, [this, a] { filterItemChosen(a->data().toInt()); });
    connect(b.RateColumnItem, &QAction::triggered, this, &TForm1::riseRateOptionCommand);
    for (QMenu* m : {b.RankMenu, b.FilterMenu, b.PopupMenu3, b.O1})
        connect(m, &QMenu::aboutToShow, this, &TForm1::syncRankingMenus);
}

toolbars::FrameBars* TForm1::bars() const { return bars_; }
toolbars::ToolbarDocks& TForm1::docks() const { return *docks_; }

void TForm1::withRegistry(const std::function<void(const toolbars::RegistryAccess&)>& use) const
{
    suite::SuiteLibrary registry("PQUORREG.DLL");
    use(toolbars::registryAccess(registry)); // all procedures null when it cannot be loaded
}

// ------------------------------------------------- start-up toolbar steps

void TForm1::hideListToolbars()
{
    trace("hide list toolbars");
    toolbars::showListToolbars(*docks_, false);
}

void TForm1::storeUserToolbarLayout()
{
    trace("store toolbar layout");
    // No stored bounds may also mean that the last run ended without its close
    // (killed): the layout it stored when its last list window closed is the
    // user's own and stays.
    withRegistry([this](const toolbars::RegistryAccess& r) {
        if (!toolbars::layoutStored(*docks_, suite_.SettingsKey, r))
            toolbars::storeLayout(*docks_, suite_.SettingsKey, r);
    });
}

void TForm1::ensureDefaultToolbarLayouts()
{
    trace("default toolbar layouts");
    toolbars::showListToolbars(*docks_, true);
    withRegistry([this](const toolbars::RegistryAccess& r) {
        if (!toolbars::DefaultPostionCheck(r.readString, suite_.SettingsKey, suite_.AutoMousePos))
            toolbars::RegSaveDefaultPositions(*docks_, suite_.SettingsKey, r);
    });
    toolbars::showListToolbars(*docks_, false);
}

void TForm1::dockToolbarsAtStart(int dockedTo)
{
    trace("dock toolbars");
    const int n = dockedTo >= 1 && dockedTo <= 3 ? dockedTo : 1;
    withRegistry([this, n](const toolbars::RegistryAccess& r) {
        toolbars::Toolbar971DockStand(*docks_, n, suite_.SettingsKey, r, hasListWindow());
    });
}

void TForm1::checkFontMenu()
{
    trace("font menu");
    (settings_.GridFontNo == 0 ? bars_->N14 : bars_->N15)->setChecked(true);
}

// ------------------------------------------------------------- list windows

bool TForm1::hasListWindow() const
{
    return !mdiArea()->subWindowList().isEmpty();
}

TFmChild* TForm1::activeListWindow() const
{
    return qobject_cast<TFmChild*>(mdiArea()->activeSubWindow());
}

int64_t TForm1::sendFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    return windowMessage(message, wParam, lParam);
}

bool TForm1::exitButtonEnabled() const
{
    return bars_->ToolbarButton973->isEnabled();
}

void TForm1::runExitCommand()
{
    exitCommand();
}

void TForm1::setScrollButtons(std::optional<bool> forwardDown, std::optional<bool> backwardDown)
{
    // Setting the check state programmatically does not trigger the commands.
    if (forwardDown)
        bars_->ToolbarButton974->setChecked(*forwardDown);
    if (backwardDown)
        bars_->ToolbarButton977->setChecked(*backwardDown);
}

void TForm1::setRegistrationEnabled(bool enabled) { bars_->ToolbarButton9710->setEnabled(enabled); }
bool TForm1::scrollForwardDown() const { return bars_->ToolbarButton974->isChecked(); }
bool TForm1::scrollBackwardDown() const { return bars_->ToolbarButton977->isChecked(); }
bool TForm1::registrationEnabled() const { return bars_->ToolbarButton9710->isEnabled(); }
bool TForm1::printEnabled() const { return bars_->ToolbarButton9715->isEnabled(); }
void TForm1::setChartEnabled(bool enabled) { bars_->ToolbarButton978->setEnabled(enabled); }
void TForm1::setPrintEnabled(bool enabled) { bars_->ToolbarButton9715->setEnabled(enabled); }

// ---------------------------------------------------------------- commands

void TForm1::runCommand()
{
    state_.SelectionDialogOpen = true;
    if (!toolbars::mayOpenAnotherList(state_.OpenListCount)) {
        state_.SelectionDialogOpen = false;
        app::quorMessage("確認", "一度に開ける一覧は9つまでです。", "他の一覧を閉じてから実行してください。", nullptr, 1,
                         suite_.AutoMousePos);
        return;
    }
    // A new store renamed over the one opened is opened now, before the
    // dialog builds the request and caption from its tables; the list then
    // reads the market the dialog saw.
    int32_t storeError = 0;
    market_->renew(&storeError);
    // The server's store that was opened is lost and cannot be opened again
    // (the server is gone, or no longer lets this role read a whole store): a
    // list would stay empty, so the box says why, as at the start. A market.db
    // taken away renews without a code; its next start tells.
    if (storeError == quor::ErrNoDatabase || storeError == quor::ErrStoreTimeout
        || storeError == quor::ErrStoreNotPermitted || storeError == quor::ErrStoreIncomplete) {
        app::quorErrorMessage("PQUORSTD.DLL", storeError);
        state_.SelectionDialogOpen = false;
        return;
    }
    std::unique_ptr<app::SelectionDialog> dialog =
        env_.selectionDialog ? env_.selectionDialog(*this) : app::makeStartDialog(*this);
    openDialog_ = dialog.get();
    const int result = dialog->exec();
    openDialog_ = nullptr;
    if (result == app::SelectionDialog::ModalOk) {
        bars_->ToolbarButton9710->setEnabled(false);
        dialog.reset();
        bool anyCode = true;
        if (request_.UseCodeList == 1) {
            const auto getIndexData = env_.procedures.market.GetIndexData;
            anyCode = selection::keepCodesWithData(request_, [getIndexData](uint16_t code, quor::IndexRecord* record) {
                return getIndexData(code, record);
            });
        }
        if (anyCode)
            openListWindow();
    }
    dialog.reset();
    state_.SelectionDialogOpen = false;
}

TFmChild* TForm1::openListWindow()
{
    // A first window that will maximise itself is created behind a hidden
    // client area, so that it never shows in its normal size first.
    const bool hideClientArea = !hasListWindow() && settings_.WindowStatus == 1;
    if (hideClientArea)
        mdiArea()->hide();
    auto* child = new TFmChild(*this);
    mdiArea()->addSubWindow(child);
    if (hideClientArea)
        mdiArea()->show();
    child->setWindowTitle(suite::fromCp932(state_.ListCaption));
    state_.OpenListCount += 1;
    listWindowsByAge_.push_back(child);
    if (settings_.WindowStatus == 1) {
        // Maximised before it had an area, the window only carries the flag;
        // the area fills itself with a window it holds once asked again.
        child->setWindowState(child->windowState() & ~Qt::WindowMaximized);
        child->showMaximized();
    } else {
        child->show();
    }
    setScrollButtons(true, false); // the new window scrolls forward
    return child;
}

void TForm1::exitCommand()
{
    markExitPending();
    close();
}

void TForm1::scrollCommand(ScrollCommand command)
{
    TFmChild* child = activeListWindow();
    if (!child) {
        setScrollButtons(false, false); // a click toggled the button; nothing scrolls
        return;
    }
    listwin::ScrollView before{child->ScrollState, child->Timer1.isActive(), child->StringGrid1->Row(),
                               child->StringGrid1->RowCount()};
    const listwin::ScrollOutcome out = listwin::applyScrollCommand(command, before, settings_.Step);
    child->ScrollState = out.view.scrollState;
    if (out.view.timerOn != before.timerOn) {
        if (out.view.timerOn)
            child->Timer1.start();
        else
            child->Timer1.stop();
    }
    if (out.view.currentRow != before.currentRow)
        child->StringGrid1->setRow(out.view.currentRow);
    child->restartScrollClock(); // no rows are due for the time before a start or a step
    // Buttons the command leaves alone show the window's state again (a click
    // has toggled the one clicked).
    setScrollButtons(out.forwardDown.value_or(child->ScrollState == 1),
                     out.backwardDown.value_or(child->ScrollState == -1));
    if (out.chartEnabled)
        setChartEnabled(*out.chartEnabled);
    if (out.registrationEnabled)
        setRegistrationEnabled(*out.registrationEnabled);
}

void TForm1::arrangeListWindows(uint64_t how)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea()->subWindowList(QMdiArea::StackingOrder))
        if (!w->isMinimized())
            windows.prepend(w); // the active window first
    if (how == ArrangeCascade) {
        // Our own cascade: the area's one shrinks every window to its minimum
        // size hint. From the back to the front, so the active window ends in front.
        if (windows.isEmpty())
            return;
        QStyleOptionTitleBar titleBar;
        titleBar.initFrom(windows.front());
        const int step = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &titleBar, windows.front());
        const std::vector<QRect> rects = app::cascadeRects(int(windows.size()), mdiArea()->viewport()->rect(), step);
        for (qsizetype i = 0; i < windows.size(); ++i) {
            QMdiSubWindow* window = windows[windows.size() - 1 - i];
            if (window->isMaximized())
                window->showNormal();
            window->setGeometry(rects[size_t(i)]);
            window->raise();
        }
        return;
    }
    if (how != ArrangeTileHorizontal && how != ArrangeTileVertical)
        return;
    const std::vector<QRect> rects = toolbars::tileRects(int(windows.size()), mdiArea()->viewport()->rect(),
                                                         how == ArrangeTileHorizontal);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(rects[size_t(i)]);
    }
}

void TForm1::rebuildWindowSwitchMenu()
{
    QMenu* menu = bars_->PopupMenu2;
    menu->clear();
    // Window order: 0 is the active window; entries from the last to the first.
    const QList<QMdiSubWindow*> stacking = mdiArea()->subWindowList(QMdiArea::StackingOrder);
    const int count = int(stacking.size());
    for (int index = count - 1; index >= 0; --index) {
        QMdiSubWindow* window = stacking[count - 1 - index];
        QAction* entry = menu->addAction(toolbars::windowSwitchCaption(window->windowTitle()));
        entry->setData(index);
        QPointer<QMdiSubWindow> target(window);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target) // PopUpCodeItemClick
                mdiArea()->setActiveSubWindow(target);
        });
    }
}

void TForm1::fontSizeCommand(int tag)
{
    const std::optional<QString> notice = toolbars::fontSizeNotice(tag, settings_.PendingGridFontNo);
    if (!notice)
        return;
    settings_.PendingGridFontNo = tag;
    (tag == 0 ? bars_->N14 : bars_->N15)->setChecked(true);
    app::quorMessage("ﾌｫﾝﾄｻｲｽﾞの変更", notice->toUtf8().constData(), "次回起動時より有効になります.", nullptr, 2,
                     suite_.AutoMousePos);
}

TFmChild* TForm1::newestListWindow() const
{
    for (auto it = listWindowsByAge_.rbegin(); it != listWindowsByAge_.rend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

void TForm1::maximisedOptionCommand()
{
    const bool checked = bars_->N13->isChecked();
    // The newest list window still open (the most recently created one may be gone).
    if (TFmChild* child = newestListWindow()) {
        if (checked)
            child->showMaximized();
        else
            child->showNormal();
    }
    settings_.WindowStatus = checked ? 1 : 0;
}

print::PrintService* TForm1::printService()
{
    if (!printService_) {
        QString why;
        printService_ = print::loadPrintService(&why);
        if (!printService_) {
            platform::plainError(QStringLiteral("印刷ﾓｼﾞｭｰﾙ %1 を読み込めません. 印刷と印刷設定は使えません.\n%2")
                                     .arg(QLatin1String(print::kPrintModuleFileName), why));
            return nullptr;
        }
    }
    printService_->setMessageTitle(platform::plainMessageTitle());
    return printService_.get();
}

void TForm1::printCommand()
{
    // The printer and the print system come with the module: only a list to print loads it.
    TFmChild* child = activeListWindow();
    if (!child)
        return;
    if (print::PrintService* service = printService())
        service->printList(child->windowTitle(), *child->StringGrid1, settings_, this);
}

void TForm1::printerSetupCommand()
{
    if (print::PrintService* service = printService())
        service->setUpPrinter(settings_.PrintOrientation, this);
}

void TForm1::toolbarLayoutCommand(int n)
{
    withRegistry([this, n](const toolbars::RegistryAccess& r) {
        toolbars::Toolbar971DockStand(*docks_, n, suite_.SettingsKey, r, hasListWindow());
    });
    settings_.StartDockedTo = n;
}

// ------------------------------------------------------------------ messages

int64_t TForm1::listWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_LISTOPENED:
        if (mdiArea()->subWindowList().size() <= 1) {
            bool loaded = false;
            withRegistry([this, &loaded](const toolbars::RegistryAccess& r) {
                loaded = toolbars::loadLayout(*docks_, suite_.SettingsKey, r);
            });
            if (!loaded) // nothing stored: the list toolbars still belong on the screen
                toolbars::showListToolbars(*docks_, true);
        }
        bars_->showListMenus(true);
        bars_->Print1->setEnabled(true);
        return 0;
    case WM_LISTCLOSED:
        if (state_.OpenListCount == 1) {
            withRegistry([this](const toolbars::RegistryAccess& r) {
                toolbars::storeLayout(*docks_, suite_.SettingsKey, r);
            });
            toolbars::showListToolbars(*docks_, false);
            bars_->showListMenus(false);
            bars_->Print1->setEnabled(false);
        }
        return 0;
    case WM_ARRANGELISTS:
        if (activeListWindow())
            arrangeListWindows(wParam);
        return 0;
    case WM_LISTDONE:
        return 0;
    case WM_SUITELIST:
        if (state_.SelectionDialogOpen && openDialog_)
            openDialog_->RefreshSiblingList(wParam, lParam);
        return 0;
    default:
        return 0;
    }
}
