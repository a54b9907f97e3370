/*
 * Runs a fixed list of named PQUORSTD procedures within one load of the library. A load failure
 * shows a plain message and runs nothing. A name that does not resolve is reported as a
 * fatal-error message and skipped. A procedure returning nonzero is reported with its code, and
 * the remaining procedures still run in order.
 */
#include "app/DataFileProcs.h"

#include <string>

#include "app/SuiteMessages.h"
#include "platform/PlainMessageBox.h"
#include "quor/quorstd.h"
#include "suite/SuiteLibrary.h"

namespace app {

namespace {

void runProcedures(const std::array<const char*, 8>& names, uint8_t autoMousePos)
{
    suite::SuiteLibrary library("PQUORSTD.DLL");
    if (!library.isLoaded()) {
        platform::plainMessage(QString::fromUtf8("PQUORSTD.DLLのオープンに失敗しました"));
        return;
    }
    for (const char* name : names) {
        const auto proc = library.resolve<quor::StatusProc>(name);
        if (!proc) {
            const std::string line = std::string(name) + "が見つからない";
            quorMessage("致命的なエラー", line.c_str(), "", "", 1, autoMousePos);
            continue;
        }
        // Zero counts as success; any other value goes to quorErrorMessage unchanged.
        const int32_t result = proc();
        if (result != 0)
            quorErrorMessage("PQUORSTD.DLL", result);
    }
}

} // namespace

void FileOpenProc(uint8_t autoMousePos) { runProcedures(kOpenProcedures, autoMousePos); }
void FileCloseProc(uint8_t autoMousePos) { runProcedures(kCloseProcedures, autoMousePos); }

} // namespace app
