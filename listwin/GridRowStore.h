// The cells of a string grid: CP932 bytes per cell at any column index, one
// packed buffer per row, and the decoded texts the grid paints. A list window
// holds up to 10,000 rows and nine windows may be open, so a row keeps its
// cells in one byte buffer with end offsets rather than one allocation per cell.
// Texts are decoded lazily, only the cells changed since the last decode, and
// kept until the cell changes again. Not thread-safe: the grid lives in the
// main thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace listwin {

class GridRowStore {
public:
    // Column indexes at or above this are ignored: a stray index must not
    // make every row allocate megabytes of offsets.
    static constexpr int kMaxColumns = 256;

    GridRowStore();

    int rowCount() const { return int(rows_.size()); }
    // Rows cut off lose their cells; new rows start empty.
    void setRowCount(int rows);

    // Empty when never written or outside the rows and columns.
    QByteArray cell(int col, int row) const;
    // Returns false (and changes nothing) when the cell already holds `bytes`
    // or lies outside; a write outside the rows is dropped.
    bool setCell(int col, int row, const QByteArray& bytes);
    // Empties every cell of the row.
    void clearRow(int row);

    // The decoded text of a cell, valid until the next change to the store.
    QStringView text(int col, int row) const;

    // Cells decoded since construction: a cell is decoded once per change.
    int64_t decodeCount() const { return decodeCount_; }

private:
    struct Row {
        QByteArray bytes;           // the cells one after another
        std::vector<uint32_t> ends; // end of cell c in bytes; cells past the last are empty
        // The decode cache, filled when a text is first asked for.
        mutable QString text; // the decoded cells one after another
        mutable std::vector<uint32_t> textEnds;
        mutable uint64_t dirty = 0; // bit c: cell c changed since its text was decoded (c >= 63: bit 63)
    };

    static uint64_t dirtyBit(int col) { return uint64_t(1) << (col < 63 ? col : 63); }
    void decode(const Row& row) const;

    std::vector<Row> rows_;
    mutable QStringDecoder decoder_;
    mutable int64_t decodeCount_ = 0;
};

} // namespace listwin
