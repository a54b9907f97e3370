/*
 * Test support for stress runs. It builds demo markets under the XDG data folder and provides a
 * frame environment with two changes: its index lookup can block worker threads on one chosen
 * code, and its selection dialog lists every code with data. holdCode makes each lookup of that
 * code from outside the main thread spin until releaseHold, and waitingWorkers counts the callers
 * that are blocked. frameEnvironment must run before any lookup, because it saves the real
 * GetIndexData that heldIndex forwards to.
 */
#include "tests/stress/StressMarket.h"

#include <QDir>
#include <QThread>
#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "DemoMarket.h"
#include "selection/RequestBuilder.h"
#include "suite/Cp932.h"

namespace stresstest {

namespace {

// -1 holds no code, since lookups pass only uint16_t codes.
std::atomic<int> heldCode{-1};
std::atomic<int> waiting{0};
int nextDwm = 0;
quor::GetIndexDataProc realIndex = nullptr;

int32_t heldIndex(uint16_t code, quor::IndexRecord* record)
{
    // Only threads other than the application's main thread wait, so the main thread never blocks
    // here.
    if (code == heldCode.load() && QThread::currentThread() != qApp->thread()) {
        ++waiting;
        // Polls every 200 microseconds until releaseHold or another holdCode changes the held
        // code.
        while (code == heldCode.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        --waiting;
    }
    return realIndex(code, record);
}

class EveryCodeDialog : public app::SelectionDialog {
public:
    explicit EveryCodeDialog(TForm1& frame) : frame_(frame) {}
    // Resets the frame's request and masks and counts every code with data. It then sets DWM from
    // setNextPeriod, writes a dated caption and returns ModalOk without showing anything.
    int exec() override
    {
        selection::DisplayRequest& request = frame_.displayRequest();
        request.reset();
        const market::HasDataTable& hasData = frame_.startupTables().hasData;
        for (int c = 0; c < quor::kCodeSpace; ++c) {
            if (hasData[size_t(c)]) {
                request.CodeMask[size_t(c)] = 1;
                request.CodeCount += 1;
            }
        }
        frame_.settings().DWM = nextDwm;
        // nextDwm % 3 picks the caption, so values above 2 wrap around.
        static const char* const captions[] = {"全銘柄 日足", "全銘柄 週足", "全銘柄 月足"};
        // Dated as the selection dialog dates a caption: from the tables the request was built on.
        frame_.frameState().ListCaption =
            suite::toCp932(QString::fromUtf8(captions[nextDwm % 3])
                           + selection::captionDate(frame_.startupTables().dates));
        return ModalOk;
    }
    void RefreshSiblingList(uint64_t, int64_t) override {}

private:
    TForm1& frame_;
};

} // namespace

QString dataFolder() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Velkora"); }
QString storeFile() { return dataFolder() + QStringLiteral("/market.db"); }

namespace {

bool generate(const QString& folder, const demo::DemoOptions& options, QString* error)
{
    // Clears the folder first, so a generated market never mixes with files from an earlier one.
    QDir(folder).removeRecursively();
    std::string message;
    const bool ok = demo::generateDemoMarket(folder.toStdString(), options, nullptr, &message);
    if (!ok && error)
        *error = QString::fromStdString(message);
    return ok;
}

} // namespace

bool makeDemoMarket(int issues, int days, QString* error)
{
    demo::DemoOptions options;
    // Distinct fixed seeds for the main market and the other market.
    options.seed = 15;
    options.issues = issues;
    options.days = days;
    return generate(dataFolder(), options, error);
}

bool makeOtherMarket(const QString& folder, int issues, int days, int32_t lastDate, QString* error)
{
    demo::DemoOptions options;
    options.seed = 16;
    options.issues = issues;
    options.days = days;
    options.lastDate = lastDate;
    return generate(folder, options, error);
}

void holdCode(uint16_t code) { heldCode = code; }
void releaseHold() { heldCode = -1; }
int waitingWorkers() { return waiting.load(); }

app::FrameEnvironment frameEnvironment()
{
    app::FrameEnvironment env;
    realIndex = env.procedures.market.GetIndexData;
    env.procedures.market.GetIndexData = &heldIndex;
    env.selectionDialog = [](TForm1& frame) { return std::make_unique<EveryCodeDialog>(frame); };
    return env;
}

void setNextPeriod(int dwm) { nextDwm = dwm; }

// Scans down from the top of the code space; returns 0 both when only code 0 has data and when no
// code does.
uint16_t lastCodeWithData(const TForm1& frame)
{
    const market::HasDataTable& hasData = frame.startupTables().hasData;
    for (int c = quor::kCodeSpace - 1; c >= 0; --c)
        if (hasData[size_t(c)])
            return uint16_t(c);
    return 0;
}

} // namespace stresstest
