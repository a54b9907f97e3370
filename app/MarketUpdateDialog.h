// The market update run from the program: velkora-update as a child process,
// its progress lines shown as they come (days fetched of days to fetch, the
// requests made, a wait for the service's limit), a cancel that stops the run
// the way the updater keeps its fetched days for the next run, and at the end
// the run's own summary and messages. Nothing here waits for the child while
// it runs; the frame stays responsive.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class MarketUpdateDialog;
}

namespace app {

struct UpdateProgressLine;

class MarketUpdateDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { NotStarted, Running, Succeeded, Failed, Stopped };

    // `program`: the updater; `arguments`: its command line (with --progress-lines).
    MarketUpdateDialog(QString program, QStringList arguments, QWidget* parent = nullptr);
    // A run still going is stopped as cancel stops it (then ended, if it does not end).
    ~MarketUpdateDialog() override;

    // The updater beside the running program.
    static QString defaultProgram();

    // Starts the run; updateFinished tells how it ended.
    void start();
    Outcome outcome() const { return outcome_; }
    bool running() const { return outcome_ == Outcome::Running; }

    // How long the end of the dialog waits for a stopped run before ending it.
    static constexpr int kStopWaitMs = 10000;

signals:
    // The run ended: succeeded = velkora-update exited 0.
    void updateFinished(bool succeeded);
    // The user asked to replace the stored API key.
    void replaceKeyRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    void cancel();
    void readOutput();
    void readErrors();
    void takeLine(QByteArray line);
    void showProgress(const UpdateProgressLine& progress);
    void runEnded(int exitCode, QProcess::ExitStatus status);
    void runFailed(QProcess::ProcessError error);
    void finish(Outcome outcome, const QString& status);

    std::unique_ptr<Ui::MarketUpdateDialog> ui;
    QString program_;
    QStringList arguments_;
    QProcess process_;
    QByteArray pendingOutput_; // stdout after its last line break
    QString summary_;          // stdout's lines that are not progress
    QByteArray errors_;        // stderr
    int daysTotal_ = 0;
    bool cancelled_ = false;
    Outcome outcome_ = Outcome::NotStarted;
};

} // namespace app
