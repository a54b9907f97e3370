/*
 * Turns command-line arguments into RowsOptions, then turns those options into a
 * selection::DisplayRequest using the startup tables, and finally turns built list rows into CSV
 * text. parseArguments checks each option through parseCodes, parseSort and RowFilter::parse, and
 * refuses more than one code source. buildRequest then fills either a code mask (markets, PCSEL
 * and K7 lists, or every code with data) or an ordered code list (other list files and --codes).
 * rowsCsv writes each row holding a code as built; rankedRowsCsv sorts, filters and cuts the rows
 * first and may append a rate. Both decode every cell from CP932 and quote it through csvField.
 */
#include "RowsCommand.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <string_view>

#include "quor/issuecode.h"
#include "rows/RankedRows.h"
#include "rows/RiseRate.h"
#include "selection/CodeListFile.h"

namespace rowstool {

namespace {

// Most codes a holdings or registration list may hold.
constexpr std::size_t kMaxListCodes = quor::kCodeSpace;

// A field is quoted only when it holds a comma, a double quote, CR or LF, and inner quotes are
// doubled: ab"c becomes "ab""c", and a,b becomes "a,b".
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Codes as a list shows them, four characters each ("7203", "130A"); digits
// alone may leave out leading zeros, as ever ("5" is 0005). An error text
// naming the first part that is no code.
std::optional<std::vector<uint16_t>> parseCodes(const QString& text, QString* error)
{
    // Codes keep their given order and duplicates stay. For example, " 5,130A" trims to "5" and
    // "130A", and the first is padded to "0005".
    std::vector<uint16_t> codes;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        QByteArray chars = trimmed.toLatin1();
        const bool digitsOnly = !chars.isEmpty() && std::all_of(chars.begin(), chars.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        // Padding applies only to digit-only text shorter than the code length, so "130A" and a
        // five-digit "10000" pass through unchanged, and the latter then fails the length test.
        if (digitsOnly && chars.size() < quor::kCodeTextLength)
            chars = chars.rightJustified(quor::kCodeTextLength, '0');
        // Four characters only: the data service's five-character form is
        // none of a user's ("10000" is no code 1000). A character beyond
        // Latin-1 becomes "?", which no code has.
        const quor::ParsedCode parsed = chars.size() == quor::kCodeTextLength
                                            ? quor::parseIssueCode(std::string_view(chars.constData(), size_t(chars.size())))
                                            : quor::ParsedCode{};
        // The reserved form is checked before the general test so that such codes get their own
        // message rather than "no issue code".
        if (parsed.form == quor::CodeForm::ReservedForm) {
            *error = QStringLiteral("--codes: %1 has letters at the second and the fourth place; "
                                    "codes of that form are not held by this program")
                         .arg(trimmed);
            return std::nullopt;
        }
        if (parsed.form != quor::CodeForm::Code) {
            *error = QStringLiteral("--codes: %1 is no issue code (four characters such as 7203 or 130A, "
                                    "separated by commas)")
                         .arg(trimmed);
            return std::nullopt;
        }
        codes.push_back(uint16_t(parsed.code));
    }
    if (codes.empty()) {
        *error = QStringLiteral("--codes needs at least one code: %1").arg(text);
        return std::nullopt;
    }
    // This cap counts duplicates too, so a list longer than kCodeSpace is refused even if it
    // repeats codes.
    if (codes.size() > size_t(quor::kCodeSpace)) {
        *error = QStringLiteral("--codes takes at most %1 codes").arg(quor::kCodeSpace);
        return std::nullopt;
    }
    return codes;
}

// Callers handle Read before calling this, so every status other than Missing and TooLarge is
// reported as a damaged file.
QString listProblem(selection::ListFileStatus status, const QString& path)
{
    switch (status) {
    case selection::ListFileStatus::Missing:
        return QStringLiteral("cannot read the list file %1").arg(path);
    case selection::ListFileStatus::TooLarge:
        return QStringLiteral("the list file %1 holds too many codes").arg(path);
    default:
        return QStringLiteral("the list file %1 is damaged").arg(path);
    }
}

// The names come in rankColumns order and feed both the usage text and the --sort error.
QStringList rankColumnNames()
{
    QStringList names;
    for (const rows::RankColumn& c : rows::rankColumns())
        names << QLatin1String(c.name);
    return names;
}

// Only the text before the first colon is the column name. Without a direction, number columns
// sort descending and text columns ascending. "NAME:asc" or "NAME:desc" overrides that; "NAME:" or
// "NAME:ASC" is an error, since the direction is matched exactly.
std::optional<rows::RowSort> parseSort(const QString& text, QString* error)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? text : text.left(colon);
    const auto column = rows::rankColumnNamed(name);
    if (!column) {
        *error = QStringLiteral("--sort takes one of %1, not %2").arg(rankColumnNames().join(QStringLiteral(", ")), name);
        return std::nullopt;
    }
    rows::SortDirection direction =
        column->kind == rows::RankKind::Number ? rows::SortDirection::Descending : rows::SortDirection::Ascending;
    if (colon >= 0) {
        const QString way = text.mid(colon + 1);
        if (way == QLatin1String("asc"))
            direction = rows::SortDirection::Ascending;
        else if (way == QLatin1String("desc"))
            direction = rows::SortDirection::Descending;
        else {
            *error = QStringLiteral("--sort %1: the direction is asc or desc, not %2").arg(name, way);
            return std::nullopt;
        }
    }
    return rows::RowSort(column->cell, direction);
}

} // namespace

// Each name's position is what parseArguments stores in options.markets and what buildRequest uses
// as the MarketChoice slot, so reordering this list changes which market a name selects.
const QStringList& marketNames()
{
    // Box order of the selection dialog: 東証全, 東証1部, 東証2部, 大証, 信用,
    // 名証, JASDAQ, 外国, マザーズ, ヘラクレス.
    static const QStringList names = {QStringLiteral("tosho"),   QStringLiteral("tosho1"),
                                      QStringLiteral("tosho2"),  QStringLiteral("osaka"),
                                      QStringLiteral("margin"),  QStringLiteral("nagoya"),
                                      QStringLiteral("jasdaq"),  QStringLiteral("foreign"),
                                      QStringLiteral("mothers"), QStringLiteral("hercules")};
    return names;
}

// This is written as the CSV header ahead of cells 0 to kRowCells-1 of each row, so its order is
// the cell order; for example, cell 4 is ColCode, the cell both CSV writers test for emptiness.
const QStringList& cellNames()
{
    static const QStringList names = {
        QStringLiteral("ColPeriodHighMonth"), QStringLiteral("ColPeriodHigh"),   QStringLiteral("ColPeriodLowMonth"),
        QStringLiteral("ColPeriodLow"),       QStringLiteral("ColCode"),         QStringLiteral("ColMark"),
        QStringLiteral("ColName"),            QStringLiteral("ColOpen"),         QStringLiteral("ColHigh"),
        QStringLiteral("ColLow"),             QStringLiteral("ColClose"),        QStringLiteral("ColChange"),
        QStringLiteral("ColVolume"),          QStringLiteral("ColUnit"),         QStringLiteral("ColVolumeChange"),
        QStringLiteral("ColHighLowFlag"),     QStringLiteral("ColCloseFlag"),    QStringLiteral("CellAdjustTag"),
        QStringLiteral("CellHighYearTag"),    QStringLiteral("CellLowYearTag")};
    return names;
}

// %1 lists the market names separated by commas, and %2 lists the rank column names separated by
// spaces.
QString usageText()
{
    return QStringLiteral(
        "Usage: velkora-rows [--data DIR] [--period day|week|month] [--market NAME]...\n"
        "                    [--list FILE] [--codes 7203,6758,...] [--output FILE]\n"
        "                    [--sort COLUMN[:asc|:desc]] [--filter KIND] [--top N] [--rate]\n"
        "\n"
        "Writes the rows that a list window of the stock price list would show, as CSV:\n"
        "UTF-8, a header line of the 20 cell names, then one line per row with the cells\n"
        "exactly as the list's row builder writes them (blanks kept; a cell never written\n"
        "is empty). A list window marks the close of an ex-rights row with \"[ｹ]\" once it\n"
        "has painted it; these rows do not carry that mark.\n"
        "\n"
        "  --data DIR       the market data folder (default: the program's own)\n"
        "  --period P       day (default), week or month bars\n"
        "  --market NAME    the issues of a market, in code order; may be repeated:\n"
        "                   %1\n"
        "  --list FILE      a sibling tool's list: an issue selection (PCSELnnn.COD) or a\n"
        "                   recommended list (K7*.COD) in code order; a holdings list\n"
        "                   (MEICODE.nnn) or registration list (CREGIST.nnn) in its own order\n"
        "  --codes LIST     these codes, in the given order: four characters each, as a\n"
        "                   list shows them (7203,130A); digits alone may drop leading zeros\n"
        "  --output FILE    write to FILE instead of standard output\n"
        "  --sort COLUMN[:asc|:desc]\n"
        "                   the rows in the order of a column, as a list window sorts\n"
        "                   them: %2; numbers largest first, texts ascending unless\n"
        "                   :asc or :desc says; cells without a value last\n"
        "  --filter KIND    only rows of one kind: high, low (new year high or low),\n"
        "                   limit-up, limit-down, ex-rights, volume[:RATIO] (volume at\n"
        "                   least RATIO times the previous, default 2), rise[:PERCENT],\n"
        "                   fall[:PERCENT] (rate at least PERCENT up or down, default 5)\n"
        "  --top N          only the first N rows\n"
        "  --rate           add the rise and fall rate (ColRate) to every line\n"
        "  --help           this text\n"
        "\n"
        "Without --market, --list or --codes every code with data is listed, indexes\n"
        "included, in code order. --output writes through a link to its file, and into\n"
        "a device or FIFO as it is; a regular file is replaced whole or not at all.\n"
        "\n"
        "Exit status: 0 done; 1 the store or a list cannot be read, or the output cannot\n"
        "be written; 2 bad arguments. A store found damaged on the way gives 1 and no\n"
        "rows at all, with the store's name and how to write it anew.\n")
        .arg(marketNames().join(QStringLiteral(", ")), rankColumnNames().join(QStringLiteral(" ")));
}

// --help, -h and --rate take no value, and every other option consumes the next argument even if
// that starts with "--"; "--output --rate" writes to a file named --rate. A repeated option
// overwrites the earlier value, except --market, which accumulates. --help does not stop parsing,
// so a bad argument after it still fails.
std::optional<RowsOptions> parseArguments(const QStringList& arguments, QString* error)
{
    RowsOptions options;
    // error may be null here; the helper parsers always receive a local string instead.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    bool codesGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (arg == QLatin1String("--rate")) {
            options.rate = true;
            continue;
        }
        static const QStringList withValue = {QStringLiteral("--data"), QStringLiteral("--period"),
                                              QStringLiteral("--market"), QStringLiteral("--list"),
                                              QStringLiteral("--codes"), QStringLiteral("--output"),
                                              QStringLiteral("--sort"), QStringLiteral("--filter"),
                                              QStringLiteral("--top")};
        if (!withValue.contains(arg))
            return fail(QStringLiteral("unknown argument: %1").arg(arg));
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = arguments[++i];
        if (arg == QLatin1String("--data")) {
            options.dataFolder = value;
        } else if (arg == QLatin1String("--period")) {
            if (value == QLatin1String("day"))
                options.barPeriod = 1;
            else if (value == QLatin1String("week"))
                options.barPeriod = 2;
            else if (value == QLatin1String("month"))
                options.barPeriod = 3;
            else
                return fail(QStringLiteral("--period takes day, week or month, not %1").arg(value));
        } else if (arg == QLatin1String("--market")) {
            // Market names are matched case-insensitively, so "Tosho1" gives index 1.
            const int index = int(marketNames().indexOf(value.toLower()));
            if (index < 0)
                return fail(QStringLiteral("unknown market: %1").arg(value));
            options.markets.push_back(index);
        } else if (arg == QLatin1String("--list")) {
            options.listFile = value;
        } else if (arg == QLatin1String("--codes")) {
            QString problem;
            const auto codes = parseCodes(value, &problem);
            if (!codes)
                return fail(problem);
            options.codes = *codes;
            codesGiven = true;
        } else if (arg == QLatin1String("--sort")) {
            QString problem;
            const auto sort = parseSort(value, &problem);
            if (!sort)
                return fail(problem);
            options.sort = *sort;
        } else if (arg == QLatin1String("--filter")) {
            QString problem;
            const auto filter = rows::RowFilter::parse(value, &problem);
            if (!filter)
                return fail(problem);
            options.filter = *filter;
        } else if (arg == QLatin1String("--top")) {
            bool ok = false;
            const int top = value.toInt(&ok);
            // toInt accepts a leading "+", so it is refused separately; 0 and negative numbers are
            // refused as well.
            if (!ok || top < 1 || value.startsWith(QLatin1Char('+')))
                return fail(QStringLiteral("--top takes a number of rows from 1 on, not %1").arg(value));
            options.top = top;
        } else {
            // The only name left in withValue at this point is --output.
            options.outputFile = value;
        }
    }
    // An empty --list value counts as no source, since only a non-empty listFile is counted.
    const int sources = (options.markets.empty() ? 0 : 1) + (options.listFile.isEmpty() ? 0 : 1) + (codesGiven ? 1 : 0);
    if (sources > 1)
        return fail(QStringLiteral("choose one of --market, --list and --codes"));
    return options;
}

// The mask path admits only codes with hasData set, and CodeCount counts them. The list path sets
// UseCodeList and copies the codes in order without checking hasData, at most kCodeSpace of them.
std::optional<selection::DisplayRequest> buildRequest(const RowsOptions& options,
                                                      const market::StartupTables& tables, QString* error)
{
    selection::DisplayRequest request;
    const auto setMask = [&](const auto& admits) {
        for (int c = 0; c < quor::kCodeSpace; ++c) {
            if (tables.hasData[size_t(c)] && admits(c)) {
                request.CodeMask[size_t(c)] = 1;
                request.CodeCount += 1;
            }
        }
    };
    const auto setList = [&](const std::vector<uint16_t>& codes) {
        request.UseCodeList = 1;
        for (size_t i = 0; i < codes.size() && i < size_t(quor::kCodeSpace); ++i)
            request.Codes[i] = codes[i];
        request.CodeCount = int32_t(std::min<size_t>(codes.size(), quor::kCodeSpace));
    };

    if (!options.markets.empty()) {
        selection::MarketChoice choice{};
        for (int m : options.markets)
            choice[size_t(m)] = true;
        setMask([&](int c) { return selection::choiceAdmits(choice, c, tables); });
    } else if (!options.listFile.isEmpty()) {
        // The kind of list is decided only by a case-sensitive prefix of the file name. PCSEL
        // files are read as a selection mask. K7 files are read as a registered list but turned
        // into a mask, so their rows come in code order. Any other name keeps the file's own
        // order.
        const QString name = QFileInfo(options.listFile).fileName();
        if (name.startsWith(QLatin1String("PCSEL"))) {
            std::array<uint8_t, quor::kCodeSpace> mask{};
            const auto status = selection::readSelectionResultFile(options.listFile, mask);
            if (status != selection::ListFileStatus::Read) {
                if (error)
                    *error = listProblem(status, options.listFile);
                return std::nullopt;
            }
            setMask([&](int c) { return mask[size_t(c)] != 0; });
        } else {
            std::vector<uint16_t> codes;
            const auto status = selection::readRegisteredListFile(options.listFile, codes, kMaxListCodes);
            if (status != selection::ListFileStatus::Read) {
                if (error)
                    *error = listProblem(status, options.listFile);
                return std::nullopt;
            }
            if (name.startsWith(QLatin1String("K7"))) {
                std::array<uint8_t, quor::kCodeSpace> mask{};
                for (uint16_t c : codes)
                    if (c < quor::kCodeSpace)
                        mask[c] = 1;
                setMask([&](int c) { return mask[size_t(c)] != 0; });
            } else {
                setList(codes);
            }
        }
    } else if (!options.codes.empty()) {
        setList(options.codes);
    } else {
        // With no source given, every code that has data is listed.
        setMask([](int) { return true; });
    }
    return request;
}

// Rows are taken from index 1 upward, so row 0 is never written. A row whose ColCode cell (cell 4)
// is empty is skipped, and lines end in CRLF.
QByteArray rowsCsv(const rows::RowStore& grid)
{
    QString text = cellNames().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    // One decoder for every cell (opening one costs more than a row), started
    // afresh for each cell as a decoder of its own would be.
    QStringDecoder decoder("windows-31j");
    for (int r = 1; r < grid.RowCount(); ++r) {
        const rows::RowStore::Row& row = grid.row(r);
        if (row[4].isEmpty())
            continue;
        for (int c = 0; c < rows::kRowCells; ++c) {
            if (c > 0)
                text += QLatin1Char(',');
            // Resetting the decoder keeps an unfinished multibyte sequence at the end of one cell
            // from changing how the next cell decodes.
            decoder.resetState();
            text += csvField(decoder.decode(row[size_t(c)]));
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray rankedRowsCsv(const rows::RowStore& grid, const RowsOptions& options)
{
    QString text = cellNames().join(QLatin1Char(','));
    if (options.rate)
        text += QStringLiteral(",ColRate");
    text += QStringLiteral("\r\n");
    const rows::CellReader cells = [&grid](int col, int row) { return grid.Cells(col, row); };
    // Rows without a code (none once the list has ended) are no rows of a ranking.
    std::vector<int> kept;
    // The empty-code filter runs after ranking and before --top, so "--top 3" yields three rows
    // that hold codes whenever at least three exist.
    for (int r : rows::rankedRows(1, grid.RowCount() - 1, cells, options.sort, options.filter))
        if (!grid.row(r)[4].isEmpty())
            kept.push_back(r);
    if (options.top > 0 && kept.size() > size_t(options.top))
        kept.resize(size_t(options.top));
    QStringDecoder decoder("windows-31j");
    for (int r : kept) {
        const rows::RowStore::Row& row = grid.row(r);
        for (int c = 0; c < rows::kRowCells; ++c) {
            if (c > 0)
                text += QLatin1Char(',');
            decoder.resetState();
            text += csvField(decoder.decode(row[size_t(c)]));
        }
        // The rate is computed from cells 10, 11 and 17 (ColClose, ColChange, CellAdjustTag) and
        // is appended as Latin-1 without going through csvField.
        if (options.rate)
            text += QLatin1Char(',') +
                    QString::fromLatin1(rows::riseRateText(rows::riseRateHundredths(row[10], row[11], row[17])));
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace rowstool
