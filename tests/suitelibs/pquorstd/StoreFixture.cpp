#include "StoreFixture.h"

#include <QDir>
#include <QFile>

#include "DemoMarket.h"
#include "quor/quorstd.h"

namespace storefixture {

QString dataRoot()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velkora");
}

QString databasePath()
{
    return dataRoot() + QStringLiteral("/market.db");
}

bool generateSmallMarket(uint64_t seed)
{
    demo::DemoOptions options;
    options.seed = seed;
    options.issues = 200;
    options.days = 300;
    return demo::generateDemoMarket(QFile::encodeName(dataRoot()).toStdString(), options);
}

int openAll()
{
    int32_t (*const opens[])() = {OpenIndexFile, OpenMeigaraFile, OpenShinIndexFile,
                                  OpenShinDataFile, OpenDayDataFile, OpenWeekDataFile,
                                  OpenMonthDataFile, OpenKenriFile};
    for (auto open : opens)
        if (int rc = open(); rc != 0)
            return rc;
    return 0;
}

void closeAll()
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

} // namespace storefixture
