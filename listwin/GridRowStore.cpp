/*
 * Stores each row as one byte buffer plus cumulative end offsets, so cell c spans ends[c-1] to
 * ends[c], and a row reads as empty past its last offset. setCell() splices the buffer, shifts
 * every later offset by the size difference and marks the cell dirty. text() rebuilds the decoded
 * copy on demand through decode(), which decodes only dirty or new cells and copies the others'
 * earlier text.
 */
#include "listwin/GridRowStore.h"

#include <algorithm>

namespace listwin {

namespace {
// A list row has 20 cells; reserving them at once saves the vector's regrowth.
constexpr size_t kTypicalColumns = 20;
} // namespace

GridRowStore::GridRowStore() : decoder_("windows-31j", QStringConverter::Flag::Stateless) {}

void GridRowStore::setRowCount(int rows)
{
    // Negative counts become zero; shrinking also frees the vector's spare capacity.
    rows = std::max(rows, 0);
    if (rows < rowCount()) {
        rows_.erase(rows_.begin() + rows, rows_.end());
        rows_.shrink_to_fit();
    } else {
        rows_.resize(size_t(rows));
    }
}

QByteArray GridRowStore::cell(int col, int row) const
{
    if (row < 0 || row >= rowCount() || col < 0)
        return {};
    const Row& r = rows_[size_t(row)];
    if (size_t(col) >= r.ends.size())
        return {};
    // Example: with ends {3, 3, 8}, cell 1 is empty and cell 2 is bytes 3 to 8.
    const uint32_t begin = col == 0 ? 0 : r.ends[size_t(col) - 1];
    return r.bytes.mid(qsizetype(begin), qsizetype(r.ends[size_t(col)] - begin));
}

bool GridRowStore::setCell(int col, int row, const QByteArray& bytes)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= kMaxColumns)
        return false;
    Row& r = rows_[size_t(row)];
    const size_t c = size_t(col);
    if (c >= r.ends.size()) {
        if (bytes.isEmpty())
            return false; // cells past the last are empty already
        if (r.ends.capacity() < c + 1)
            r.ends.reserve(std::max(c + 1, kTypicalColumns));
        // New cells up to col all start empty at the buffer's end, so only cell col then receives
        // the bytes.
        r.ends.resize(c + 1, uint32_t(r.bytes.size()));
    }
    const uint32_t begin = c == 0 ? 0 : r.ends[c - 1];
    const uint32_t oldLength = r.ends[c] - begin;
    // Comparing before the splice keeps an unchanged write from marking the row dirty and forcing
    // a decode.
    if (QByteArrayView(r.bytes).sliced(begin, oldLength) == QByteArrayView(bytes))
        return false;
    r.bytes.replace(qsizetype(begin), qsizetype(oldLength), bytes);
    const int64_t delta = int64_t(bytes.size()) - int64_t(oldLength);
    // Example: cell 1 growing from 2 to 5 bytes adds 3 to ends[1] and each later end; a shrinking
    // cell gives a negative delta, summed in 64 bits before narrowing.
    for (size_t k = c; k < r.ends.size(); ++k)
        r.ends[k] = uint32_t(int64_t(r.ends[k]) + delta);
    // Columns 63 and above share bit 63, so a change to any one of them decodes them all again.
    r.dirty |= dirtyBit(col);
    return true;
}

void GridRowStore::clearRow(int row)
{
    if (row >= 0 && row < rowCount())
        rows_[size_t(row)] = Row();
}

QStringView GridRowStore::text(int col, int row) const
{
    if (row < 0 || row >= rowCount() || col < 0)
        return {};
    const Row& r = rows_[size_t(row)];
    // A size mismatch means cells were added since the last decode.
    if (r.dirty != 0 || r.textEnds.size() != r.ends.size())
        decode(r);
    if (size_t(col) >= r.textEnds.size())
        return {};
    const uint32_t begin = col == 0 ? 0 : r.textEnds[size_t(col) - 1];
    return QStringView(r.text).sliced(begin, r.textEnds[size_t(col)] - begin);
}

// Decodes the changed cells and keeps the texts of the others as they are.
void GridRowStore::decode(const Row& r) const
{
    QString text;
    text.reserve(r.bytes.size());
    std::vector<uint32_t> textEnds(r.ends.size());
    uint32_t byteBegin = 0;
    for (size_t c = 0; c < r.ends.size(); ++c) {
        const uint32_t byteEnd = r.ends[c];
        // Cells past the previous decode have no cached text yet, so they count as changed.
        const bool changed = c >= r.textEnds.size() || (r.dirty & dirtyBit(int(c))) != 0;
        if (changed) {
            // Empty cells skip the decoder and are not counted.
            if (byteEnd > byteBegin) {
                text += decoder_.decode(QByteArrayView(r.bytes).sliced(byteBegin, byteEnd - byteBegin));
                ++decodeCount_;
            }
        } else {
            const uint32_t begin = c == 0 ? 0 : r.textEnds[c - 1];
            text += QStringView(r.text).sliced(begin, r.textEnds[c] - begin);
        }
        textEnds[c] = uint32_t(text.size());
        byteBegin = byteEnd;
    }
    text.squeeze();
    r.text = std::move(text);
    r.textEnds = std::move(textEnds);
    r.dirty = 0;
}

} // namespace listwin
