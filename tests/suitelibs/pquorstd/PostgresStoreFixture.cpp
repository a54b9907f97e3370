/*
 * Sets up a private PostgreSQL server with two seeded demo markets beside it, and reduces a market
 * store to one byte image so tests can compare stores. start must run first, because it fills
 * marketA, marketB, imageA and imageB, which the other methods and the tests read. marketImage
 * walks the codes in the given order and joins raw record bytes, so two images match only when
 * every table, record, name and series reads alike.
 */
#include "PostgresStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <numeric>

#include "DemoMarket.h"
#include "StoreCopy.h"
#include "quor/quorerrors.h"

namespace pgstore {

std::vector<int> allCodes()
{
    // Holds kCodeSpace entries: 0, 1, 2 and so on up to kCodeSpace - 1.
    std::vector<int> codes(quor::kCodeSpace);
    std::iota(codes.begin(), codes.end(), 0);
    return codes;
}

QByteArray marketImage(const quorstd::MarketDatabase& db, const std::vector<int>& order,
                       quorstd::MarketDatabase::Reader* reader)
{
    QByteArray image;
    // The three tables go in as raw record bytes, so a byte comparison of two images covers every
    // field.
    image.append(reinterpret_cast<const char*>(&db.dates()), sizeof(quor::DateTableRecord));
    image.append(reinterpret_cast<const char*>(&db.attributes()), sizeof(quor::AttributeRecord));
    image.append(reinterpret_cast<const char*>(&db.priceLimits()), sizeof(quor::PriceLimitTable));
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    for (int code : order) {
        quor::IndexRecord index{};
        // A code whose index record does not read adds nothing, so absent issues leave no gap in
        // the image.
        if (db.indexRecord(uint16_t(code), index) != 0)
            continue;
        char name[20] = {};
        db.name(uint16_t(code), name);
        image.append(reinterpret_cast<const char*>(&index), sizeof index).append(name, 20);
        // Only periods 1 to 3 are read, and a DataNo of 0 means the issue has no series.
        for (int period = 1; period <= 3 && index.DataNo > 0; ++period) {
            uint16_t count = 0;
            const int rc = db.bars(index.DataNo, period, bars.data(), quor::kDayBars, count, reader);
            // ErrNoData is accepted and appends only count records. Any other result replaces the
            // whole image with this message, so a comparison fails and shows the code.
            if (rc != 0 && rc != quor::ErrNoData)
                return "bars unreadable: " + QByteArray::number(rc);
            image.append(reinterpret_cast<const char*>(bars.data()), qsizetype(count * sizeof(quor::BarRecord)));
        }
    }
    return image;
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // True only when the file opened and every byte was written. The parent folders are made
    // first.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool ServerWithMarkets::start(int issues, int days, int seedA, int seedB, QString* error)
{
    if (!dir.isValid() || !server.start(error))
        return false;
    // Each market's folder is named after its seed, so equal seeds would share one folder.
    for (auto [folder, seed] : {std::pair{&marketA, seedA}, std::pair{&marketB, seedB}}) {
        *folder = dir.filePath(QStringLiteral("market%1").arg(seed));
        demo::DemoOptions options;
        options.seed = uint64_t(seed);
        options.issues = issues;
        options.days = days;
        std::string why;
        if (!demo::generateDemoMarket(folder->toStdString(), options, nullptr, &why)) {
            *error = QString::fromStdString(why);
            return false;
        }
    }
    std::shared_ptr<const quorstd::MarketDatabase> a, b;
    if (quorstd::MarketDatabase::open((marketA + "/market.db").toStdString(), a) != 0
        || quorstd::MarketDatabase::open((marketB + "/market.db").toStdString(), b) != 0) {
        *error = QStringLiteral("the demo markets do not open");
        return false;
    }
    imageA = marketImage(*a, allCodes());
    imageB = marketImage(*b, allCodes());
    // Succeeds only when the two markets differ, so tests can tell which one a store holds. Equal
    // seeds give equal images and false here.
    return imageA != imageB;
}

std::string ServerWithMarkets::freshDatabase()
{
    QString error;
    const std::string name = server.createDatabase(&error);
    if (name.empty())
        qWarning("%s", qPrintable(error));
    return name;
}

QString ServerWithMarkets::folderOnServer(const QString& name, const std::string& conninfo)
{
    const QString folder = dir.filePath(name);
    QDir(folder).removeRecursively();
    writeText(folder + "/store.conf", "# the office's market store\n\n" + QByteArray::fromStdString(conninfo) + "\n");
    return folder;
}

bool ServerWithMarkets::copyInto(const QString& market, const QString& folder, QString* why)
{
    importer::CopySummary summary;
    std::string error;
    const bool ok = importer::copyStore((market + "/market.db").toStdString(), folder.toStdString(), summary, error);
    if (why)
        *why = QString::fromStdString(error);
    return ok;
}

} // namespace pgstore
