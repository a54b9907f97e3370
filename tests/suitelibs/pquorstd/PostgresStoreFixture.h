// What the tests of the server store share: a PostgreSQL server of their own,
// two small demo markets (market.db files) to put on it, data folders whose
// store.conf names it, and a store read back as bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "MarketDatabase.h"
#include "tests/support/PostgresServer.h"

namespace pgstore {

// Every code of the code space, in order.
std::vector<int> allCodes();

// Everything a list reads of a store: its tables, and each issue's record,
// name and three series, read in `order` through `reader` (null: pooled).
QByteArray marketImage(const quorstd::MarketDatabase& db, const std::vector<int>& order,
                       quorstd::MarketDatabase::Reader* reader = nullptr);

bool writeText(const QString& path, const QByteArray& bytes);

class ServerWithMarkets {
public:
    // Starts the server and writes markets A and B (issues, days, seeds).
    bool start(int issues, int days, int seedA, int seedB, QString* error);

    // A new empty database on the server; its name (empty on failure, warned).
    std::string freshDatabase();
    // A data folder (made anew) whose store.conf names `conninfo`.
    QString folderOnServer(const QString& name, const std::string& conninfo);
    // velkora-import's copy of a whole market.db into folder's store.
    bool copyInto(const QString& market, const QString& folder, QString* why = nullptr);

    QTemporaryDir dir;
    testsupport::PostgresServer server;
    QString marketA, marketB; // folders with market.db
    QByteArray imageA, imageB;
};

} // namespace pgstore
