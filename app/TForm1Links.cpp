// The frame's links to the suite's other tools (chart request, individual
// registration, version box) and its speed dialog command.
#include <QCoreApplication>
#include <QPointer>
#include <cstring>

#include "suite/Cp932.h"
#include "app/ChartLauncher.h"
#include "app/SiblingLinks.h"
#include "app/SuiteMessages.h"
#include "app/TForm1.h"
#include "listwin/FrameMessages.h"
#include "listwin/GridColumns.h"
#include "listwin/TFmChild.h"
#include "listwin/TForm2.h"
#include "platform/WindowMessages.h"
#include "quor/quormsg.h"
#include "selection/ListDirectoryOps.h"
#include "suite/SuiteLibrary.h"

using listwin::TFmChild;

void TForm1::runChartCommand()
{
    chartCommand();
}

void TForm1::chartCommand()
{
    TFmChild* child = activeListWindow();
    if (!child)
        return;
    const listwin::StringGrid& grid = *child->StringGrid1;
    const std::optional<uint16_t> code = app::issueCode(grid.Cells(listwin::ColCode, grid.Row()));
    if (!code)
        return;
    // As the list's own tables have it (a newer store may have opened since).
    const bool hasData = child->Market() && child->Market()->tables->hasData[*code] == 1;
    // The chart reads the market this frame shows, and comes up over the frame.
    QStringList arguments;
    if (!suite_.DataRoot.isEmpty())
        arguments << QStringLiteral("--data") << suite::fromCp932(suite_.DataRoot);
    arguments << app::ChartLauncher::placementArguments(frameGeometry(), geometry());
    if (!chartLauncher_) {
        const QString program = env_.chartProgram.isEmpty() ? app::ChartLauncher::defaultProgram() : env_.chartProgram;
        chartLauncher_ = std::make_unique<app::ChartLauncher>(suite::fromCp932(suite_.MenuWindowName), program,
                                                              arguments);
        connect(chartLauncher_.get(), &app::ChartLauncher::failed, this, [this](const QString& reason) {
            const QByteArray line2 = reason.toUtf8();
            app::quorMessage("確認", "チャートを表示できません", line2.constData(), nullptr, 1, suite_.AutoMousePos);
        });
    }
    chartLauncher_->setArguments(arguments);
    chartLauncher_->request(app::chartWParam(), app::chartLParam(child->BarPeriod, *code, hasData));
}

void TForm1::registerIssues(bool all)
{
    QPointer<TFmChild> chosen = activeListWindow();
    if (!chosen)
        return;
    const listwin::StringGrid* grid = chosen->StringGrid1;
    const app::RowRange rows =
        app::registrationRows(all, grid->RowCount(), grid->SelectionTop(), grid->SelectionBottom());

    // The directory the dialog offers: what the library reports now, or, when
    // it cannot report, the last directory read in this run (empty before any),
    // never a half-filled one.
    quor::ListDirectory& directory = selection::siblingDirectories().RegistrationDirectory;
    {
        suite::SuiteLibrary library("PQUORSTD.DLL");
        if (!library.isLoaded()) {
            app::quorMessage("致命的エラー", "QRNDLLのオープンに失敗しました", nullptr, nullptr, 1,
                             suite_.AutoMousePos);
            return;
        }
        if (const auto fill = library.resolve<quor::GetDirectoryProc>("GetCregistFileInfo")) {
            auto fresh = std::make_unique<quor::ListDirectory>();
            std::memset(static_cast<void*>(fresh.get()), 0, sizeof *fresh);
            if (const int32_t result = fill(fresh.get()); result != 0)
                app::quorErrorMessage("PQUORSTD.DLL", result);
            else
                directory = *fresh;
        } else {
            app::quorMessage("致命的エラー", "GetCregistFileInfoが見つからない", nullptr, nullptr, 1,
                             suite_.AutoMousePos);
        }
    }

    if (::ShowCregistForm(app::ToolNumber, &settings_.CregDlgNo, &settings_.CregDlgMode, &directory) != 1)
        return;
    // The rows were chosen in that window: another one that became active
    // meanwhile is not registered in its place.
    if (!chosen || activeListWindow() != chosen)
        return;

    auto request = std::make_unique<quor::RegistrationRequest>();
    const listwin::StringGrid* rowsOf = chosen->StringGrid1;
    const bool collected = app::collectRegistrationCodes(
        rows, [rowsOf](int row) { return rowsOf->Cells(listwin::ColCode, row); }, settings_.CregDlgNo, *request);
    // A row without a code stops the whole registration; an empty range
    // registers nothing rather than an empty list.
    if (!collected || request->Count == 0)
        return;
    if (const auto add = env_.procedures.market.CregistAddition2)
        add(request.get(), settings_.CregDlgMode);
}

void TForm1::versionCommand()
{
    suite::SuiteLibrary library("PQUORMSG.DLL");
    if (!library.isLoaded()) {
        app::quorMessage("DLL LOAD ERROR", "PQUORMSG.DLLが見つからない", nullptr, nullptr, 1, suite_.AutoMousePos);
        return;
    }
    const auto show = library.resolve<quor::ShowQuorVersionProc>("ShowQuorVersion");
    if (!show) {
        app::quorMessage("GetProcAddress Error", "ShowQuorVersion関数が見つからない", nullptr, nullptr, 1,
                         suite_.AutoMousePos);
        return;
    }
    const QByteArray program = suite::toCp932(QCoreApplication::applicationFilePath());
    const QByteArray title = suite::cp932("株 価 一 覧");
    show(program.constData(), title.constData());
}

std::unique_ptr<listwin::TForm2> TForm1::makeSpeedDialog()
{
    return std::make_unique<listwin::TForm2>(
        settings_,
        [this]() -> QTimer* {
            TFmChild* child = activeListWindow();
            return child ? &child->Timer1 : nullptr;
        },
        this);
}

void TForm1::speedDialogCommand()
{
    const std::unique_ptr<listwin::TForm2> dialog = makeSpeedDialog();
    dialog->exec();
}
