// The market store on a PostgreSQL server, against a server the test starts
// itself (socket only): the same market read from the file and the server,
// the lists the rows tool makes from both, the import and the copy into a
// server, the snapshot a reader keeps while a writer replaces the market, a
// server killed under a loading list, the writers' lock, and
// the faults a desktop meets: no server, a silent one, a refused password, a
// read-only role, a newer schema. Threads at once: tst_QuorStdPostgresThreads;
// killed writers: tst_QuorStdPostgresKills. A store.conf that is no small
// regular file is refused without waiting on it, and each cause of a server
// store that cannot be read has its own words in the reader and the tools.
#include <QtTest>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstring>
#include <map>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "PostgresStoreFixture.h"
#include "MarketDatabase.h"
#include "PostgresSchema.h"
#include "PostgresTables.h"
#include "StoreFixture.h"
#include "StoreChecksums.h"
#include "StoreHash.h"
#include "StoreSchema.h"
#include "MarketReplace.h"
#include "PgConnection.h"
#include "PostgresMarketDatabase.h"
#include "PostgresStoreWriter.h"
#include "StoreCopy.h"
#include "StoreLocation.h"
#include "quor/quorerrors.h"
#include "quor/quorreg.h"
#include "quor/quorstd.h"
#include "suite/StoreErrorText.h"
#include "suitelibs/pquormsg/ErrorTexts.h"
#include "tests/support/BoundedFifoCall.h"
#include "tests/support/PostgresServer.h"

using quorstd::MarketDatabase;
using testsupport::PostgresServer;
using pgstore::allCodes;
using pgstore::marketImage;
using pgstore::writeText;

namespace {

using namespace std::chrono_literals;

struct Run {
    int status = -1;
    QByteArray out, err;
};

Run runTool(const char* tool, const QStringList& arguments)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/" + tool, arguments);
    Run r;
    if (!process.waitForFinished(60000)) { // bounds a hang only
        process.kill();
        process.waitForFinished();
        return r;
    }
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

// One-issue price files with `days` weekdays from 2025-01-06 on.
bool writePriceFiles(const QString& folder, const std::vector<int>& codes, int days, int firstDay = 0)
{
    for (int code : codes) {
        QByteArray text = "Date,Open,High,Low,Close,Volume\n";
        QDate d(2025, 1, 6);
        int written = 0;
        for (int i = 0; written < firstDay + days; d = d.addDays(1)) {
            if (d.dayOfWeek() >= 6)
                continue;
            if (i++ >= firstDay) {
                const int base = 500 + code % 97 + (written * 7) % 40;
                text += d.toString(Qt::ISODate).toLatin1() + "," + QByteArray::number(base) + ","
                        + QByteArray::number(base + 12) + "," + QByteArray::number(base - 9) + ","
                        + QByteArray::number(base + 3) + "," + QByteArray::number(1000 + code + written) + "\n";
            }
            ++written;
        }
        if (!writeText(folder + QStringLiteral("/%1.T.csv").arg(code), text))
            return false;
    }
    return true;
}

// The store as the program before this one made it: schema version 1, the
// codes as numbers (its schema text).
constexpr const char* kVersion1Schema =
    "CREATE TABLE store_meta("
    " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
    " version bigint NOT NULL, generation bigint NOT NULL, imported boolean NOT NULL);"
    "CREATE TABLE issues("
    " code bigint PRIMARY KEY CHECK (code BETWEEN 0 AND 9999),"
    " data_no bigint NOT NULL, name bytea NOT NULL, attribute bigint NOT NULL,"
    " unit_exponent bigint NOT NULL, unit_digit bigint NOT NULL, price_scale bigint NOT NULL);"
    "CREATE TABLE bars("
    " id bigint PRIMARY KEY, data_no bigint NOT NULL,"
    " period bigint NOT NULL CHECK (period BETWEEN 1 AND 3),"
    " bars bytea NOT NULL, checksum bigint NOT NULL,"
    " CHECK (id = data_no * 4 + period));"
    "ALTER TABLE bars ALTER COLUMN bars SET STORAGE EXTERNAL;"
    "CREATE TABLE trading_dates(period bigint NOT NULL, pos bigint NOT NULL, date bigint NOT NULL,"
    " PRIMARY KEY(period, pos));"
    "CREATE TABLE price_bands(band_set bigint NOT NULL, pos bigint NOT NULL,"
    " bound bigint NOT NULL, width bigint NOT NULL, PRIMARY KEY(band_set, pos));"
    "CREATE TABLE special_widths(code bigint PRIMARY KEY, width bigint NOT NULL);"
    "CREATE TABLE checksums(name text PRIMARY KEY, value bigint NOT NULL);"
    "INSERT INTO store_meta(version, generation, imported) VALUES(1, 0, false);";

// A small market's rows as that program's writer put them: issues 0001, 1301
// and 7203 (the series of storefixture::letterMarketBars), two days, one band,
// a special width for 7203, and the checksums over them.
bool writeVersion1Market(quorstd::pg::Connection& conn)
{
    std::string sql = kVersion1Schema;
    sql += "INSERT INTO issues VALUES (1, 1, 'INDEX ONE', 0, 3, 48, 255), (1301, 2, 'KYOKUYO', 1, 3, 48, 255),"
           " (7203, 3, 'TOYOTA', 2, 2, 48, 1);"
           "INSERT INTO trading_dates VALUES (1, 0, 20250107), (1, 1, 20250106), (2, 0, 20250106),"
           " (3, 0, 20250106);"
           "INSERT INTO price_bands VALUES (1, 0, 100, 30);"
           "INSERT INTO special_widths VALUES (7203, 5);"
           "UPDATE store_meta SET generation = 1, imported = true;";
    for (int dataNo = 1; dataNo <= 3; ++dataNo)
        for (int period = 1; period <= 3; ++period) {
            const std::vector<quor::BarRecord> bars = storefixture::letterMarketBars(dataNo, period);
            const size_t bytes = bars.size() * sizeof(quor::BarRecord);
            const int64_t id = quorstd::barsRowId(dataNo, period);
            sql += "INSERT INTO bars VALUES (" + std::to_string(id) + ", " + std::to_string(dataNo) + ", "
                   + std::to_string(period) + ", '\\x"
                   + QByteArray(reinterpret_cast<const char*>(bars.data()), qsizetype(bytes)).toHex().toStdString()
                   + "', " + std::to_string(quorstd::storedChecksum(quorstd::barsChecksum(id, bars.data(), bytes)))
                   + ");";
        }
    if (conn.exec(sql, 10s) != 0)
        return false;
    for (const char* table : quorstd::kCheckedTables) {
        uint64_t sum = 0;
        if (quorstd::readCheckedTable(conn, table, false, 10s, nullptr, sum) != 0
            || conn.exec("INSERT INTO checksums VALUES ('" + std::string(table) + "', "
                             + std::to_string(quorstd::storedChecksum(sum)) + ")",
                         10s)
                   != 0)
            return false;
    }
    return true;
}

// One value of a query's first row, or empty.
QByteArray firstValue(quorstd::pg::Connection& conn, const std::string& sql)
{
    quorstd::pg::Result rows;
    if (conn.exec(sql, 10s, &rows) != 0 || PQntuples(rows.get()) < 1)
        return {};
    return QByteArray(PQgetvalue(rows.get(), 0, 0));
}

// A socket that takes connections and never says a word.
class SilentServer {
public:
    explicit SilentServer(const QString& folder)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(folder + "/.s.PGSQL.5432");
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
              && ::listen(fd_, 8) == 0;
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

class TestQuorStdPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void serverDescriptions_data();
    void serverDescriptions();
    void storeConfLines_data();
    void storeConfLines();
    void storeConfRefused_data();
    void storeConfRefused();

    void storesAgree();
    void rowsToolAgrees_data();
    void rowsToolAgrees();
    void sameImportSameRows();
    void readOnlyRole();
    void refusedPassword();
    void causesHaveTheirOwnWords_data();
    void causesHaveTheirOwnWords();
    void noServer();
    void silentServer();
    void newerSchema();
    void olderSchemaReadThenUpgradedOnce();
    void serverKeepsOnlyCodes_data();
    void serverKeepsOnlyCodes();
    void heldReaderKeepsItsMarket();
    void writersKeptApart();
    void serverKilledWhileListLoads();

private:
    pgstore::ServerWithMarkets fx_;
};

void TestQuorStdPostgres::initTestCase()
{
    QString error;
    QVERIFY2(fx_.start(120, 400, 3, 4, &error), qPrintable(error));
}

void TestQuorStdPostgres::cleanupTestCase() { fx_.server.stop(); }

void TestQuorStdPostgres::serverDescriptions_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("description");
    QTest::newRow("keywords") << "host=db.example port=5433 dbname=velkora user=kabu password=hunter2"
                              << "PostgreSQL server db.example:5433, database velkora";
    QTest::newRow("quoted password") << "host=/run/postgresql dbname='velkora' password='a b\\' hunter2'"
                                     << "PostgreSQL server /run/postgresql, database velkora";
    QTest::newRow("uri with password") << "postgresql://kabu:hunter2@db.example:5433/velkora?sslmode=verify-full"
                                       << "PostgreSQL server db.example:5433, database velkora";
    QTest::newRow("uri, socket in the query") << "postgresql:///velkora?host=%2Fvar%2Frun%2Fpostgresql&password=hunter2"
                                              << "PostgreSQL server /var/run/postgresql, database velkora";
    QTest::newRow("service") << "service=velkora"
                             << "PostgreSQL server (service velkora) on this machine";
}

// A message names the server and never what else the string holds.
void TestQuorStdPostgres::serverDescriptions()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, description);
    const std::string described = quorstd::describeServer(conninfo.toStdString());
    QCOMPARE(QString::fromStdString(described), description);
    QVERIFY(quorstd::describesServer(described));
    QVERIFY(!QString::fromStdString(described).contains("hunter2"));
    QVERIFY(!QString::fromStdString(described).contains("kabu"));
}

void TestQuorStdPostgres::storeConfLines_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<int>("problem");
    QTest::newRow("one line") << QByteArray("service=velkora\n") << "service=velkora" << 0;
    QTest::newRow("comments, blanks, spaces") << QByteArray("# office\n\n   host=/tmp dbname=v  \nhost=other\n")
                                              << "host=/tmp dbname=v" << 0;
    QTest::newRow("no connection string") << QByteArray("# nothing yet\n\n") << "" << int(quor::ErrNoDatabase);
}

void TestQuorStdPostgres::storeConfLines()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, conninfo);
    QFETCH(int, problem);
    const QString folder = fx_.dir.filePath(QStringLiteral("conf"));
    QVERIFY(writeText(folder + "/store.conf", conf));
    const quorstd::StoreLocation location = quorstd::storeLocation(folder.toStdString());
    QVERIFY(location.onServer());
    QCOMPARE(QString::fromStdString(location.conninfo), conninfo);
    QCOMPARE(location.problem, problem);
    std::shared_ptr<const MarketDatabase> db;
    if (problem)
        QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), problem);
    QVERIFY(QFile::remove(folder + "/store.conf"));
    const quorstd::StoreLocation file = quorstd::storeLocation(folder.toStdString());
    QVERIFY(!file.onServer());
    QCOMPARE(QString::fromStdString(file.databaseFile), folder + "/market.db");
}

// A store.conf that is not a small regular file: refused at once with the
// reason, never read to its end nor waited on, never taken for market.db;
// the writers' lock refuses it too. Each open runs in a thread with a bound,
// so a regression fails instead of hanging.
void TestQuorStdPostgres::storeConfRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO") << "fifo" << "not a regular file";
    QTest::newRow("a folder") << "folder" << "not a regular file";
    QTest::newRow("larger than the bound") << "large" << "larger than 64 KiB";
}

void TestQuorStdPostgres::storeConfRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("refused-" + kind, fx_.server.conninfo(database));
    QVERIFY(fx_.copyInto(fx_.marketA, folder));
    const QString conf = folder + "/store.conf";
    QVERIFY(writeText(folder + "/market.db", QByteArray())); // never fallen back to
    if (kind == "fifo") {
        QVERIFY(QFile::remove(conf));
        QVERIFY(testsupport::makeFifo(conf));
    } else if (kind == "folder") {
        QVERIFY(QFile::remove(conf));
        QVERIFY(QDir().mkpath(conf));
    } else {
        // Comments past the bound, then a line that names the server.
        QByteArray text;
        while (text.size() <= qsizetype(quorstd::kStoreConfMaxBytes))
            text += "# " + QByteArray(76, 'x') + "\n";
        QVERIFY(writeText(conf, text + QByteArray::fromStdString(fx_.server.conninfo(database)) + "\n"));
    }
    int code = -1;
    quorstd::StoreLocation location;
    std::string lockWhy;
    bool lockHeld = true;
    const bool returned = testsupport::returnsWithoutBlocking(
        [&] {
            std::shared_ptr<const MarketDatabase> db;
            code = MarketDatabase::openFolder(folder.toStdString(), db);
            location = quorstd::storeLocation(folder.toStdString());
            importer::WriterLock lock(folder.toStdString());
            lockHeld = lock.held();
            lockWhy = lock.why(folder.toStdString());
        },
        conf);
    QVERIFY2(returned, "the open waited on store.conf");
    QCOMPARE(code, int(quor::ErrStoreConfInvalid));
    QVERIFY(location.onServer());
    QVERIFY(location.conninfo.empty());
    const QString described = QString::fromStdString(location.description);
    QVERIFY2(described.contains(conf) && described.contains(reason), qPrintable(described));
    QVERIFY(!lockHeld);
    QVERIFY2(QString::fromStdString(lockWhy).contains(reason), lockWhy.c_str());
    const QString name = suite::storeName(folder);
    for (const QString& text : {suite::storeErrorText(code, name), quormsg::errorMessageText("PQUORSTD.DLL", code, name)})
        QVERIFY2(text.contains(conf) && text.contains(reason) && !text.contains("market.db"), qPrintable(text));
    if (kind == "fifo")
        QVERIFY(QFile::remove(conf));
}

// A copied market reads back the same from the server as from its file:
// walked forwards through the pool, backwards and at random through a kept
// connection (the read-ahead runs both ways), with the same checksums.
void TestQuorStdPostgres::storesAgree()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("agree", fx_.server.conninfo(database));
    QString why;
    QVERIFY2(fx_.copyInto(fx_.marketA, folder, &why), qPrintable(why));

    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), 0);
    QVERIFY(!db->replaced());
    QCOMPARE(marketImage(*db, allCodes()), fx_.imageA);

    std::vector<int> backwards = allCodes();
    std::reverse(backwards.begin(), backwards.end());
    std::vector<int> shuffled = allCodes();
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    std::shared_ptr<const MarketDatabase> file;
    QCOMPARE(MarketDatabase::open((fx_.marketA + "/market.db").toStdString(), file), 0);
    for (const std::vector<int>& order : {backwards, shuffled}) {
        MarketDatabase::ReaderPtr reader;
        QCOMPARE(db->takeReader(reader), 0);
        QCOMPARE(marketImage(*db, order, reader.get()), marketImage(*file, order));
        db->giveBack(std::move(reader));
    }

    // The same checksums as the file's.
    quorstd::pg::Connection conn;
    QCOMPARE(conn.connect(fx_.server.conninfo(database), 10s), 0);
    quorstd::pg::Result sums;
    QCOMPARE(conn.exec("SELECT name || '=' || value FROM checksums ORDER BY name", 10s, &sums), 0);
    QStringList serverSums;
    for (int r = 0; r < PQntuples(sums.get()); ++r)
        serverSums << QString::fromUtf8(PQgetvalue(sums.get(), r, 0));
    QProcess sqlite;
    sqlite.start("sqlite3", {fx_.marketA + "/market.db", "SELECT name || '=' || value FROM checksums ORDER BY name"});
    QVERIFY(sqlite.waitForFinished(10000));
    QCOMPARE(serverSums, QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts));
}

void TestQuorStdPostgres::rowsToolAgrees_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("day") << QStringList{"--period", "day"};
    QTest::newRow("week") << QStringList{"--period", "week"};
    QTest::newRow("month") << QStringList{"--period", "month"};
    QTest::newRow("two indexes, month") << QStringList{"--codes", "0002,0001", "--period", "month"};
}

// The whole list, as the rows tool writes it, byte for byte from both stores.
void TestQuorStdPostgres::rowsToolAgrees()
{
    QFETCH(QStringList, arguments);
    static QString folder;
    if (folder.isEmpty()) {
        const std::string database = fx_.freshDatabase();
        QVERIFY(!database.empty());
        folder = fx_.folderOnServer("rows", fx_.server.conninfo(database, PostgresServer::ReaderRole));
        // The desktops share the data folder: its lists and membership files too.
        for (const char* sub : {"Data", "RESULT", "REGISTRY"})
            QVERIFY(QProcess::execute("cp", {"-r", fx_.marketA + "/" + QLatin1String(sub), folder + "/"}) == 0);
        const QString writerFolder = fx_.folderOnServer("rows-writer", fx_.server.conninfo(database));
        QVERIFY(fx_.copyInto(fx_.marketA, writerFolder));
    }
    const Run fromFile = runTool("velkora-rows", QStringList{"--data", fx_.marketA} + arguments);
    const Run fromServer = runTool("velkora-rows", QStringList{"--data", folder} + arguments);
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromServer.status, 0);
    QVERIFY(fromFile.out.count('\n') > 2);
    QCOMPARE(fromServer.out, fromFile.out);
}

// One import into a file store and the same into a server store give the
// same lists, and so does a second import that adds days to each.
void TestQuorStdPostgres::sameImportSameRows()
{
    const QString prices = fx_.dir.filePath("prices");
    QVERIFY(writePriceFiles(prices + "/first", {1301, 7203, 6758, 9984}, 40));
    QVERIFY(writePriceFiles(prices + "/second", {1301, 7203, 6758, 9984, 8306}, 10, 40));
    const QString file = fx_.dir.filePath("import-file");
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString onServer = fx_.folderOnServer("import-server", fx_.server.conninfo(database));
    for (const char* batch : {"/first", "/second"}) {
        QCOMPARE(runTool("velkora-import", {"--data", file, prices + batch}).status, 0);
        const Run imported = runTool("velkora-import", {"--data", onServer, prices + batch});
        QVERIFY2(imported.status == 0, imported.err.constData());
        const Run fromFile = runTool("velkora-rows", {"--data", file});
        const Run fromServer = runTool("velkora-rows", {"--data", onServer});
        QCOMPARE(fromFile.status, 0);
        QCOMPARE(fromServer.out, fromFile.out);
    }
    QVERIFY(!QFile::exists(onServer + "/market.db"));
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(onServer.toStdString(), db), 0);
    QVERIFY(db->imported());
    quor::IndexRecord index{};
    QCOMPARE(db->indexRecord(8306, index), 0); // the second import's new issue beside the first's
    QCOMPARE(db->indexRecord(9984, index), 0);
}

// A desktop's role reads; it cannot write, and the market stays as it was.
void TestQuorStdPostgres::readOnlyRole()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    QVERIFY(fx_.copyInto(fx_.marketA, fx_.folderOnServer("ro-writer", fx_.server.conninfo(database))));
    const QString desktop = fx_.folderOnServer("ro", fx_.server.conninfo(database, PostgresServer::ReaderRole));
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(desktop.toStdString(), db), 0);
    QCOMPARE(marketImage(*db, allCodes()), fx_.imageA);

    QString why;
    QVERIFY(!fx_.copyInto(fx_.marketB, desktop, &why));
    QVERIFY2(why.contains("may not write"), qPrintable(why));
    QVERIFY(!db->replaced());
    std::shared_ptr<const MarketDatabase> again;
    QCOMPARE(MarketDatabase::openFolder(desktop.toStdString(), again), 0);
    QCOMPARE(marketImage(*again, allCodes()), fx_.imageA);

    const Run import = runTool("velkora-import", {"--data", desktop, fx_.marketB + "/market.db"});
    QCOMPARE(import.status, 1);
    QVERIFY2(import.err.contains("may not write"), import.err.constData());
}

// A refused password: the store's code, a message that names the server and
// what to check, and never the password itself.
void TestQuorStdPostgres::refusedPassword()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    QVERIFY(fx_.copyInto(fx_.marketA, fx_.folderOnServer("pw-writer", fx_.server.conninfo(database))));
    const std::string conninfo = fx_.server.conninfo(database, PostgresServer::PasswordRole);
    const QString wrong = fx_.folderOnServer("pw-wrong", conninfo + " password=wrong-secret-x9");
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(wrong.toStdString(), db), int(quor::ErrDatabaseDenied));

    const QString name = suite::storeName(wrong);
    for (const QString& text : {suite::storeErrorText(quor::ErrDatabaseDenied, name),
                                quormsg::errorMessageText("PQUORSTD.DLL", quor::ErrDatabaseDenied, name)}) {
        QVERIFY2(text.contains(QString::fromStdString(quorstd::describeServer(conninfo))), qPrintable(text));
        QVERIFY2(text.contains(".pgpass"), qPrintable(text));
        QVERIFY(!text.contains("wrong-secret-x9"));
    }
    const Run rows = runTool("velkora-rows", {"--data", wrong});
    QCOMPARE(rows.status, 1);
    QVERIFY2(rows.err.contains("refused"), rows.err.constData());
    QVERIFY(!rows.err.contains("wrong-secret-x9") && !rows.out.contains("wrong-secret-x9"));

    const QString right = fx_.folderOnServer("pw-right", conninfo + " password=" + PostgresServer::Password);
    QCOMPARE(MarketDatabase::openFolder(right.toStdString(), db), 0);
}

// Each reason a server's store cannot be read, through the reader (its code
// and box text), velkora-rows and velkora-import: its own words and the advice
// that mends it; never "cannot be reached" for a server that answered, never
// a password or the connection string.
void TestQuorStdPostgres::causesHaveTheirOwnWords_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("rowsWords");
    QTest::addColumn<QStringList>("importWords");
    QTest::addColumn<QString>("boxWords"); // the box's Japanese text for the code
    QTest::newRow("wrong password") << "password" << int(quor::ErrDatabaseDenied)
                                    << QStringList{"refused", "password", ".pgpass"}
                                    << QStringList{"refused", "password", ".pgpass"} << "パスワード";
    QTest::newRow("unknown role") << "role" << int(quor::ErrDatabaseDenied) << QStringList{"refused", "role", ".pgpass"}
                                  << QStringList{"refused", "role", ".pgpass"} << "ロール";
    QTest::newRow("role without SELECT") << "select" << int(quor::ErrStoreNotPermitted)
                                         << QStringList{"may not read", "GRANT SELECT"}
                                         << QStringList{"may not read", "GRANT SELECT"} << "GRANT SELECT";
    QTest::newRow("missing table") << "table" << int(quor::ErrStoreIncomplete)
                                   << QStringList{"not a Velkora market store or is incomplete", "empty database"}
                                   << QStringList{"incomplete", "the table checksums is missing", "empty database"}
                                   << "欠けて";
    QTest::newRow("malformed store.conf") << "conf" << int(quor::ErrStoreConfInvalid)
                                          << QStringList{"store.conf", "not a connection string", "missing \"=\""}
                                          << QStringList{"store.conf", "not a connection string", "missing \"=\""}
                                          << "store.conf";
}

void TestQuorStdPostgres::causesHaveTheirOwnWords()
{
    QFETCH(QString, cause);
    QFETCH(int, code);
    QFETCH(QStringList, rowsWords);
    QFETCH(QStringList, importWords);
    QFETCH(QString, boxWords);
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    QVERIFY(fx_.copyInto(fx_.marketA, fx_.folderOnServer("cause-writer-" + cause, fx_.server.conninfo(database))));
    const std::string secret = "secret-pw-" + cause.toStdString() + "-x7";
    std::string conninfo;
    if (cause == "password") {
        conninfo = fx_.server.conninfo(database, PostgresServer::PasswordRole) + " password=" + secret;
    } else if (cause == "role") {
        conninfo = fx_.server.conninfo(database, "velkora_nobody") + " password=" + secret;
    } else if (cause == "select") {
        QVERIFY(fx_.server.execute(database, "REVOKE SELECT ON ALL TABLES IN SCHEMA public FROM velkora_reader"));
        conninfo = fx_.server.conninfo(database, PostgresServer::ReaderRole) + " password=" + secret;
    } else if (cause == "table") {
        QVERIFY(fx_.server.execute(database, "DROP TABLE checksums"));
        conninfo = fx_.server.conninfo(database) + " password=" + secret;
    } else {
        conninfo = fx_.server.conninfo(database) + " " + secret;
    }
    const QString folder = fx_.folderOnServer("cause-" + cause, conninfo);
    const QString prices = fx_.dir.filePath("cause-prices");
    QVERIFY(writePriceFiles(prices, {1301, 7203}, 5));

    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), code);
    const QString name = suite::storeName(folder);
    const QString english = suite::storeErrorText(code, name);
    const QString box = quormsg::errorMessageText("PQUORSTD.DLL", code, name);
    QVERIFY2(box.contains(boxWords), qPrintable(box));
    const Run rows = runTool("velkora-rows", {"--data", folder});
    const Run import = runTool("velkora-import", {"--data", folder, prices});
    QCOMPARE(rows.status, 1);
    QCOMPARE(import.status, 1);
    for (const QString& word : rowsWords)
        QVERIFY2(rows.err.contains(word.toUtf8()), rows.err.constData());
    for (const QString& word : importWords)
        QVERIFY2(import.err.contains(word.toUtf8()), import.err.constData());
    QVERIFY2(rows.err.contains(english.toUtf8()), rows.err.constData());
    const QByteArray pw = QByteArray::fromStdString(secret);
    for (const QByteArray& text : {rows.err, rows.out, import.err, import.out, english.toUtf8(), box.toUtf8()}) {
        QVERIFY2(!text.contains(pw), text.constData());
        QVERIFY2(!text.contains(QByteArray::fromStdString(conninfo)), text.constData());
        QVERIFY2(!text.contains("cannot reach") && !text.contains("cannot be reached"), text.constData());
        QVERIFY2(!text.contains("relation \"checksums\" does not exist") && !text.contains("update again"),
                 text.constData());
    }
    // The market on the server is as it was.
    std::shared_ptr<const MarketDatabase> written;
    const QString writer = fx_.folderOnServer("cause-check-" + cause, fx_.server.conninfo(database));
    if (cause != "table") {
        QCOMPARE(MarketDatabase::openFolder(writer.toStdString(), written), 0);
        QCOMPARE(marketImage(*written, allCodes()), fx_.imageA);
    }
}

// No server behind the socket, or no store written on it yet: the missing
// store's code, naming the server.
void TestQuorStdPostgres::noServer()
{
    const QString empty = fx_.dir.filePath("no-server");
    QVERIFY(QDir().mkpath(empty));
    const QString folder = fx_.folderOnServer("down", "host=" + empty.toStdString() + " dbname=velkora");
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), int(quor::ErrNoDatabase));
    const QString text = suite::storeErrorText(quor::ErrNoDatabase, suite::storeName(folder));
    QVERIFY2(text.contains("PostgreSQL server " + empty), qPrintable(text));
    QVERIFY(!text.contains("market.db"));

    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString unwritten = fx_.folderOnServer("unwritten", fx_.server.conninfo(database, PostgresServer::ReaderRole));
    QCOMPARE(MarketDatabase::openFolder(unwritten.toStdString(), db), int(quor::ErrNoDatabase));
}

// A server that takes the connection and never answers: the start-up read
// ends with the timeout's own code (connect_timeout bounds it here).
void TestQuorStdPostgres::silentServer()
{
    const QString socketFolder = fx_.dir.filePath("silent");
    QVERIFY(QDir().mkpath(socketFolder));
    SilentServer silent(socketFolder);
    QVERIFY(silent.ok());
    const QString folder = fx_.folderOnServer("slow", "host=" + socketFolder.toStdString() + " connect_timeout=1");
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), int(quor::ErrStoreTimeout));
    QVERIFY(suite::storeErrorText(quor::ErrStoreTimeout, suite::storeName(folder)).contains("did not answer in time"));
}

// A store a newer program wrote is neither read nor written over.
void TestQuorStdPostgres::newerSchema()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("newer", fx_.server.conninfo(database));
    QVERIFY(fx_.copyInto(fx_.marketA, folder));
    QVERIFY(fx_.server.execute(database, "UPDATE store_meta SET version = version + 1"));
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), int(quor::ErrStoreTooNew));
    QString why;
    QVERIFY(!fx_.copyInto(fx_.marketB, folder, &why));
    QVERIFY2(why.contains("newer program"), qPrintable(why));
    QVERIFY(fx_.server.execute(database, "UPDATE store_meta SET version = version - 1"));
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), 0);
    QCOMPARE(marketImage(*db, allCodes()), fx_.imageA);
}

// A store of schema version 1 (the codes as numbers) reads as it did; the
// first writer upgrades it in its own transaction and says so in one line,
// the next says nothing; a writer that stops before its commit, or that
// cannot change the tables while a program reads them, leaves it as it was.
// Codes with letters are then kept and read back.
void TestQuorStdPostgres::olderSchemaReadThenUpgradedOnce()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const std::string conninfo = fx_.server.conninfo(database);
    const QString folder = fx_.folderOnServer("version1", conninfo);
    quorstd::pg::Connection conn;
    QCOMPARE(conn.connect(conninfo, 10s), 0);
    QVERIFY2(writeVersion1Market(conn), conn.error().c_str());

    const auto readsAsWritten = [&] {
        std::shared_ptr<const MarketDatabase> db;
        QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), 0);
        QVERIFY(db->imported());
        quor::IndexRecord index{};
        QCOMPARE(db->indexRecord(7203, index), 0);
        QCOMPARE(int(index.DataNo), 3);
        QCOMPARE(int(index.PriceScale), 1);
        char name[21] = {};
        QCOMPARE(db->name(7203, name), 0);
        QCOMPARE(QByteArray(name), QByteArray("TOYOTA"));
        QCOMPARE(int(db->attributes().Attributes[1301]), 1);
        QCOMPARE(db->indexRecord(1, index), 0);
        QCOMPARE(int(index.DataNo), 1);
        std::vector<quor::BarRecord> bars(quor::kDayBars);
        uint16_t count = 0;
        QCOMPARE(db->bars(3, quorstd::PeriodWeek, bars.data(), quor::kWeekBars, count), 0);
        const std::vector<quor::BarRecord> expected = storefixture::letterMarketBars(3, quorstd::PeriodWeek);
        QCOMPARE(int(count), int(expected.size()));
        QVERIFY(std::memcmp(bars.data(), expected.data(), expected.size() * sizeof(quor::BarRecord)) == 0);
        const quor::PriceLimitTable limits = db->priceLimits();
        QCOMPARE(int(limits.SpecialCount), 1);
        QCOMPARE(int(limits.SpecialCode[0]), 7203);
        QCOMPARE(db->dates().Dates[1], 20250106);
    };
    readsAsWritten();

    // A program that has the store open keeps its tables: the upgrade waits
    // a little for it, then stops and says why.
    {
        std::shared_ptr<const MarketDatabase> reading;
        QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), reading), 0);
        marketfiles::PostgresStoreWriter blocked;
        QVERIFY(!blocked.begin(conninfo, true));
        QVERIFY2(QString::fromStdString(blocked.error()).contains("while programs read them; close them"),
                 blocked.error().c_str());
    }
    {
        marketfiles::PostgresStoreWriter dropped;
        QVERIFY2(dropped.begin(conninfo, true), dropped.error().c_str());
        QVERIFY(!dropped.notice().empty());
    }
    QCOMPARE(firstValue(conn, "SELECT version FROM store_meta"), QByteArray("1"));
    readsAsWritten();

    const QString letters = fx_.dir.filePath("letters/market.db");
    QVERIFY(storefixture::writeLetterMarket(letters));
    const std::string notice = "the store on " + quorstd::describeServer(conninfo)
                               + " was upgraded to hold codes with letters (schema 2); programs older than this one"
                                 " no longer read it";
    const Run upgrading = runTool("velkora-import", {"--data", folder, letters});
    QVERIFY2(upgrading.status == 0, upgrading.err.constData());
    QVERIFY2(upgrading.out.contains("\n  " + QByteArray::fromStdString(notice) + "\n"), upgrading.out.constData());
    QCOMPARE(upgrading.out.count("upgraded"), 1);
    QCOMPARE(firstValue(conn, "SELECT version FROM store_meta"), QByteArray("2"));
    QCOMPARE(firstValue(conn, "SELECT string_agg(data_type, ',') FROM information_schema.columns"
                              " WHERE table_name IN ('issues', 'special_widths') AND column_name = 'code'"),
             QByteArray("text,text"));

    std::shared_ptr<const MarketDatabase> db, file;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), 0);
    QCOMPARE(MarketDatabase::open(letters.toStdString(), file), 0);
    QCOMPARE(marketImage(*db, allCodes()), marketImage(*file, allCodes()));
    quor::IndexRecord index{};
    QCOMPARE(db->indexRecord(uint16_t(quor::parseIssueCode("130A").code), index), 0);
    QCOMPARE(int(index.DataNo), 3);
    QCOMPARE(db->indexRecord(uint16_t(quor::parseIssueCode("1A00").code), index), 0);
    QCOMPARE(int(index.DataNo), 4);
    QCOMPARE(int(db->priceLimits().SpecialCode[0]), quor::parseIssueCode("130A").code);
    QCOMPARE(firstValue(conn, "SELECT string_agg(code, ',' ORDER BY code) FROM issues"),
             QByteArray("0001,1301,130A,1A00,9Y99"));
    db.reset();

    const Run again = runTool("velkora-import", {"--data", folder, fx_.marketA + "/market.db"});
    QVERIFY2(again.status == 0, again.err.constData());
    QVERIFY2(!again.out.contains("upgraded"), again.out.constData());
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), 0);
    QCOMPARE(marketImage(*db, allCodes()), fx_.imageA);
}

// The server itself keeps out of both code columns whatever is no code, in a
// store it made and in one it upgraded alike.
void TestQuorStdPostgres::serverKeepsOnlyCodes_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("kept");
    for (const char* store : {"made", "upgraded"}) {
        QTest::addRow("%s, four digits", store) << store << "7203" << true;
        QTest::addRow("%s, a letter at the end", store) << store << "130A" << true;
        QTest::addRow("%s, a letter second", store) << store << "1A00" << true;
        QTest::addRow("%s, letters at both places", store) << store << "1A0A" << false;
        QTest::addRow("%s, lower case", store) << store << "130a" << false;
        QTest::addRow("%s, an unused letter", store) << store << "130B" << false;
        QTest::addRow("%s, a letter third", store) << store << "13A0" << false;
        QTest::addRow("%s, five characters", store) << store << "72030" << false;
        QTest::addRow("%s, three characters", store) << store << "720" << false;
    }
}

void TestQuorStdPostgres::serverKeepsOnlyCodes()
{
    QFETCH(QString, store);
    QFETCH(QString, code);
    QFETCH(bool, kept);
    static std::map<QString, std::string> databases;
    if (databases.empty()) {
        databases["made"] = fx_.freshDatabase();
        databases["upgraded"] = fx_.freshDatabase();
        QVERIFY(fx_.server.execute(databases["made"], quorstd::postgresSchemaSql()));
        QVERIFY(fx_.server.execute(databases["upgraded"],
                                   std::string(kVersion1Schema) + quorstd::postgresTextCodesUpgradeSql()));
    }
    const std::string text = code.toStdString();
    QCOMPARE(fx_.server.execute(databases[store], "BEGIN; INSERT INTO issues VALUES ('" + text
                                                      + "', 0, '', 0, 3, 48, 255); ROLLBACK"),
             kept);
    QCOMPARE(fx_.server.execute(databases[store], "BEGIN; INSERT INTO special_widths VALUES ('" + text
                                                      + "', 5); ROLLBACK"),
             kept);
}

// A list keeps the market it started with while a writer commits another;
// the store then says it was replaced, and opens the new one.
void TestQuorStdPostgres::heldReaderKeepsItsMarket()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("held", fx_.server.conninfo(database));
    QVERIFY(fx_.copyInto(fx_.marketA, folder));
    std::shared_ptr<const MarketDatabase> db;
    QCOMPARE(MarketDatabase::openFolder(folder.toStdString(), db), 0);
    MarketDatabase::ReaderPtr held;
    QCOMPARE(db->takeReader(held), 0);
    // One issue before the writer, the rest after, read from the far end of
    // the market so that none of it was read ahead.
    std::shared_ptr<const MarketDatabase> fileA;
    QCOMPARE(MarketDatabase::open((fx_.marketA + "/market.db").toStdString(), fileA), 0);
    const std::vector<int> first{1301};
    QCOMPARE(marketImage(*db, first, held.get()), marketImage(*fileA, first));
    QVERIFY(fx_.copyInto(fx_.marketB, folder));
    std::vector<int> backwards = allCodes();
    std::reverse(backwards.begin(), backwards.end());
    QCOMPARE(marketImage(*db, backwards, held.get()), marketImage(*fileA, backwards));
    QCOMPARE(marketImage(*db, allCodes()), fx_.imageA); // pooled connections read the same snapshot
    QVERIFY(db->replaced());
    std::shared_ptr<const MarketDatabase> next;
    QCOMPARE(db->reopen(next), 0);
    QCOMPARE(marketImage(*next, allCodes()), fx_.imageB);
    QVERIFY(!next->replaced());
}

// Two writers of one server, from two data folders: the second stops at
// once, whichever folder it writes through.
void TestQuorStdPostgres::writersKeptApart()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString first = fx_.folderOnServer("writer-1", fx_.server.conninfo(database));
    const QString second = fx_.folderOnServer("writer-2", fx_.server.conninfo(database));
    {
        importer::WriterLock lock(first.toStdString());
        QVERIFY(lock.held());
        importer::WriterLock other(second.toStdString());
        QVERIFY(!other.held());
        QVERIFY(QString::fromStdString(other.why(second.toStdString())).contains("another import or update"));
        QString why;
        QVERIFY(!fx_.copyInto(fx_.marketA, second, &why));
        QVERIFY2(why.contains("another import or update"), qPrintable(why));
    }
    QVERIFY(fx_.copyInto(fx_.marketA, second));
}

// The server dies under a loading list: its reads fail with a store code,
// promptly, and the program goes on; once the server is back, renewing the
// store opens it again and the next list reads.
void TestQuorStdPostgres::serverKilledWhileListLoads()
{
    const std::string database = fx_.freshDatabase();
    QVERIFY(!database.empty());
    const QString folder = fx_.folderOnServer("crash", fx_.server.conninfo(database));
    QVERIFY(fx_.copyInto(fx_.marketA, folder));
    QCOMPARE(SetQuorPathOverride(QFile::encodeName(folder).constData()), 0);
    QCOMPARE(OpenIndexFile(), 0);
    QCOMPARE(OpenDayDataFile(), 0);
    quor::StoreHold* hold = nullptr;
    QCOMPARE(HoldMarketStore(nullptr, &hold), 0);
    QCOMPARE(UseMarketStore(hold), 0);
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    int read = 0, failed = 0, code = 0;
    quor::IndexRecord index{};
    for (; code < quor::kCodeSpace && read < 5; ++code) {
        uint16_t count = 0;
        if (GetIndexData(uint16_t(code), &index) == 0 && index.DataNo > 0)
            read += GetDayKabuDataEx(index.DataNo, bars.data(), &count) == 0;
    }
    QCOMPARE(read, 5);
    QVERIFY(fx_.server.kill());
    for (; code < quor::kCodeSpace; ++code) {
        uint16_t count = 0;
        if (GetIndexData(uint16_t(code), &index) != 0 || index.DataNo < 1)
            continue;
        const int rc = GetDayKabuDataEx(index.DataNo, bars.data(), &count);
        QVERIFY2(rc == 0 || quor::isStoreFileError(rc), qPrintable(QString::number(rc)));
        failed += rc != 0;
    }
    QVERIFY(failed > 0); // the read-ahead covers only part of the market
    QCOMPARE(UseMarketStore(nullptr), 0);
    QCOMPARE(ReleaseMarketStore(hold), 0);

    QString error;
    QVERIFY2(fx_.server.restart(&error), qPrintable(error));
    uint8_t renewed = 0;
    QCOMPARE(RenewMarketStore(&renewed), 0);
    QCOMPARE(renewed, uint8_t(1));
    QCOMPARE(HoldMarketStore(nullptr, &hold), 0);
    QCOMPARE(UseMarketStore(hold), 0);
    for (code = 0, read = 0; code < quor::kCodeSpace; ++code) {
        uint16_t count = 0;
        if (GetIndexData(uint16_t(code), &index) == 0 && index.DataNo > 0) {
            QCOMPARE(GetDayKabuDataEx(index.DataNo, bars.data(), &count), 0);
            ++read;
        }
    }
    QVERIFY(read > 100);
    QCOMPARE(UseMarketStore(nullptr), 0);
    QCOMPARE(ReleaseMarketStore(hold), 0);
    CloseIndexFile();
    CloseDayDataFile();
}

QTEST_GUILESS_MAIN(TestQuorStdPostgres)
#include "tst_QuorStdPostgres.moc"
