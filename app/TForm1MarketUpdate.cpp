// The frame's market update: the key asked on first use, the updater run as a
// child process with its progress dialog, and the new market taken for the
// next list once the run succeeded. Lists that are open keep theirs.
#include "app/ApiKeyDialog.h"
#include "app/ApiKeyFile.h"
#include "app/MarketUpdateDialog.h"
#include "app/TForm1.h"
#include "app/toolbars/FrameBars.h"
#include "platform/PlainMessageBox.h"
#include "suite/Cp932.h"

void TForm1::marketUpdateCommand()
{
    if ((updateDialog_ && updateDialog_->running()) || keyDialog_)
        return; // one update at a time
    if (!app::apiKeyConfigured())
        askApiKey(false);
    else
        startMarketUpdate({});
}

void TForm1::askApiKey(bool replacing)
{
    bars_->N34->setEnabled(false);
    auto* dialog = new app::ApiKeyDialog(replacing ? app::ApiKeyDialog::Purpose::Replace
                                                   : app::ApiKeyDialog::Purpose::FirstUse,
                                         this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    keyDialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        keyDialog_ = nullptr;
        if (result != QDialog::Accepted) {
            bars_->N34->setEnabled(true);
            return;
        }
        QString error;
        const bool stored = app::storeApiKey(dialog->takeKey(), error);
        if (!stored) {
            platform::plainError(error);
            bars_->N34->setEnabled(true);
            return;
        }
        startMarketUpdate(dialog->plan());
    });
    // Not exec: the frame and its lists go on while the dialog asks.
    dialog->open();
}

void TForm1::startMarketUpdate(const QString& plan)
{
    if (updateDialog_)
        updateDialog_->close(); // the last run's summary, read or not
    QStringList arguments{QStringLiteral("--progress-lines")};
    if (!suite_.DataRoot.isEmpty())
        arguments << QStringLiteral("--data") << suite::fromCp932(suite_.DataRoot);
    if (!plan.isEmpty())
        arguments << QStringLiteral("--plan") << plan; // the updater remembers it
    arguments << env_.updateArguments;
    const QString program =
        env_.updateProgram.isEmpty() ? app::MarketUpdateDialog::defaultProgram() : env_.updateProgram;

    auto* dialog = new app::MarketUpdateDialog(program, arguments, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    updateDialog_ = dialog;
    bars_->N34->setEnabled(false);
    connect(dialog, &app::MarketUpdateDialog::updateFinished, this, [this](bool succeeded) {
        bars_->N34->setEnabled(true);
        // The next list and its caption read the new store; open lists keep
        // the market they started with.
        if (succeeded)
            market_->renew();
    });
    connect(dialog, &app::MarketUpdateDialog::replaceKeyRequested, this, [this, dialog] {
        dialog->close();
        askApiKey(true);
    });
    dialog->show();
    dialog->start();
}
