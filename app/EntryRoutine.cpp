#include "app/EntryRoutine.h"

#include <QApplication>

#include "app/HintTime.h"
#include "app/SuiteMessages.h"
#include "platform/PlainMessageBox.h"
#include "platform/WindowMessages.h"
#include "suite/Cp932.h"
#include "suite/SuiteLibrary.h"
#include "suite/SuiteNames.h"

namespace app {

namespace {
constexpr int kExitFailed = 1;
}

SingleInstanceClaim claimSingleInstance(const suite::RegistryProcedures& registry)
{
    SingleInstanceClaim claim;
    claim.exitCode = kExitFailed;

    quor::SuiteNameTable mutexNames{};
    {
        suite::SuiteLibrary library("PQUORREG.DLL");
        if (!library.isLoaded()) {
            platform::plainMessage(QString::fromUtf8("PQUORREG.DLLのオープンに失敗しました"));
            return claim;
        }
        const auto getMutexName = library.resolve<quor::GetMutexNameProc>("GetMutexName");
        if (!getMutexName) {
            platform::plainMessage(QString::fromUtf8("GetMutexNameが見つからない"));
            return claim;
        }
        if (getMutexName(&mutexNames) != 0)
            return claim; // no message
    }
    const QString mutexName = suite::fromCp932(suite::suiteNameEntry(mutexNames, ToolNumber));

    // Taking the lock is the test: it either succeeds or tells that another
    // copy holds it, with no gap between asking and taking.
    auto lock = std::make_unique<platform::SingleInstanceLock>(mutexName);
    if (!lock->acquired() && platform::SingleInstanceLock::isHeld(mutexName)) {
        quor::SuiteWindowTable windows{};
        const int32_t result = registry.GetQuorAppHandle(&windows);
        if (result != 0) {
            quorErrorMessage("PQUORREG.DLL", result);
            return claim;
        }
        const platform::WindowHandle running = windows.Handles[ToolNumber];
        if (running != 0) {
            // Our frame is its own top-level window: it is the owner to send to.
            platform::sendMessage(running, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            platform::sendMessage(running, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        claim.exitCode = 0;
        return claim;
    }
    // A lock that cannot be taken although nobody holds it (no usable runtime
    // folder) does not keep the user from working: the program runs unguarded.
    claim.run = true;
    claim.exitCode = 0;
    claim.lock = std::move(lock);
    return claim;
}

void exitOnCloseSignals(CloseSignals& closeSignals, TForm1& frame)
{
    QObject::connect(&closeSignals, &CloseSignals::closeRequested, &frame, &TForm1::exitCommand);
    closeSignals.deliver();
}

int runEntryRoutine(FrameEnvironment environment)
{
    const SingleInstanceClaim claim = claimSingleInstance(environment.procedures.registry);
    if (!claim.run)
        return claim.exitCode;

    // Before the frame: a logout during the start closes the frame once its
    // loop runs, instead of ending the program with nothing written.
    CloseSignals closeSignals;
    TForm1 frame(std::move(environment));
    if (frame.startupAborted())
        return kExitFailed;
    HintTime::install(kHintPauseMs);
    frame.showAtStart();
    exitOnCloseSignals(closeSignals, frame);
    return QApplication::exec();
}

} // namespace app
