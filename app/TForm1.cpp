#include "app/TForm1.h"
#include "app/ChartLauncher.h"
#include "app/MarketUpdateDialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "app/DataFileProcs.h"
#include "app/DisplayPlatform.h"
#include "app/SettingsClose.h"
#include "app/SuiteMessages.h"
#include "app/toolbars/DefaultToolbarLayouts.h"
#include "app/toolbars/FrameBars.h"
#include "app/toolbars/ToolbarDocks.h"
#include "app/toolbars/ToolbarLayoutStore.h"
#include "listwin/TFmChild.h"
#include "market/HasDataFill.h"
#include "market/MarketFiles.h"
#include "platform/PlainMessageBox.h"
#include "platform/WindowMessages.h"
#include "print/PrintService.h"
#include "rows/TDispKabu.h"
#include "suite/Cp932.h"
#include "suite/SuiteLibrary.h"
#include "suite/SuiteNames.h"
#include "ui_TForm1.h"

using app::quorErrorMessage;
using app::quorMessage;

TForm1::TForm1(app::FrameEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      env_(std::move(environment)),
      tables_(std::make_shared<market::StartupTables>())
{
    ui->setupUi(this);
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    // The design bounds stand until the placement step (uic sets only the size
    // of a top-level form).
    placement_.bounds = app::kDesignBounds;
    move(app::kDesignBounds.topLeft());
    resize(app::kDesignBounds.size());
    setWindowTitle(suite::fromCp932(suite_.AppTitle));
    buildBars();

    FormCreate();
    // From here on the tables belong to the market: freed once no list and
    // no newer market needs them.
    market_ = std::make_unique<market::CurrentMarket>(env_.procedures.market, suite::fromCp932(suite_.DataRoot),
                                                      std::move(tables_));
    if (!startupAborted_)
        registerEndpoint();
}

TForm1::~TForm1()
{
    // An update still running is stopped before the frame's parts go.
    delete updateDialog_.data();
    destroyListWindows();
    // Workers of windows that closed while their worker was ending read the
    // start-up tables and the store: they end before either goes.
    rows::TDispKabu::endAll();
    FormDestroy();
}

QMdiArea* TForm1::mdiArea() const { return ui->MdiArea; }

void TForm1::trace(const char* step) const
{
    if (env_.trace)
        env_.trace(step);
}

// ---------------------------------------------------------------- FormCreate

void TForm1::FormCreate()
{
    resetDisplayRequest();

    suite::SuiteLibrary registry("PQUORREG.DLL");
    if (!registry.isLoaded()) {
        quorMessage("DLL LOAD ERROR", "PQUORREG.DLLが見つからない", nullptr, nullptr, 1, 0);
        startupAborted_ = true;
        return;
    }
    // What the start writes (on a first start the user's toolbar layout and
    // the defaults) reaches the store in one rewrite, before the frame shows;
    // the steps read what they wrote before it.
    std::optional<toolbars::RegistryUpdate> startWrites;
    startWrites.emplace(toolbars::registryAccess(registry));
    // A frame without keys opens in its design layout, nothing more read.
    if (!readCommonKey(registry) || !readAutoMousePos(registry))
        return;

    resetRunState();
    readDataRoot();
    readSettingsKey(registry);
    openDataFiles();
    readPriceLimits();
    loadMarketTables();
    readAttributes();
    readWindowNames(registry);
    applyTitle();
    placeWindow(registry);
    hideListToolbars();
    readSettings(registry);
    fillHasDataTable();
    readDates();
    ensureDefaultToolbarLayouts();
    dockToolbarsAtStart(settings_.StartDockedTo);
    readPriceLimits();
    syncFontSize();
    startWrites.reset();
    registry.release();
    trace("release registry");
}

void TForm1::resetDisplayRequest()
{
    trace("reset display request");
    request_.Codes.fill(quor::kEmptyCode);
}

bool TForm1::readCommonKey(suite::SuiteLibrary& registry)
{
    trace("common key");
    const auto getRegKeyName = registry.resolve<quor::GetRegKeyNameProc>("GetRegKeyName");
    if (!getRegKeyName) {
        quorMessage("GetProcAddress Error", "GetRegKeyName関数が見つからない", nullptr, nullptr, 1, 0);
        return false;
    }
    int32_t unused = 0;
    const char* key = nullptr;
    const int16_t result = getRegKeyName(255, &unused, &key);
    if (result != 0) {
        quorErrorMessage("PQUORREG.DLL", result);
        return false;
    }
    suite_.CommonKey = key ? QByteArray(key) : QByteArray();
    return true;
}

bool TForm1::readAutoMousePos(suite::SuiteLibrary& registry)
{
    trace("auto mouse position");
    const auto readInteger = registry.resolve<quor::GeneralRegReadIntegerProc>("GeneralRegReadInteger");
    if (!readInteger) {
        quorMessage("GetProcAddress Error", "GeneralRegReadInteger関数が見つからない", nullptr, nullptr, 1, 0);
        return false;
    }
    suite_.AutoMousePos = 0;
    int32_t value = 0;
    if (readInteger(suite_.CommonKey.constData(), "AutoMousePos", &value))
        suite_.AutoMousePos = static_cast<uint8_t>(value & 0xFF);
    return true;
}

void TForm1::resetRunState()
{
    trace("reset run state");
    state_.reset();
}

void TForm1::readDataRoot()
{
    trace("data root");
    const char* path = nullptr;
    if (env_.procedures.registry.GetQuorPath(&path) == 0 && path)
        suite_.DataRoot = QByteArray(path);
}

void TForm1::readSettingsKey(suite::SuiteLibrary& registry)
{
    trace("settings key");
    // Present: looked up and checked in readCommonKey on this same load.
    const auto getRegKeyName = registry.resolve<quor::GetRegKeyNameProc>("GetRegKeyName");
    int32_t unused = 0;
    const char* key = nullptr;
    const int16_t result = getRegKeyName(app::ToolNumber, &unused, &key);
    if (result != 0) {
        quorErrorMessage("PQUORREG.DLL", result);
        suite_.SettingsKey.clear();
        return;
    }
    suite_.SettingsKey = key ? QByteArray(key) : QByteArray();
}

void TForm1::openDataFiles()
{
    trace("open data files");
    app::FileOpenProc(suite_.AutoMousePos);
}

void TForm1::readPriceLimits()
{
    trace("price limits");
    const int32_t result = env_.procedures.market.GetRegulateCodeEx(&tables_->priceLimits);
    if (result != 0)
        quorErrorMessage("PQUORSTD.DLL", result);
}

void TForm1::loadMarketTables()
{
    trace("market tables");
    market::LoadMarketTables(suite::fromCp932(suite_.DataRoot), tables_->markets);
}

void TForm1::readAttributes()
{
    trace("attributes");
    // The record and the table have the same signed byte per held code.
    static_assert(sizeof(quor::WideAttributeRecord) == sizeof(market::AttributeTable));
    auto record = std::make_unique<quor::WideAttributeRecord>();
    const int32_t result = env_.procedures.market.GetZokuseiDataWide(record.get());
    std::copy(std::begin(record->Attributes), std::end(record->Attributes), tables_->attributes.begin());
    if (result != 0)
        quorErrorMessage("PQUORSTD.DLL", result);
}

void TForm1::readWindowNames(suite::SuiteLibrary& registry)
{
    trace("window names");
    const auto getWindowName = registry.resolve<quor::GetWindowNameProc>("GetWindowName");
    if (!getWindowName) {
        platform::plainMessage(QStringLiteral("GetWindowName"));
        suite_.MenuWindowName.clear();
        return;
    }
    quor::SuiteNameTable names{};
    if (getWindowName(&names) == 0) {
        suite_.AppTitle = suite::suiteNameEntry(names, app::ToolNumber);
        suite_.MenuWindowName = suite::suiteNameEntry(names, 0);
    } else {
        suite_.AppTitle = suite::cp932("株価一覧 Velkora 1");
        suite_.MenuWindowName = suite::cp932("メニュー Velkora 1");
    }
}

void TForm1::applyTitle()
{
    trace("title");
    const QString title = suite::fromCp932(suite_.AppTitle);
    // Not the application's display name: the window system would append it
    // to the title of every dialog and box.
    platform::setPlainMessageTitle(title);
    setWindowTitle(title);
}

void TForm1::placeWindow(suite::SuiteLibrary& registry)
{
    trace("place window");
    app::PlacementInput input;
    const auto read = registry.resolve<quor::QuorRegReadIntegerProc>("QuorRegReadInteger");
    if (!read)
        platform::plainMessage(QString::fromUtf8("QuorRegReadIntegerが見つからない"));
    else
        input.stored = app::readWindowBounds(read);

    const QScreen* screen = QGuiApplication::primaryScreen();
    input.screen = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    input.available = screen ? screen->availableGeometry() : input.screen;
    for (const QScreen* each : QGuiApplication::screens())
        input.screens << each->geometry();
    // No taskbar window on this platform: the available geometry tells where
    // the panels are (see shouldMaximise). The size set is the client size, so
    // the outer and the client width are the same here.
    input.frameBorderWidth = 0;

    placement_ = app::placeFrame(input);
    placementKnown_ = true;
    move(placement_.bounds.topLeft());
    resize(placement_.bounds.size());
    if (placement_.usedDefault)
        storeUserToolbarLayout();
}

void TForm1::readSettings(suite::SuiteLibrary& registry)
{
    trace("settings");
    app::presetUnreadSettings(settings_);
    const auto read = registry.resolve<quor::QuorRegReadIntegerProc>("QuorRegReadInteger");
    if (!read) {
        quorMessage("致命的なエラー", "QuorRegReadIntegerが見つかりません", "", "", 1, suite_.AutoMousePos);
        return;
    }
    app::readSettings(read, settings_);
    settingsRead_ = true;
}

void TForm1::fillHasDataTable()
{
    trace("has data table");
    market::fillHasDataTable(env_.procedures.market.GetIndexData, tables_->hasData);
}

void TForm1::readDates()
{
    trace("dates");
    static_assert(sizeof(quor::DateTableRecord) == sizeof(tables_->dates.Dates));
    quor::DateTableRecord record{};
    env_.procedures.market.GetKabuDateEx(&record); // the status is not looked at
    std::copy(std::begin(record.Dates), std::end(record.Dates), tables_->dates.Dates.begin());
}

void TForm1::syncFontSize()
{
    trace("font size");
    checkFontMenu();
    settings_.PendingGridFontNo = settings_.GridFontNo;
}

// The toolbar and menu steps of FormCreate are in TForm1Commands.cpp.

// ------------------------------------------------------------------ showing

void TForm1::showAtStart()
{
    if (placement_.maximise)
        showMaximized();
    else
        show();
}

void TForm1::registerEndpoint()
{
    endpoint_ = std::make_unique<platform::MessageEndpoint>(
        QStringLiteral("TForm1"), windowTitle(),
        [this](uint32_t message, uint64_t wParam, int64_t lParam) {
            return windowMessage(message, wParam, lParam);
        });
}

int64_t TForm1::windowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message != app::WM_SYSCOMMAND)
        return listWindowMessage(message, wParam, lParam);
    switch (wParam & 0xFFF0) {
    case app::SC_MINIMIZE:
        setWindowState(windowState() | Qt::WindowMinimized);
        return 0;
    case app::SC_RESTORE:
        // Back to the state before minimising (maximised stays maximised)
        // and to the front.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        if (!isVisible())
            showAtStart();
        raise();
        activateWindow();
        return 0;
    case app::SC_CLOSE:
        markExitPending();
        close();
        return 0;
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ closing

void TForm1::markExitPending()
{
    // The disabled exit button (ToolbarButton973) is the mark the list windows
    // look at when their worker has ended.
    exitPending_ = true;
    if (bars_)
        bars_->ToolbarButton973->setEnabled(false);
}

bool TForm1::askListWindowsToClose()
{
    // The list windows answer one after the other in the frame's window order
    // (the active one first); the first refusal keeps the frame open (a window
    // whose worker runs refuses and runs the exit again once the worker has
    // ended). Nothing is closed here: a window that agreed stays until the
    // frame itself goes, so a later refusal leaves every window in place.
    const QList<QMdiSubWindow*> stacking = ui->MdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (auto* child = qobject_cast<listwin::TFmChild*>(*it); child && !askListWindowToClose(*child))
            return false;
    return true;
}

bool TForm1::askListWindowToClose(listwin::TFmChild& window)
{
    return window.FormCloseQuery();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    markExitPending();
    if (!askListWindowsToClose()) {
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
}

void TForm1::FormCloseQuery()
{
    markExitPending();
    // A close may be attempted again after a refusal or a second exit command;
    // the settings go to the store once.
    if (settingsWritten_)
        return;
    settingsWritten_ = true;
    if (startupAborted_)
        return;

    // The last known place is the one the start gave the frame.
    const app::WindowBounds bounds =
        app::boundsAtClose(frameGeometry(), size(), isMaximized(),
                           app::windowPositionKnown(QGuiApplication::platformName()), placement_.bounds.topLeft());
    app::writeSettingsAtClose(bounds, settings_, settingsRead_);
}

void TForm1::destroyListWindows()
{
    // List windows go before the frame: their destruction still finds the
    // frame whole (they announce it and the last stores the toolbar layout).
    // Closed windows waiting for their deferred deletion are no longer in the
    // area's list, so every list window child is taken.
    if (!ui || !ui->MdiArea)
        return;
    const QList<listwin::TFmChild*> windows = ui->MdiArea->findChildren<listwin::TFmChild*>();
    for (listwin::TFmChild* window : windows)
        delete window;
}

void TForm1::FormDestroy()
{
    endpoint_.reset();
    if (startupAborted_)
        return;
    app::FileCloseProc(suite_.AutoMousePos);
}
