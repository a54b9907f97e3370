#include "StoreFixture.h"

#include <QDir>
#include <QFile>

#include "DemoMarket.h"

namespace storefixture {

QString dataRoot()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Velkora");
}

QString databasePath()
{
    return dataRoot() + QStringLiteral("/market.db");
}

bool generateSmallMarket(uint64_t seed, const QString& folder)
{
    demo::DemoOptions options;
    options.seed = seed;
    options.issues = 200;
    options.days = 300;
    return demo::generateDemoMarket(QFile::encodeName(folder).toStdString(), options);
}

} // namespace storefixture
