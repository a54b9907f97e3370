// The main frame: a document frame whose documents are the list windows. Its
// creation does the whole start-up in a fixed order (FormCreate); its close
// writes the settings (FormCloseQuery) and its destruction closes the market
// data files (FormDestroy). The frame lives for the whole run.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/AppSettings.h"
#include "app/FrameState.h"
#include "app/SettingsStore.h"
#include "app/SuiteState.h"
#include "app/WindowPlacement.h"
#include "market/StartupTables.h"
#include "selection/DisplayRequest.h"
#include "suite/BoundProcedures.h"

class QMdiArea;
namespace platform {
class MessageEndpoint;
}
namespace suite {
class SuiteLibrary;
}
namespace Ui {
class TForm1;
}

namespace app {

// What the frame is built against: the bound suite procedures (tests put
// recorders in their place) and an optional trace of the start-up steps.
struct FrameEnvironment {
    suite::BoundProcedures procedures = suite::linkedProcedures();
    std::function<void(const char* step)> trace;
};

// WM_SYSCOMMAND and the command codes the frame answers.
constexpr uint32_t WM_SYSCOMMAND = 274;
constexpr uint64_t SC_MINIMIZE = 0xF020;
constexpr uint64_t SC_RESTORE = 0xF120;
constexpr uint64_t SC_CLOSE = 0xF060;

} // namespace app

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(app::FrameEnvironment environment = {}, QWidget* parent = nullptr);
    ~TForm1() override; // FormDestroy

    // The registry library could not be loaded at creation: the program ends
    // at once, without showing the frame.
    bool startupAborted() const { return startupAborted_; }

    // Shows the frame at the place start-up chose, maximised when the rule says so.
    void showAtStart();

    // Shared state. The start-up tables are written only by FormCreate; every
    // other reader, the list windows' workers included, gets them read-only.
    const market::StartupTables& startupTables() const { return *tables_; }
    app::AppSettings& settings() { return settings_; }
    const app::AppSettings& settings() const { return settings_; }
    const app::SuiteState& suiteState() const { return suite_; }
    app::FrameState& frameState() { return state_; }
    const app::FrameState& frameState() const { return state_; }
    selection::DisplayRequest& displayRequest() { return request_; }
    const suite::BoundProcedures& procedures() const { return env_.procedures; }
    QMdiArea* mdiArea() const;
    const app::Placement& startPlacement() const { return placement_; }

    // Exit in progress (the exit command, a system close, or the close itself).
    bool exitPending() const { return exitPending_; }
    void markExitPending();

    // Messages from other processes (the second start, the suite's tools) and
    // from the frame's own windows arrive here.
    int64_t windowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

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
    void storeUserToolbarLayout();           // 16: no stored bounds, so store the layout now

    // Closing.
    bool askListWindowsToClose();            // the list windows decide; true = all may close
    void FormCloseQuery();
    void destroyListWindows();
    void FormDestroy();

    void registerEndpoint();
    void trace(const char* step) const;

    std::unique_ptr<Ui::TForm1> ui;
    app::FrameEnvironment env_;
    std::unique_ptr<market::StartupTables> tables_;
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
};
