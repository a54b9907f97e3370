/*
 * Test helpers for update runs: they point an update at a fake server and a data folder, run it,
 * and check the stores it writes. servedBarsCsv renders the fake server's bars as CSV text.
 * storeBars loads a written store into a map: the date table goes under key -1, and each issue
 * code maps to its scale, unit and day, week and month bars. storeDifference compares two such
 * maps and names the first mismatch. folderBytes snapshots a whole folder so two runs can be
 * compared byte for byte.
 */
#include "UpdateFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdlib>
#include <cstring>

#include "MarketDatabase.h"
#include "StoreSchema.h"

namespace updatetest {

update::UpdateOptions optionsFor(const testsupport::FakeJQuants& server, const QString& folder, QDate today)
{
    update::UpdateOptions options;
    options.dataFolder = folder.toStdString();
    options.client.baseUrl = server.baseUrl().toStdString();
    options.client.key = kKey;
    options.client.backoffMs = 20;
    options.client.attempts = 3;
    options.keyPlace = "JQUANTS_API_KEY";
    options.today = ymd(today);
    return options;
}

int run(const update::UpdateOptions& options, update::UpdateSummary& summary, std::string& error)
{
    // Resetting both outputs first means the same objects can be passed to several runs without
    // stale results carrying over.
    summary = update::UpdateSummary();
    error.clear();
    return update::runUpdate(options, summary, error);
}

QByteArray servedBarsCsv(const testsupport::FakeJQuants& server, QDate from, QDate to)
{
    QByteArray out = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    for (const QByteArray& code : server.codes()) {
        for (const testsupport::FakeBar& b : server.bars(code)) {
            // The date range is inclusive at both ends.
            if (b.date < from || b.date > to)
                continue;
            out += b.date.toString(Qt::ISODate).toLatin1() + ',' + code + ',';
            // An untraded day leaves O, H, L and C as four empty fields. UL, LL and Va are always
            // written as 0, and precision 17 writes each double with enough digits to read back
            // exactly.
            if (b.traded)
                out += QByteArray::number(b.o, 'g', 17) + ',' + QByteArray::number(b.h, 'g', 17) + ','
                       + QByteArray::number(b.l, 'g', 17) + ',' + QByteArray::number(b.c, 'g', 17);
            else
                out += ",,,";
            out += ",0,0," + QByteArray::number(b.vo, 'g', 17) + ",0," + QByteArray::number(b.factor, 'g', 17) + '\n';
        }
    }
    return out;
}

QMap<int, StoredIssue> storeBars(const QString& storePath)
{
    std::shared_ptr<const quorstd::MarketDatabase> db;
    // A store that fails to open gives an empty map, which storeDifference reports as a store that
    // does not open.
    if (quorstd::MarketDatabase::open(storePath.toStdString(), db) != 0)
        return {};
    return storeBars(*db);
}

QMap<int, StoredIssue> folderStoreBars(const QString& folder)
{
    std::shared_ptr<const quorstd::MarketDatabase> db;
    if (quorstd::MarketDatabase::openFolder(folder.toStdString(), db) != 0)
        return {};
    return storeBars(*db);
}

QMap<int, StoredIssue> storeBars(const quorstd::MarketDatabase& store)
{
    const quorstd::MarketDatabase* db = &store;
    QMap<int, StoredIssue> out;
    // Key -1 never collides with an issue code, since codes start at 0. It carries the raw
    // date-table bytes so the dates are compared like any issue.
    out[-1].scaleAndUnit = QByteArray(reinterpret_cast<const char*>(db->dates().Dates), sizeof db->dates().Dates);
    for (int code = 0; code < quor::kCodeSpace; ++code) {
        quor::IndexRecord index{};
        // Codes with no index record, or with DataNo below 1, hold no issue and get no entry.
        if (db->indexRecord(uint16_t(code), index) != 0 || index.DataNo < 1)
            continue;
        StoredIssue& issue = out[code];
        issue.scaleAndUnit = QByteArray::number(index.PriceScale) + '/' + QByteArray::number(index.UnitExponent);
        const int periods[] = {quorstd::PeriodDay, quorstd::PeriodWeek, quorstd::PeriodMonth};
        for (int p = 0; p < 3; ++p) {
            std::vector<quor::BarRecord>& bars = issue.bars[p];
            bars.resize(quor::kDayBars);
            uint16_t count = 0;
            // A failed bar read throws away the whole map, so a partly read store can never
            // compare as equal.
            if (db->bars(index.DataNo, periods[p], bars.data(), quor::kDayBars, count) != 0)
                return {};
            bars.resize(count);
        }
    }
    return out;
}

QString storeDifference(const QMap<int, StoredIssue>& a, const QMap<int, StoredIssue>& b, int weekVolumeSlack)
{
    if (a.isEmpty() || b.isEmpty())
        return "a store does not open";
    // QMap keys come out in ascending order, so comparing the two lists checks that both stores
    // hold the same set of codes.
    if (a.keys() != b.keys())
        return "the stores hold different issues";
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const StoredIssue& x = it.value();
        const StoredIssue& y = b[it.key()];
        const QString issue = it.key() < 0 ? QString("the dates") : QString("issue %1").arg(it.key());
        if (x.scaleAndUnit != y.scaleAndUnit)
            return issue + ": scale and unit";
        for (int p = 0; p < 3; ++p) {
            if (x.bars[p].size() != y.bars[p].size())
                return issue + QString(": %1 bars of period %2 against %3").arg(x.bars[p].size()).arg(p).arg(y.bars[p].size());
            for (size_t i = 0; i < x.bars[p].size(); ++i) {
                quor::BarRecord u = x.bars[p][i], v = y.bars[p][i];
                const int volumeApart = std::abs(int(u.Volume) - int(v.Volume));
                // Only week and month bars (p > 0) get volume slack. With slack 2, volumes 100 and
                // 102 match but 100 and 103 do not, and day volumes must match exactly.
                if (p > 0 && volumeApart <= weekVolumeSlack)
                    u.Volume = v.Volume;
                // Every other field is compared by the record's raw bytes.
                if (std::memcmp(&u, &v, sizeof u) != 0)
                    return issue + QString(": bar %1 of period %2 (volume %3 against %4)").arg(i).arg(p).arg(
                               x.bars[p][i].Volume).arg(y.bars[p][i].Volume);
            }
        }
    }
    // An empty string means the stores match.
    return {};
}

QByteArray folderBytes(const QString& folder)
{
    QByteArray out;
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting the paths makes the snapshot independent of directory iteration order. Each file's
    // path is written before its contents, so a renamed file also shows up as a difference.
    files.sort();
    for (const QString& path : files) {
        if (path.endsWith(".import-lock"))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out += path.toUtf8() + '\n' + f.readAll();
    }
    return out;
}

} // namespace updatetest
