// The columns a list can be sorted by: each shown grid column and the rise
// and fall rate, with the name the row tool takes and how its cells compare.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace rows {

// A row's cell, for any row numbering its caller keeps.
using CellReader = std::function<QByteArray(int col, int row)>;

enum class RankKind {
    Number, // a whole number (the rate: hundredths of a percent)
    Text,   // its bytes
    Code,   // code order (quor::codeOrderKey)
};

struct RankColumn {
    int cell;            // the grid column, or kRateCell
    const char* name;    // the row tool's name
    RankKind kind;
};

// Every sortable column, in column order, the rate last.
const std::vector<RankColumn>& rankColumns();
// The column of a grid column or the rate; none for the rest.
std::optional<RankColumn> rankColumn(int cell);
std::optional<RankColumn> rankColumnNamed(const QString& name);

// What a row holds to be sorted by one column.
struct RankKey {
    bool has = false;   // false: a dash, a blank, no code; such rows go last
    int64_t number = 0; // Number and Code
    QByteArray text;    // Text
};

// The key of `row` in `column`; the rate is computed from the row's close,
// change and ex-rights cells, never read from a cell of its own.
RankKey rankKey(const RankColumn& column, const CellReader& cells, int row);

} // namespace rows
