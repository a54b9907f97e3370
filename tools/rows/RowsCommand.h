// velkora-rows: the rows a list window would show, as CSV. The arguments, the
// display request they make, and the CSV text are plain functions so that
// tests can drive them; main.cpp opens the store and runs the row builder.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "market/StartupTables.h"
#include "rows/RowFilter.h"
#include "rows/RowSort.h"
#include "rows/RowStore.h"
#include "selection/DisplayRequest.h"
#include "selection/MarketChoice.h"

namespace rowstool {

struct RowsOptions {
    QString dataFolder;              // empty: the program's own data folder
    uint8_t barPeriod = 1;           // 1 day, 2 week, 3 month
    std::vector<int> markets;        // selection::MarketIndex values
    QString listFile;
    std::vector<uint16_t> codes;
    QString outputFile;              // empty: standard output
    bool help = false;
    // A ranking, as a list window sorts and filters its rows.
    rows::RowSort sort;
    rows::RowFilter filter;
    int top = 0;                     // 0: every row
    bool rate = false;               // a 21st column with the rise and fall rate

    // Whether the rows are written as a ranking rather than as built.
    bool ranked() const { return sort.active() || filter.active() || top > 0 || rate; }
};

// The arguments without the program name. An error text on bad arguments.
std::optional<RowsOptions> parseArguments(const QStringList& arguments, QString* error);

QString usageText();

// The names --market takes, in the selection dialog's box order.
const QStringList& marketNames();

// Builds the request: every code with data (no source), the chosen markets,
// a list file, or the given codes. An error text when a list file cannot be
// read whole.
std::optional<selection::DisplayRequest> buildRequest(const RowsOptions& options,
                                                      const market::StartupTables& tables, QString* error);

// The 20 cell names of a list row, in cell order.
const QStringList& cellNames();

// RFC 4180 CSV (CRLF line ends) in UTF-8: the header line of cell names,
// then every row that holds a code, each cell decoded from CP932.
QByteArray rowsCsv(const rows::RowStore& grid);

// The ranking of the options: the rows that hold a code, kept by the filter,
// in the sort's order, the first `top` of them; with `rate` each line ends in
// the rise and fall rate as the list's column shows it ("ColRate").
QByteArray rankedRowsCsv(const rows::RowStore& grid, const RowsOptions& options);

} // namespace rowstool
