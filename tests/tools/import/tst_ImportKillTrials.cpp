// An import killed at random moments, many times over: the store and every
// membership file are afterwards exactly the old or exactly the new version,
// and the old store still opens.
#include <QDir>
#include <QDirIterator>
#include <QtTest>

#include <string>

#include "ImportRun.h"
#include "tests/support/KillTrials.h"
#include "MarketDatabase.h"

using namespace importer;

class TestImportKillTrials : public QObject {
    Q_OBJECT
private slots:
    void importKilledAtRandom();
};

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Weekday rows of `codes` issues from `first` for `count` days, many issues per file.
QByteArray manyIssues(QDate first, int count, int codes, int seed)
{
    QByteArray out = "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor\n";
    int written = 0;
    for (QDate d = first; written < count; d = d.addDays(1)) {
        if (d.dayOfWeek() >= 6)
            continue;
        ++written;
        const QByteArray date = d.toString(Qt::ISODate).toLatin1();
        for (int code = 1301; code < 1301 + codes; ++code) {
            const int base = 500 + (code * 7 + written * 3 + seed) % 300;
            out += date + ',' + QByteArray::number(code) + "0," + QByteArray::number(base) + ','
                + QByteArray::number(base + 9) + ',' + QByteArray::number(base - 8) + ','
                + QByteArray::number(base + 2) + ",0,0," + QByteArray::number(1000 + written) + ",1,1.0\n";
        }
    }
    return out;
}

int importInto(const QString& data, const QString& input)
{
    ImportOptions options;
    options.dataFolder = data.toStdString();
    options.paths = {input.toStdString()};
    ImportSummary summary;
    std::string error;
    return runImport(options, summary, error);
}

} // namespace

void TestImportKillTrials::importKilledAtRandom()
{
    const QString root = killtrials::fastFolder() + "/import-kill-" + QString::number(QCoreApplication::applicationPid());
    QDir(root).removeRecursively();
    const QString data = root + "/data";
    const QString oldInput = root + "/old.csv";
    const QString newInput = root + "/new.csv";
    QVERIFY(writeFile(oldInput, manyIssues(QDate(2026, 1, 5), 30, 15, 1)));
    QVERIFY(writeFile(newInput, manyIssues(QDate(2026, 1, 5), 45, 25, 2)));

    // The old folder, kept as bytes so that each trial starts from it.
    QCOMPARE(importInto(data, oldInput), 0);
    const killtrials::FolderFiles oldFiles = killtrials::readFolder(data, ".import");
    QVERIFY(oldFiles.contains("market.db"));

    // The files either version may hold.
    QDir(data).removeRecursively();
    QCOMPARE(importInto(data, newInput), 0);
    QStringList paths = killtrials::readFolder(data, ".import").keys();
    for (const QString& f : oldFiles.keys())
        if (!paths.contains(f))
            paths << f;
    for (QString& p : paths)
        p = data + "/" + p;

    killtrials::Writer writer;
    writer.prepare = [&] { killtrials::restoreFolder(data, oldFiles); };
    writer.write = [&] { return importInto(data, newInput) == 0; };
    writer.snapshot = [&] { return killtrials::filesSnapshot(paths); };
    const killtrials::Outcome outcome = killtrials::runKillTrials(writer, 200, 20261216u, std::chrono::seconds(8));
    const QString faults = killtrials::outcomeFaults("import", outcome, 10, 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // After a kill the folder's store still opens, and the next import clears
    // what the killed one left.
    std::shared_ptr<const quorstd::MarketDatabase> db;
    QCOMPARE(quorstd::MarketDatabase::open((data + "/market.db").toStdString(), db), 0);
    db.reset();
    QCOMPARE(importInto(data, newInput), 0);
    QVERIFY(!QFile::exists(data + "/market.db.import"));
    QDir(root).removeRecursively();
}

QTEST_GUILESS_MAIN(TestImportKillTrials)
#include "tst_ImportKillTrials.moc"
