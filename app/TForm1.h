// The main frame: a document frame whose documents are the list windows. Its
// creation does the whole start-up in a fixed order (FormCreate); its close
// writes the settings (FormCloseQuery) and its destruction closes the market
// data files (FormDestroy). The frame lives for the whole run.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "state/AppSettings.h"
#include "state/FrameState.h"
#include "app/SelectionDialog.h"
#include "app/SettingsStore.h"
#include "state/SuiteState.h"
#include "app/WindowPlacement.h"
#include "market/CurrentMarket.h"
#include "market/StartupTables.h"
#include "listwin/FrameMessages.h"
#include "listwin/ListWindowHost.h"
#include "listwin/ScrollCommands.h"
#include "selection/DisplayRequest.h"
#include "selection/RecommendedLists.h"
#include "rows/RowFilter.h"
#include "suite/BoundProcedures.h"

class QMdiArea;
namespace platform {
class MessageEndpoint;
}
namespace print {
class PrintService;
}
namespace suite {
class SuiteLibrary;
}
namespace Ui {
class TForm1;
}
namespace listwin {
class TFmChild;
class TForm2;
}
namespace toolbars {
class FrameBars;
class ToolbarDocks;
struct RegistryAccess;
}

namespace app {
class ApiKeyDialog;
class ChartLauncher;
class MarketUpdateDialog;

// What the frame is built against: the bound suite procedures (tests put
// recorders in their place) and an optional trace of the start-up steps.
struct FrameEnvironment {
    suite::BoundProcedures procedures = suite::linkedProcedures();
    std::function<void(const char* step)> trace;
    // The run command's selection dialog; empty = TStartdlg.
    SelectionDialogFactory selectionDialog;
    // The chart program started when no menu window answers a chart request;
    // empty = the one beside this program.
    QString chartProgram;
    // The updater the market update command runs; empty = the one beside
    // this program. `updateArguments` follow the frame's own.
    QString updateProgram;
    QStringList updateArguments;
};

// WM_SYSCOMMAND and the command codes the frame answers.
constexpr uint32_t WM_SYSCOMMAND = frame_messages::WM_SYSCOMMAND;
constexpr uint64_t SC_MINIMIZE = 0xF020;
constexpr uint64_t SC_RESTORE = 0xF120;
constexpr uint64_t SC_CLOSE = 0xF060;

} // namespace app

class TForm1 : public QMainWindow, public listwin::ListWindowHost {
    Q_OBJECT
public:
    explicit TForm1(app::FrameEnvironment environment = {}, QWidget* parent = nullptr);
    ~TForm1() override; // FormDestroy

    // The registry library could not be loaded at creation: the program ends
    // at once, without showing the frame.
    bool startupAborted() const { return startupAborted_; }

    // Shows the frame at the place start-up chose, maximised when the rule says so.
    void showAtStart();

    // Shared state. The start-up tables are written only by FormCreate (and
    // read anew with a new store, see runCommand); every other reader, the
    // list windows' workers included, gets them read-only. These are the
    // tables of the market a new list reads.
    const market::StartupTables& startupTables() const { return *market_->current()->tables; }
    market::MarketSnapshotRef listMarket() const override { return market_->current(); }
    const suite::MarketDataProcedures& marketProcedures() const override { return env_.procedures.market; }
    app::AppSettings& settings() override { return settings_; }
    const app::AppSettings& settings() const { return settings_; }
    const app::SuiteState& suiteState() const { return suite_; }
    app::FrameState& frameState() override { return state_; }
    const app::FrameState& frameState() const { return state_; }
    selection::DisplayRequest& displayRequest() { return request_; }
    const selection::DisplayRequest& displayRequest() const override { return request_; }
    selection::RecommendedLists& recommendedLists() { return recommended_; }
    const suite::BoundProcedures& procedures() const { return env_.procedures; }
    QMdiArea* mdiArea() const;
    const app::Placement& startPlacement() const { return placement_; }

    // Exit in progress (the exit command, a system close, or the close itself).
    bool exitPending() const { return exitPending_; }
    void markExitPending();

    // Messages from other processes (the second start, the suite's tools) and
    // from the frame's own windows arrive here.
    int64_t windowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    // Menus, toolbars and docks.
    toolbars::FrameBars* bars() const;
    toolbars::ToolbarDocks& docks() const;
    // The active list window, null when there is none.
    listwin::TFmChild* activeListWindow() const;
    // The print module, loaded on the first print or printer set-up (it holds
    // the printer, whose making asks the print system for its printers); null,
    // after a box that says why, when it cannot be loaded.
    print::PrintService* printService();

    // Commands (the menu items and toolbar buttons run these).
    void runCommand();
    void exitCommand();
    void scrollCommand(listwin::ScrollCommand command);
    void arrangeListWindows(uint64_t how);
    void rebuildWindowSwitchMenu();
    void fontSizeCommand(int tag);
    void maximisedOptionCommand();
    void printCommand();
    void printerSetupCommand();
    void toolbarLayoutCommand(int n);
    // Links to the suite's other tools.
    void chartCommand();
    void registerIssues(bool all);
    void versionCommand();
    // Updates the market from the data service in a child process, asking for
    // the API key first when none is stored; one update at a time.
    void marketUpdateCommand();
    // Rankings of the active list: a sort (`data` as the ranking menu items
    // carry it; -1 the list's own order; a sort by the rate shows its column),
    // a filter, and the rate column of every list (the オプション item). A
    // sort or a filter chosen so shows the list from its first row, moving.
    void rankingCommand(int data);
    void filterCommand(const rows::RowFilter& filter);
    void riseRateOptionCommand(bool shown);
    // The ranking and filter items checked as the active list is ranked.
    void syncRankingMenus();
    // The speed dialog: created, shown modally and freed.
    void speedDialogCommand();
    // The speed dialog as the command creates it (acting on this frame's
    // settings and active list window), not yet shown.
    std::unique_ptr<listwin::TForm2> makeSpeedDialog();

    // ListWindowHost: what the list windows ask of the frame.
    int64_t sendFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    bool exitButtonEnabled() const override;
    void runExitCommand() override;
    void setScrollButtons(std::optional<bool> forwardDown, std::optional<bool> backwardDown) override;
    bool scrollForwardDown() const override;
    bool scrollBackwardDown() const override;
    bool registrationEnabled() const override;
    bool printEnabled() const override;
    void setRegistrationEnabled(bool enabled) override;
    void setChartEnabled(bool enabled) override;
    void setPrintEnabled(bool enabled) override;
    void runChartCommand() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // FormCreate and its steps, in their order.
    void FormCreate();
    void resetDisplayRequest();                                   // 1
    bool readCommonKey(suite::SuiteLibrary& registry);             // 3, 4
    bool readAutoMousePos(suite::SuiteLibrary& registry);          // 5, 6
    void resetRunState();                                          // 7
    void readDataRoot();                                           // 8
    void readSettingsKey(suite::SuiteLibrary& registry);           // 9
    void openDataFiles();                                          // 10
    void readPriceLimits();                                        // 11, 23
    void loadMarketTables();                                       // 12
    void readAttributes();                                         // 13
    void readWindowNames(suite::SuiteLibrary& registry);           // 14
    void applyTitle();                                             // 15
    void placeWindow(suite::SuiteLibrary& registry);               // 16
    void readSettings(suite::SuiteLibrary& registry);              // 18
    void fillHasDataTable();                                       // 19
    void readDates();                                              // 20
    void syncFontSize();                                           // 24

    // Toolbar and menu steps; the frame's toolbar and menu code fills them.
    void hideListToolbars();                 // 17: Toolbar972..974 hidden while no list is open
    void ensureDefaultToolbarLayouts();      // 21: DefaultPostionCheck / RegSaveDefaultPositions
    void dockToolbarsAtStart(int dockedTo);  // 22: Toolbar971DockStand(StartDockedTo)
    void checkFontMenu();                    // 24: N14 / N15 checked from GridFontNo
    void storeUserToolbarLayout();           // 16: no stored bounds: store the layout unless one is stored

    // Closing.
    bool askListWindowsToClose();            // the list windows decide; true = all may close
    bool askListWindowToClose(listwin::TFmChild& window); // its close query alone
    void FormCloseQuery();
    void destroyListWindows();
    void FormDestroy();

    // Menus, toolbars and the commands they run.
    void buildBars();
    void withRegistry(const std::function<void(const toolbars::RegistryAccess&)>& use) const;
    bool hasListWindow() const;
    listwin::TFmChild* openListWindow();
    listwin::TFmChild* newestListWindow() const;
    int64_t listWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    // The market update's steps: the key (and plan) asked, then the run.
    void askApiKey(bool replacing);
    void startMarketUpdate(const QString& plan);
    // The filter menu item: kinds with a threshold ask for it first.
    void filterItemChosen(int kind);
    void showFromTheTop(listwin::TFmChild& child);

    void registerEndpoint();
    void trace(const char* step) const;

    std::unique_ptr<Ui::TForm1> ui;
    app::FrameEnvironment env_;
    std::shared_ptr<market::StartupTables> tables_; // filled by FormCreate, then handed to market_
    std::unique_ptr<market::CurrentMarket> market_;
    app::AppSettings settings_;
    app::SuiteState suite_;
    app::FrameState state_;
    selection::DisplayRequest request_;
    app::Placement placement_;
    bool placementKnown_ = false;
    bool startupAborted_ = false;
    bool exitPending_ = false;
    bool settingsWritten_ = false;
    bool settingsRead_ = false; // the record holds the stored settings, not start values
    std::unique_ptr<platform::MessageEndpoint> endpoint_;
    selection::RecommendedLists recommended_;
    toolbars::FrameBars* bars_ = nullptr; // owned by the frame as its child
    std::unique_ptr<toolbars::ToolbarDocks> docks_;
    app::SelectionDialog* openDialog_ = nullptr;        // while the run command shows it
    std::vector<QPointer<listwin::TFmChild>> listWindowsByAge_;
    std::unique_ptr<print::PrintService> printService_;
    std::unique_ptr<app::ChartLauncher> chartLauncher_; // made by the first chart request
    QPointer<app::MarketUpdateDialog> updateDialog_;    // the last update's, until closed
    QPointer<app::ApiKeyDialog> keyDialog_;             // while it asks
};
