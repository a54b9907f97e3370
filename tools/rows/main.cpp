// velkora-rows: writes the rows a list window would show, as CSV.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "DemoStore.h"
#include "OutputFile.h"
#include "RowsCommand.h"
#include "market/StartupTableLoad.h"
#include "quor/quorreg.h"
#include "rows/TDispKabu.h"
#include "suite/BoundProcedures.h"
#include "suite/Cp932.h"
#include "suite/StoreErrorText.h"

namespace {

// This returns its status so that callers can write "return fail(...)" and exit with it.
int fail(int status, const QString& message)
{
    std::fprintf(stderr, "velkora-rows: %s\n", qPrintable(message));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    // mid(1) drops the program name. A parse error prints the message followed by the full usage
    // text and exits with 2.
    const auto options = rowstool::parseArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "velkora-rows: %s\n\n%s", qPrintable(error), qPrintable(rowstool::usageText()));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(rowstool::usageText()), stdout);
        return 0;
    }

    if (!options->dataFolder.isEmpty()) {
        // A relative --data path is resolved against the current directory before it is checked.
        const QString folder = QDir(options->dataFolder).absolutePath();
        if (!QDir(folder).exists())
            return fail(1, QStringLiteral("no data folder %1").arg(folder));
        const QByteArray path = suite::toCp932(folder);
        // The folder must convert to CP932 and back unchanged; a name with characters CP932 cannot
        // hold is refused here rather than naming some other folder for the store.
        if (suite::fromCp932(path) != folder || SetQuorPathOverride(path.constData()) != 0)
            return fail(1, QStringLiteral("the data folder %1 cannot be named for the store").arg(folder));
    }
    const char* rootPath = nullptr;
    if (GetQuorPath(&rootPath) != 0 || !rootPath)
        return fail(1, QStringLiteral("no data folder"));
    const QString dataRoot = suite::fromCp932(QByteArray(rootPath));
    const QString storeFile = suite::storeName(dataRoot);
    // A folder whose store.conf names a server has no market.db of its own.
    if (!QFile::exists(dataRoot + QStringLiteral("/store.conf")) && !QFile::exists(storeFile))
        return fail(1, QStringLiteral("no market store in %1").arg(dataRoot));
    // Even when opening fails, closeStoreFiles runs before the exit, as it does on every later
    // exit path.
    if (const int32_t rc = demo::openStoreFiles(); rc != 0) {
        demo::closeStoreFiles();
        return fail(1, suite::storeErrorText(rc, storeFile));
    }

    const suite::MarketDataProcedures procedures = suite::linkedProcedures().market;
    auto tables = std::make_unique<market::StartupTables>();
    market::loadStartupTables(procedures, dataRoot, *tables);

    // The request is built after the tables are loaded because its mask path reads tables.hasData.
    const auto request = rowstool::buildRequest(*options, *tables, &error);
    if (!request) {
        demo::closeStoreFiles();
        return fail(1, error);
    }

    // The row builder adds the rows one at a time, as a list window's grid.
    rows::RowStore grid;
    grid.reserve(request->CodeCount + 2);
    auto worker = std::make_unique<rows::TDispKabu>(&grid, options->barPeriod, *request, procedures, *tables);
    // runHere builds the rows on this thread. StoreFault is read before the worker is destroyed,
    // and the worker is destroyed before the store files close.
    worker->runHere();
    const int32_t storeFault = worker->StoreFault();
    worker.reset();
    demo::closeStoreFiles();
    // Rows read from a store that failed on the way are not the list: none is written.
    if (storeFault != 0)
        return fail(1, suite::storeErrorText(storeFault, storeFile));

    // The ranked writer is used whenever --sort, --filter, --top or --rate was given.
    const QByteArray csv = options->ranked() ? rowstool::rankedRowsCsv(grid, *options) : rowstool::rowsCsv(grid);
    if (options->outputFile.isEmpty()) {
        // A short write or a failed flush to standard output gives exit status 1.
        if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size()) || std::fflush(stdout) != 0)
            return fail(1, QStringLiteral("cannot write the rows"));
        return 0;
    }
    // writeOutputFile puts the system's text for the failing call into error, which is appended to
    // the message.
    if (!rowstool::writeOutputFile(options->outputFile, csv, &error))
        return fail(1, QStringLiteral("cannot write %1: %2").arg(options->outputFile, error));
    return 0;
}
