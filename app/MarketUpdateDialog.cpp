/*
 * Runs the market-data updater as a child process and shows its progress. Standard output is split
 * into lines. Lines that UpdateProgressLine parses drive the day bar and the labels; other lines
 * are collected in summary_. Standard error is kept in errors_. outcome_ moves from NotStarted to
 * Running and then to one terminal outcome, and start() runs only from NotStarted. finish() shows
 * the result, swaps Cancel for Close, shows the key-replacement button and emits updateFinished.
 * While the run is going, closing or Escape only cancels it.
 */
#include "app/MarketUpdateDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

#include "app/UpdateProgressLine.h"
#include "ui_MarketUpdateDialog.h"

namespace app {

namespace {

// The run's text is the updater's own and short; a child gone wrong must not
// fill the memory, so what is kept of it is bounded.
constexpr qsizetype kLongestLine = 64 * 1024;
// Bounds both the summary text (in UTF-16 units) and the collected error bytes.
constexpr qsizetype kMostText = 256 * 1024;

// For example, with 10 units of room left, only the first 10 units of the text are added, then the
// omission marker. Later calls add nothing, since the size is already at the bound.
void appendBounded(QString& to, const QString& text)
{
    if (to.size() >= kMostText)
        return;
    to += text.left(kMostText - to.size());
    if (to.size() >= kMostText)
        to += QStringLiteral("\n…（以下省略）\n");
}

} // namespace

MarketUpdateDialog::MarketUpdateDialog(QString program, QStringList arguments, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::MarketUpdateDialog>()), program_(std::move(program)),
      arguments_(std::move(arguments))
{
    ui->setupUi(this);
    ui->WaitLabel->hide();
    ui->CloseButton->hide();
    ui->ReplaceKeyButton->hide();
    // A range of 0..0 makes the bar a busy indicator.
    ui->DayBar->setRange(0, 0); // busy until the run says how many days it fetches
    connect(ui->CancelButton, &QPushButton::clicked, this, &MarketUpdateDialog::cancel);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->ReplaceKeyButton, &QPushButton::clicked, this, &MarketUpdateDialog::replaceKeyRequested);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &MarketUpdateDialog::readOutput);
    connect(&process_, &QProcess::readyReadStandardError, this, &MarketUpdateDialog::readErrors);
    connect(&process_, &QProcess::finished, this, &MarketUpdateDialog::runEnded);
    connect(&process_, &QProcess::errorOccurred, this, &MarketUpdateDialog::runFailed);
}

MarketUpdateDialog::~MarketUpdateDialog()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The frame is going away: the run stops as a cancel stops it, keeping
    // what it fetched; only a run that does not stop is ended.
    disconnect(&process_, nullptr, this, nullptr);
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString MarketUpdateDialog::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velkora-update");
}

void MarketUpdateDialog::start()
{
    // A second call, or a call after a failed check, does nothing, because finish has already set
    // the outcome.
    if (outcome_ != Outcome::NotStarted)
        return;
    const QFileInfo file(program_);
    if (!file.exists()) {
        finish(Outcome::Failed, QStringLiteral("%1 が見つかりません").arg(program_));
        return;
    }
    if (!file.isFile() || !file.isExecutable()) {
        finish(Outcome::Failed, QStringLiteral("%1 は実行できません").arg(program_));
        return;
    }
    outcome_ = Outcome::Running;
    ui->StatusLabel->setText(QStringLiteral("市場データを更新しています。"));
    ui->RequestLabel->setText(QStringLiteral("データサービスへの要求: 0 回"));
    // ReadOnly: nothing is written to the updater's standard input.
    process_.start(program_, arguments_, QIODevice::ReadOnly);
}

void MarketUpdateDialog::cancel()
{
    if (!running() || cancelled_)
        return;
    // Set before terminate so that runEnded reports the run as stopped rather than failed.
    cancelled_ = true;
    ui->CancelButton->setEnabled(false);
    ui->StatusLabel->setText(QStringLiteral("更新を中止しています。"));
    // terminate sends SIGTERM on Unix; the outcome is decided only when finished arrives.
    process_.terminate();
}

void MarketUpdateDialog::reject()
{
    if (running())
        cancel(); // the dialog stays until the run has stopped and said so
    else
        QDialog::reject();
}

void MarketUpdateDialog::closeEvent(QCloseEvent* event)
{
    if (running()) {
        cancel();
        // Ignoring the event keeps the window open until the run has ended.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MarketUpdateDialog::readOutput()
{
    pendingOutput_ += process_.readAllStandardOutput();
    qsizetype start = 0;
    // Takes every complete line. For "a\nbc", "a" is taken and "bc" stays for the next read.
    for (qsizetype end; (end = pendingOutput_.indexOf('\n', start)) >= 0; start = end + 1)
        takeLine(pendingOutput_.mid(start, end - start));
    pendingOutput_.remove(0, start);
    // A partial line past 64 KiB is taken as it is and dropped from the buffer, so an updater that
    // never writes a newline cannot grow it.
    if (pendingOutput_.size() > kLongestLine) {
        takeLine(pendingOutput_);
        pendingOutput_.clear();
    }
}

void MarketUpdateDialog::readErrors()
{
    const QByteArray more = process_.readAllStandardError();
    // Once errors_ is full, max(0, …) makes the amount added zero.
    errors_ += more.left(std::max<qsizetype>(0, kMostText - errors_.size()));
}

void MarketUpdateDialog::takeLine(QByteArray line)
{
    // Accepts CRLF line ends.
    if (line.endsWith('\r'))
        line.chop(1);
    if (const auto progress = UpdateProgressLine::parse(line)) {
        showProgress(*progress);
        return;
    }
    appendBounded(summary_, QString::fromUtf8(line) + QLatin1Char('\n'));
}

void MarketUpdateDialog::showProgress(const UpdateProgressLine& progress)
{
    // daysTotal_ is kept even when zero; the bar's range changes only for a positive total, so it
    // stays busy otherwise.
    daysTotal_ = progress.daysTotal;
    if (progress.daysTotal > 0) {
        ui->DayBar->setRange(0, progress.daysTotal);
        // A done count above the total is clamped to the total.
        ui->DayBar->setValue(std::min(progress.daysDone, progress.daysTotal));
    }
    ui->RequestLabel->setText(QStringLiteral("データサービスへの要求: %1 回").arg(progress.requests));
    if (progress.waitingS > 0)
        ui->WaitLabel->setText(QStringLiteral("サービスの利用制限を待っています（%1 秒）").arg(progress.waitingS));
    ui->WaitLabel->setVisible(progress.waitingS > 0);
}

void MarketUpdateDialog::runEnded(int exitCode, QProcess::ExitStatus status)
{
    // Output still buffered when the process ends is read first. A last line without a newline is
    // then taken too.
    readOutput();
    readErrors();
    if (!pendingOutput_.isEmpty()) {
        takeLine(pendingOutput_);
        pendingOutput_.clear();
    }
    // Success is tested first, so a clean exit counts even after a cancel. The cancel test comes
    // before CrashExit because a child ended by the terminate signal reports CrashExit.
    if (status == QProcess::NormalExit && exitCode == 0) {
        if (daysTotal_ > 0)
            ui->DayBar->setValue(ui->DayBar->maximum());
        finish(Outcome::Succeeded, QStringLiteral("市場データを更新しました。次に開く一覧から新しいデータを使います。"));
    } else if (cancelled_) {
        finish(Outcome::Stopped, QStringLiteral("更新を中止しました。市場データは更新されていません。"));
    } else if (status == QProcess::CrashExit) {
        finish(Outcome::Failed, QStringLiteral("%1 が異常終了しました。市場データは更新されていません。")
                                    .arg(QFileInfo(program_).fileName()));
    } else {
        finish(Outcome::Failed, QStringLiteral("市場データを更新できませんでした（終了コード %1）。").arg(exitCode));
    }
}

void MarketUpdateDialog::runFailed(QProcess::ProcessError error)
{
    // A run that started ends through runEnded, whatever went wrong.
    if (error == QProcess::FailedToStart && running())
        finish(Outcome::Failed, QStringLiteral("%1 を起動できません").arg(program_));
}

void MarketUpdateDialog::finish(Outcome outcome, const QString& status)
{
    outcome_ = outcome;
    ui->StatusLabel->setText(status);
    ui->WaitLabel->hide();
    // A run that never reported a day count leaves no empty bar behind.
    if (daysTotal_ == 0)
        ui->DayBar->hide();
    // The errors are added to a copy, so summary_ itself is unchanged.
    QString text = summary_;
    const QString errors = QString::fromUtf8(errors_).trimmed();
    if (!errors.isEmpty())
        appendBounded(text, errors + QLatin1Char('\n'));
    ui->SummaryText->setPlainText(text);
    ui->CancelButton->hide();
    ui->CloseButton->show();
    ui->CloseButton->setDefault(true);
    ui->CloseButton->setFocus();
    ui->ReplaceKeyButton->show();
    // true only for Outcome::Succeeded; stopped and failed runs report false.
    emit updateFinished(outcome == Outcome::Succeeded);
}

} // namespace app
