/*
 * Turns the argument list into a CommandLine and renders the help, the progress line and the
 * closing summary as strings, so the caller only has to print them. Counts go through grouped(),
 * and names and texts that come from inputs or the command line go through printableText() before
 * they are joined into a line. The summary reads the ImportSummary that runImport fills: each file
 * with its format, the problems the ParseLog kept, the entries left out, and then either a failure
 * line or the counts of what was imported.
 */
#include "ImportCommand.h"

#include <cstdio>
#include <set>

#include "CsvText.h"
#include "IssueCodes.h"
#include "TerminalText.h"
#include "ZipEntries.h"

namespace importer {

// Reads the arguments left to right and returns at the first error, writing the reason only when
// error is non-null. Options may come after paths, and a later --data or --code overrides an
// earlier one. After "--" every argument, even "-h", is a path.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error)
{
    CommandLine line;
    // Returning std::nullopt from the lambda lets each error path be a single return statement.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    bool onlyPaths = false; // after "--"
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (onlyPaths) {
            line.paths.push_back(a);
        } else if (a == "--") {
            onlyPaths = true;
        } else if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--strict") {
            line.strict = true;
        } else if (a == "--data" || a == "--code") {
            // The value is simply the next argument, whatever it looks like, so "--data --strict"
            // takes "--strict" as the folder.
            if (i + 1 >= arguments.size())
                return fail(a + " needs a value");
            const std::string& value = arguments[++i];
            if (a == "--data") {
                if (value.empty())
                    return fail("--data needs a folder");
                line.dataFolder = value;
            } else {
                uint16_t code = 0;
                // Two-letter codes such as 9A7A get their own message because they are well formed
                // but cannot be stored. Any other fit that is not Ok gets the general message.
                const CodeFit fit = issueCode(value, code);
                if (fit == CodeFit::TwoLetters)
                    return fail("--code " + value + ": a code with two letters, which this version does not hold");
                if (fit != CodeFit::Ok)
                    return fail("--code " + value + ": not an issue code (1301 to 9999, or one with a letter such as 130A)");
                line.code = code;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a);
        } else {
            line.paths.push_back(a);
        }
    }
    // "--help" needs no path, so "-h" alone is a complete command line. Without it, at least one
    // path is required.
    if (!line.help && line.paths.empty())
        return fail("no file or folder to import");
    return line;
}

std::string helpText()
{
    // The zip limits shown are those of a default-constructed ZipLimits, spliced into the raw
    // string through byteSizeText.
    return R"(usage: velkora-import [--data DIR] [--strict] [--code CODE] PATH...
       velkora-import [--data DIR] STORE.db

Fills the data folder's market store (market.db, or the server its store.conf
names) and its membership files
(Data/*.DAT) from downloaded files. A PATH is a file or a folder of files (read
at any depth). Each file's format is told by its header; every file is listed
with the format found.

  --data DIR   the data folder (default: the program's own, as the settings name it)
  --strict     stop at the first bad row or file, or at one that cannot be
               read; nothing is replaced
  --code CODE  the issue of one-issue price files whose name gives no code
  --help       this text

Formats (CSV, UTF-8 or CP932; blank lines are ignored):
  Listed issues, the exchange's table of listed companies:
      日付,コード,銘柄名,市場・商品区分,33業種コード,33業種区分,17業種コード,17業種区分,規模コード,規模区分
    with an optional column 貸借信用区分 (貸借銘柄 / 信用銘柄) for the two "*" marks.
  Margin list:  コード,貸借信用区分     (貸借銘柄: both marks, 信用銘柄: the second)
  Daily prices of one issue; the code comes from the file name (7203.T.csv,
  7203.jp.csv, 7203.csv), the three-line header's ticker, or --code:
      Date,Open,High,Low,Close,Adj Close,Volume
      Date,Open,High,Low,Close,Volume
      Date,Open,High,Low,Close,Volume,Dividends,Stock Splits
        (dates may carry a time and zone: 2026-05-27 00:00:00+09:00)
      Price,Close,High,Low,Open,Volume      three header lines: the names,
      Ticker,7203.T,7203.T,...              the ticker, and Date with blanks
      Date,,,,,
      日付,始値,高値,安値,終値,出来高       dates YYYY/MM/DD, numbers may be quoted with
                                            thousands separators, any row order
    These sources (all but the Japanese one) give prices already adjusted for
    splits; the importer restores the traded prices before each ex-date.
  Daily prices of many issues per file:
      Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor
      Date,Code,Open,High,Low,Close,UpperLimit,LowerLimit,Volume,TurnoverValue,AdjustmentFactor,...
        five-digit codes (72030), prices as traded, the factor on the ex-date
        (0.5 for a 1:2 split); a row with empty prices is a day without trading
      <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>
        rows such as 7203.JP,D,20260429,000000,3065,3101,3057,3067,19390900,0;
        only daily rows (D) count; prices adjusted for splits like the Yahoo ones
  Splits:  Code,Date,Ratio      Ratio 1:2 (or 2) splits one share into two,
                                10:1 (or 0.1) joins ten into one

Archives and spreadsheets, told by their content, not their name:
  .zip (Stooq's bulk download, e.g. d_jp_txt.zip with
      data/daily/jp/tse stocks/1/1301.jp.txt): every file in it is read as the
      same file in a folder would be, in memory, and named ARCHIVE.zip:PATH.
      A one-issue file's code comes from its own name in the archive.
      Links in it are left out (listed). An entry that unpacks to more than
      )" + byteSizeText(ZipLimits().entryBytes) + R"(, or past the size its header declares, or an archive
      to more than )" + byteSizeText(ZipLimits().totalBytes)
           + R"( in all, is not read (a guard against decompression
      bombs). A damaged archive: the files before the
      damage are read, and the archive is listed as not read, with the reason.
  .xls (the exchange's data_j.xls, Excel 97-2003): its first sheet is read
      as the CSV it shows would be; numbers such as 1301 or 20260130 and texts
      such as 130A are taken as they stand, rows without a value passed over.

Splits: a factor column, a Stock Splits column or a splits file sets the
ex-date's adjustment, so the list's change and year window treat it as a split.

Codes: four digits from 1301 to 9999, or four characters with a capital
letter at the second or the fourth place (130A, 1A00), as the exchange gives
new listings since 2024; a five-character code ending in 0 is its first four
(72030, 130A0). Codes that do not fit (index codes, preferred shares such as
25935) are skipped and counted; so are codes with letters at both places
(9A7A), which this version does not hold, and they are named as such.

Fitting 16-bit bars: each issue gets the smallest price scale (stored price =
yen / 10^n) and volume unit (10^k shares a day, 10^(k+1) a week or month) under
which its largest value fits; values are rounded to the nearest whole number,
halves to even, and a traded volume is at least 1. Nothing wraps: a value that
fits under no choice is held at 65535 and the issue is counted.

Bad input (a missing column, a date or number that does not parse, a date
after tomorrow, a high below its low, a negative volume, too few fields, an
unknown format or a header line longer than 64 KiB) is reported with the file
name and line, the row is skipped and counted; --strict stops instead. So is a
day one file gives an issue twice: the first row of the day counts. A file is
UTF-8 or CP932 as its first line that is not plain ASCII is; a line in the
other encoding is rejected the same way, never stored garbled.

Folders are read at any depth and links followed. Every entry that is not
read is listed with the reason: FIFOs, devices and sockets, a link back to a
folder already read, and whatever cannot be read (with the system's reason,
e.g. "Permission denied", or why an archive or workbook is damaged); the rest
is imported. A PATH that is itself not a
regular file or folder, or cannot be found, stops the import.

A single market store file (STORE.db, e.g. another folder's market.db) is
copied whole into the data folder's store instead: bars, dates, names, marks
and price limits as they are; the membership files stay as they are.

Safety: the new store is written beside the old one (market.db.import) and
renamed over it only when complete, or into the server in one transaction; an
interrupted or failed import leaves the old data whole. A store written by an earlier import is added to: newer files
add their days, the same day read again is replaced. The sibling tools' lists
are never written.

Exit status: 0 imported, 1 nothing replaced (an error or --strict), 2 bad
arguments, 3 imported, but some files or folders could not be read (listed).
)";
}

// Groups the digits of the magnitude and puts a comma before each digit whose count of remaining
// digits is a multiple of three. For 1234567 the digit string has 7 characters, so commas go
// before index 1 (6 remain) and index 4 (3 remain), giving "1,234,567"; a negative value gets its
// "-" put back in front.
std::string grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The i test keeps a leading comma off whole groups: for "123", index 0 has 3 digits
        // remaining.
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// Writes one line per kept problem as "file:line: reason (detail)". A line of 0 drops the ":line"
// part, and an empty detail drops the parentheses.
std::string problemLines(const ParseLog& log)
{
    std::string out;
    for (const Problem& p : log.problems())
        out += "  " + printableText(p.file) + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": "
               + rejectName(p.reason) + (p.detail.empty() ? std::string() : " (" + printableText(p.detail) + ")") + "\n";
    // total() counts every rejection while problems() holds only the kept ones, so the difference
    // is the number not listed; the line is left out when nothing was dropped.
    if (log.total() > int64_t(log.problems().size()))
        out += "  ... " + grouped(log.total() - int64_t(log.problems().size())) + " more\n";
    return out;
}

namespace {

// "N (A B ...)": the count and the first eight codes.
std::string codeListText(const std::set<std::string>& codes)
{
    // For 10 codes this gives "10 (a b c d e f g h ...)". The check fires on the ninth code, after
    // eight have been written. An empty set gives just "0". Because std::set is ordered, the codes
    // shown are the first eight in string order.
    std::string out = grouped(int64_t(codes.size()));
    size_t shown = 0;
    for (const std::string& code : codes) {
        if (shown++ == 8) {
            out += " ...";
            break;
        }
        out += (shown == 1 ? " (" : " ") + printableText(code);
    }
    // The closing parenthesis is added only when the loop opened one, which happens exactly when
    // the set is non-empty.
    return out + (codes.empty() ? "" : ")");
}

} // namespace

// The two-letter line appears only when there are such codes, indented under the skipped codes.
// The reasons run over every Reject value below Count in enum order, and zero counts are left out.
std::string parseLogText(const ParseLog& log)
{
    std::string out;
    out += "  skipped codes: " + codeListText(log.skippedCodes()) + "\n";
    if (!log.twoLetterCodes().empty())
        out += "    with two letters, which this version does not hold: " + codeListText(log.twoLetterCodes()) + "\n";
    out += "  rejected rows: " + grouped(log.total()) + "\n";
    for (int r = 0; r < int(Reject::Count); ++r)
        if (log.count(Reject(r)))
            out += "    " + std::string(rejectName(Reject(r))) + ": " + grouped(log.count(Reject(r))) + "\n";
    return out;
}

// A bar 20 cells wide: filled = 20 * files / totalFiles, computed in 64 bits. For example, 3 of 10
// files gives 6 '#' and 14 '.'. With no files known the bar is all dots.
std::string progressLine(const Progress& p, int width)
{
    const int barWidth = 20;
    const int filled = p.totalFiles > 0 ? int(int64_t(barWidth) * p.files / p.totalFiles) : 0;
    std::string line = "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '.') + "] files "
                       + std::to_string(p.files) + "/" + std::to_string(p.totalFiles) + "  rows " + grouped(p.rows)
                       + "  issues " + grouped(p.issues) + "  " + p.stage;
    // A width of zero or less means no limit; otherwise the line is cut to width bytes.
    if (width > 0 && int(line.size()) > width)
        line.resize(size_t(width));
    return line;
}

std::string summaryText(const ImportSummary& s, const std::string& folder)
{
    // Names come from files, archives and the command line: escaped, so none
    // can move the cursor or forge a line of the summary.
    const std::string dataFolder = printableText(folder);
    std::string out;
    for (const auto& [file, format] : s.files)
        out += "  " + printableText(file) + ": " + formatName(format) + "\n";
    out += problemLines(s.log);
    // Only entries flagged unreadable are summed, so entries listed for other reasons (links,
    // FIFOs) show up above but do not change the success line.
    int64_t unreadable = 0;
    for (const LeftOut& entry : s.leftOut) {
        out += "  left out: " + printableText(entry.path) + " (" + printableText(entry.why) + ")\n";
        unreadable += entry.unreadable;
    }
    // storeReplaced separates the case where putMarket renamed the new store but left some
    // membership files old from a failure that changed nothing. The store notice is shown only in
    // the first case, and no counts are printed because the import did not complete.
    if (!s.imported) {
        out += s.storeReplaced ? "Import failed part way: " + dataFolder
                                     + " has the new store, but some membership files are still the old ones\n"
                               : "Import failed: nothing in " + dataFolder + " was changed\n";
        if (s.storeReplaced && !s.storeNotice.empty())
            out += "  " + printableText(s.storeNotice) + "\n";
        return out;
    }
    out += "Imported into " + dataFolder;
    if (unreadable)
        out += ", without " + grouped(unreadable) + (unreadable == 1 ? " entry" : " entries")
               + " that could not be read (listed above)";
    out += "\n";
    out += "  issues with prices: " + grouped(s.issues) + " (listed-issues table: " + grouped(s.listedIssues) + ")\n";
    // The count of new days only means something when an old store was merged, so the parenthesis
    // is omitted otherwise. A dataDate of 0 prints as "none".
    out += "  days: " + grouped(s.days) + (s.mergedOldStore ? " (" + grouped(s.addedDays) + " new)" : std::string())
           + ", data date " + (s.dataDate ? isoDate(s.dataDate) : std::string("none")) + "\n";
    out += "  rows read: " + grouped(s.rows) + "\n";
    out += parseLogText(s.log);
    if (s.unknownMarkets)
        out += "  unknown market names (filed as 小): " + grouped(s.unknownMarkets) + "\n";
    if (s.saturatedIssues)
        out += "  issues with a value held at 65535: " + grouped(s.saturatedIssues) + "\n";
    if (s.membershipLeftOut)
        out += "  codes left out of full membership files: " + grouped(s.membershipLeftOut) + "\n";
    if (s.replacedOtherStore)
        out += "  the store there before (not written by an import) was replaced\n";
    // The store notice is printed on success too, after all the counts.
    if (!s.storeNotice.empty())
        out += "  " + printableText(s.storeNotice) + "\n";
    return out;
}

} // namespace importer
