#include "UpdateFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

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
    summary = update::UpdateSummary();
    error.clear();
    return update::runUpdate(options, summary, error);
}

QByteArray servedBarsCsv(const testsupport::FakeJQuants& server, QDate from, QDate to)
{
    QByteArray out = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    for (const QByteArray& code : server.codes()) {
        bool digits = false;
        const int number = code.left(4).toInt(&digits);
        if (!digits)
            continue;
        for (const testsupport::FakeBar& b : server.bars(number)) {
            if (b.date < from || b.date > to)
                continue;
            out += b.date.toString(Qt::ISODate).toLatin1() + ',' + code + ',';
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

QMap<int, QByteArray> storeBars(const QString& storePath)
{
    QMap<int, QByteArray> out;
    std::shared_ptr<const quorstd::MarketDatabase> db;
    if (quorstd::MarketDatabase::open(storePath.toStdString(), db) != 0)
        return out;
    const auto* dates = db->dates().Dates;
    out.insert(-1, QByteArray(reinterpret_cast<const char*>(dates), sizeof db->dates().Dates));
    std::vector<quor::BarRecord> bars(quor::kDayBars);
    for (int code = 0; code < quor::kCodeSpace; ++code) {
        quor::IndexRecord index{};
        if (db->indexRecord(uint16_t(code), index) != 0 || index.DataNo < 1)
            continue;
        QByteArray& bytes = out[code];
        bytes += QByteArray::number(index.PriceScale) + '/' + QByteArray::number(index.UnitExponent) + ':';
        for (const int period : {quorstd::PeriodDay, quorstd::PeriodWeek, quorstd::PeriodMonth}) {
            uint16_t count = 0;
            if (db->bars(index.DataNo, period, bars.data(), quor::kDayBars, count) != 0)
                return {};
            bytes += QByteArray::number(count) + '|'
                     + QByteArray(reinterpret_cast<const char*>(bars.data()), int(count * sizeof(quor::BarRecord)));
        }
    }
    return out;
}

QByteArray folderBytes(const QString& folder)
{
    QByteArray out;
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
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
