// A small demo market in the test's own DataRoot ($XDG_DATA_HOME/Velkora,
// which run-isolated.sh points into a fresh temporary folder); DemoStore.h
// opens and closes it.
#pragma once

#include <QString>
#include <cstdint>

namespace storefixture {

QString dataRoot();
QString databasePath();
// Writes the folder (DataRoot unless another is named): 200 issues, 300 trading days.
bool generateSmallMarket(uint64_t seed = 7, const QString& folder = dataRoot());

} // namespace storefixture
