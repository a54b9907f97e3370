#include "XlsSheetExtent.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace importer {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr size_t kNone = size_t(-1);

const char* const kDamaged = "the OLE2 container is damaged";

uint32_t le(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

// The workbook stream of an OLE2 file: where each of its units (sectors, or
// mini sectors of the mini stream) lies in the file.
class WorkbookStream {
public:
    explicit WorkbookStream(const std::string& file) : file_(file) {}

    bool locate()
    {
        if (file_.size() < 512)
            return false;
        const uint32_t shift = le(file_, 0x1E, 2);
        if (shift != 9 && shift != 12)
            return false;
        sector_ = size_t(1) << shift;
        if (!readFat())
            return false;
        std::vector<size_t> directory;
        if (!chain(le(file_, 0x30, 4), directory))
            return false;
        // The directory's entries: the root first (its start and size are the
        // mini stream's), then a stream named Workbook (BIFF8) or Book (BIFF5).
        size_t rootStart = kNone, rootSize = 0, start = kNone, size = 0;
        for (size_t index = 0; index < directory.size() * (sector_ / 128); ++index) {
            const size_t at = directory[index / (sector_ / 128)] + index % (sector_ / 128) * 128;
            const unsigned type = static_cast<unsigned char>(file_[at + 0x42]);
            // libfreexl converts every entry's name with the length the entry claims, from a copy
            // of its 64 bytes: a longer claim, or an entry of no known type, would have it read past
            // that copy.
            if (le(file_, at + 0x40, 2) > 64 || (type != 0 && type != 1 && type != 2 && type != 5))
                return false;
            if (type == 5 && rootStart == kNone) {
                rootStart = le(file_, at + 0x74, 4);
                rootSize = le(file_, at + 0x78, 4);
            } else if (type == 2 && start == kNone && (nameIs(at, "Workbook") || nameIs(at, "Book"))) {
                start = le(file_, at + 0x74, 4);
                size = le(file_, at + 0x78, 4);
            }
        }
        if (start == kNone)
            return false;
        const uint32_t cutoff = le(file_, 0x38, 4);
        if (size >= cutoff) {
            unit_ = sector_;
            if (!chain(uint32_t(start), units_))
                return false;
        } else {
            if (rootStart == kNone || !miniUnits(uint32_t(rootStart), rootSize, uint32_t(start)))
                return false;
        }
        size_ = std::min(size, units_.size() * unit_);
        return true;
    }

    size_t size() const { return size_; }
    // The file offset of the stream's byte at.
    size_t offset(size_t at) const { return units_[at / unit_] + at % unit_; }

private:
    bool sectorInFile(uint32_t sector) const
    {
        return (uint64_t(sector) + 2) * sector_ <= file_.size();
    }
    size_t sectorOffset(uint32_t sector) const { return (size_t(sector) + 1) * sector_; }

    void addFatSector(uint32_t sector)
    {
        // A table never needs more entries than the file has sectors, plus one sector's worth: a
        // DIFAT that names sectors again and again (a loop) is damage, not a reason to grow.
        if (!sectorInFile(sector) || fat_.size() > file_.size() / sector_ + sector_ / 4) {
            fatBroken_ = true;
            return;
        }
        for (size_t i = 0; i < sector_ / 4; ++i)
            fat_.push_back(le(file_, sectorOffset(sector) + i * 4, 4));
    }

    bool readFat()
    {
        // libfreexl takes the header's count of table sectors as it stands and reads that many
        // entries of the list: a count that names free or missing entries would have it read
        // sectors outside the file.
        const uint32_t fatSectors = le(file_, 0x2C, 4);
        for (size_t i = 0; i < 109; ++i) {
            const uint32_t sector = le(file_, 0x4C + i * 4, 4);
            if (i < fatSectors && sector == kFreeSector)
                return false;
            if (sector != kFreeSector)
                addFatSector(sector);
        }
        uint32_t difat = le(file_, 0x44, 4);
        const uint32_t difatSectors = le(file_, 0x48, 4);
        for (uint32_t n = 0; n < difatSectors && difat != kEndOfChain && difat != kFreeSector && !fatBroken_; ++n) {
            if (!sectorInFile(difat))
                return false;
            const size_t at = sectorOffset(difat);
            const size_t last = sector_ / 4 - 1;
            for (size_t i = 0; i < last; ++i) {
                const uint32_t sector = le(file_, at + i * 4, 4);
                if (sector == kEndOfChain)
                    break;
                if (sector != kFreeSector)
                    addFatSector(sector);
            }
            difat = le(file_, at + last * 4, 4);
        }
        return !fatBroken_ && !fat_.empty() && fat_.size() == size_t(fatSectors) * (sector_ / 4);
    }

    // The file offsets of a chain's sectors; a chain that leaves the file or
    // the table, or runs longer than the table (a loop), is damage.
    bool chain(uint32_t sector, std::vector<size_t>& out) const
    {
        out.clear();
        while (sector != kEndOfChain) {
            if (sector >= fat_.size() || !sectorInFile(sector) || out.size() >= fat_.size())
                return false;
            out.push_back(sectorOffset(sector));
            sector = fat_[sector];
        }
        return true;
    }

    bool miniUnits(uint32_t rootStart, size_t rootSize, uint32_t start)
    {
        std::vector<size_t> miniStream, miniFatSectors;
        if (!chain(rootStart, miniStream) || !chain(le(file_, 0x3C, 4), miniFatSectors))
            return false;
        const size_t miniUnit = size_t(1) << le(file_, 0x20, 2);
        if (miniUnit != 64)
            return false;
        const size_t perSector = sector_ / 4;
        const size_t entries = miniFatSectors.size() * perSector;
        const size_t miniStreamBytes = std::min(rootSize, miniStream.size() * sector_);
        unit_ = miniUnit;
        for (uint32_t mini = start; mini != kEndOfChain;) {
            const size_t at = size_t(mini) * miniUnit;
            if (mini >= entries || at + miniUnit > miniStreamBytes || units_.size() >= entries)
                return false;
            units_.push_back(miniStream[at / sector_] + at % sector_);
            mini = le(file_, miniFatSectors[mini / perSector] + mini % perSector * 4, 4);
        }
        return true;
    }

    bool nameIs(size_t entry, const char* name) const
    {
        const size_t length = le(file_, entry + 0x40, 2);
        size_t i = 0;
        for (; name[i]; ++i) {
            if ((i + 1) * 2 > length || i >= 31)
                return false;
            const uint32_t c = le(file_, entry + i * 2, 2);
            const char lower = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
            if (c != uint32_t(static_cast<unsigned char>(name[i])) && c != uint32_t(static_cast<unsigned char>(lower)))
                return false;
        }
        return le(file_, entry + i * 2, 2) == 0;
    }

    const std::string& file_;
    size_t sector_ = 512;
    size_t unit_ = 512;
    std::vector<uint32_t> fat_;
    bool fatBroken_ = false;
    std::vector<size_t> units_;
    size_t size_ = 0;
};

// One BOF..EOF part of the workbook stream (a sheet), and the cells with a
// value it holds.
struct Substream {
    size_t dimension = kNone; // the stream offset of its DIMENSION record's data
    size_t dimensionSize = 0;
    uint32_t rows = 0;    // one past the last row with a value
    uint32_t columns = 0; // one past the last column with a value
};

} // namespace

bool fitSheetDimensions(std::string& xls, std::string& why, size_t maxCells)
{
    WorkbookStream stream(xls);
    if (!stream.locate()) {
        why = kDamaged;
        return false;
    }
    std::string records(stream.size(), '\0');
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = xls[stream.offset(i)];
    const auto put = [&](size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            xls[stream.offset(at + size_t(i))] = char((value >> (8 * i)) & 0xFF);
    };

    bool biff8 = true;
    // Cuts a sheet's DIMENSION to its values. BIFF8: first row, row past the
    // last (32 bits each), first column, column past the last; BIFF5: the
    // same with 16-bit rows.
    const auto fit = [&](const Substream& sheet) {
        if (sheet.dimension == kNone)
            return true;
        const int rowWidth = biff8 ? 4 : 2;
        const size_t rowsAt = sheet.dimension + size_t(rowWidth);
        const size_t columnsAt = sheet.dimension + 2 * size_t(rowWidth) + 2;
        if (columnsAt + 2 > sheet.dimension + sheet.dimensionSize)
            return true;
        const uint32_t rows = std::min(le(records, rowsAt, rowWidth), sheet.rows);
        const uint32_t columns = std::min(le(records, columnsAt, 2), sheet.columns);
        if (uint64_t(rows) * columns > maxCells) {
            why = "a sheet's values span " + std::to_string(rows) + " rows × " + std::to_string(columns)
                  + " columns, more cells than are read (" + std::to_string(maxCells) + ")";
            return false;
        }
        put(rowsAt, rows, rowWidth);
        put(columnsAt, columns, 2);
        if (le(records, sheet.dimension, rowWidth) > rows)
            put(sheet.dimension, rows, rowWidth);
        if (le(records, sheet.dimension + size_t(rowWidth) * 2, 2) > columns)
            put(sheet.dimension + size_t(rowWidth) * 2, columns, 2);
        return true;
    };
    std::vector<Substream> open;
    bool first = true;
    for (size_t at = 0; at + 4 <= records.size();) {
        const uint32_t type = le(records, at, 2);
        const size_t size = le(records, at + 2, 2);
        const size_t data = at + 4;
        if (data + size > records.size())
            break;
        at = data + size;
        const auto cell = [&](uint32_t row, uint32_t firstColumn, uint32_t count) {
            if (open.empty() || count == 0)
                return;
            Substream& sheet = open.back();
            sheet.rows = std::max(sheet.rows, row + 1);
            sheet.columns = std::max(sheet.columns, firstColumn + count);
        };
        switch (type) {
        case 0x0809: // BOF
            if (size >= 2 && first)
                biff8 = le(records, data, 2) == 0x0600;
            first = false;
            open.emplace_back();
            break;
        case 0x000A: // EOF
            if (!open.empty()) {
                const Substream sheet = open.back();
                open.pop_back();
                if (!fit(sheet))
                    return false;
            }
            break;
        case 0x0200: // DIMENSION
            if (!open.empty() && open.back().dimension == kNone) {
                open.back().dimension = data;
                open.back().dimensionSize = size;
            }
            break;
        case 0x0203: // NUMBER
        case 0x0204: // LABEL
        case 0x0205: // BOOLERR
        case 0x027E: // RK
        case 0x00FD: // LABELSST
            if (size >= 4)
                cell(le(records, data, 2), le(records, data + 2, 2), 1);
            break;
        case 0x00BD: // MULRK: row, first column, six bytes a cell, last column
            if (size > 10)
                cell(le(records, data, 2), le(records, data + 2, 2), uint32_t((size - 10 + 5) / 6));
            break;
        default:
            break;
        }
    }
    // A sheet the stream leaves without its EOF is read by libfreexl all the same.
    for (const Substream& sheet : open)
        if (!fit(sheet))
            return false;
    return true;
}

} // namespace importer
