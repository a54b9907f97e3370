/*
 * Opens the eight store files in a fixed order, stopping at the first failure, and closes all
 * eight unconditionally.
 */
#include "DemoStore.h"

#include "quor/quorstd.h"

namespace demo {

int32_t openStoreFiles()
{
    int32_t (*const opens[])() = {OpenIndexFile, OpenMeigaraFile, OpenShinIndexFile,
                                  OpenShinDataFile, OpenDayDataFile, OpenWeekDataFile,
                                  OpenMonthDataFile, OpenKenriFile};
    for (auto open : opens)
        if (const int32_t rc = open(); rc != 0)
            return rc;
    return 0;
}

void closeStoreFiles()
{
    CloseIndexFile();
    CloseMeigaraFile();
    CloseShinIndexFile();
    CloseShinDataFile();
    CloseDayDataFile();
    CloseWeekDataFile();
    CloseMonthDataFile();
    CloseKenriFile();
}

} // namespace demo
