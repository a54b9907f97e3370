// The print module's arithmetic as plain functions: margins to printer pixels
// and the scale, rows per page and page counts, the pages of a range, and the
// digit filter and exit rules of the dialogs' number edits.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace print {

// Margins in millimetres.
struct PrintMargins {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const PrintMargins&) const = default;
};

struct PrintGeometry {
    int32_t LeftPx = 0;
    int32_t TopPx = 0;
    int32_t RightPx = 0;
    int32_t BottomPx = 0;
    double PrintScale = 0; // printer pixels per grid pixel
};

// Margins to printer pixels (25.4 mm to the inch, truncated) and the scale:
// with fitMode the table spans the page between both margins, otherwise
// referenceWidth spans the page right of the left margin. Empty when a pixel
// margin does not fit in 32 bits or the scale is not a finite positive number.
std::optional<PrintGeometry> ComputePrintGeometry(const PrintMargins& margins, int32_t widthTotal, bool fitMode,
                                                  int32_t referenceWidth, int dpiX, int dpiY, int pageWidth);

// Data rows that fit a page below the title line and the fixed rows, one
// line less with page numbers. 0 or less when nothing fits; 0 when the
// arithmetic has no meaning (no scale, no row height).
int32_t RowsPerPageFor(int pageHeight, const PrintGeometry& geometry, int rowHeight, int fixedRows,
                       bool pageNumbers);

// The margin dialog's range; stored margins outside it are read as its ends,
// so that the page arithmetic uses what the dialog shows.
inline constexpr int32_t MaxMarginMm = 100;
PrintMargins ClampedMargins(const PrintMargins& margins);

// Below this height a printed row's text cannot be read.
inline constexpr double MinPrintedRowMm = 1.0;

// A page and a grid as the page arithmetic sees them, besides the margins.
struct PageSetup {
    int pageWidth = 0; // printable area in printer pixels
    int pageHeight = 0;
    int dpiX = 0;
    int dpiY = 0;
    int32_t widthTotal = 0; // the width the table spans in fit mode
    bool fitMode = false;
    int32_t referenceWidth = 650;
    int rowHeight = 0; // the grid's default row height
    int fixedRows = 0;
    bool pageNumbers = false;
};

enum class MarginFault {
    None,
    TooNarrow, // the width left makes rows too small to read, or there is none
    NoRow,     // the height left holds the title and the fixed rows, but no data row
};

struct PageFit {
    std::optional<PrintGeometry> geometry;
    int32_t rowsPerPage = 0; // 0 unless fault is None
    MarginFault fault = MarginFault::None;
};

// The geometry and rows per page of margins on a page, and whether the
// margins leave a page the list can be printed on.
PageFit FitPage(const PrintMargins& margins, const PageSetup& setup);

// What the user is told about a fault (empty for None).
QString MarginFaultText(MarginFault fault, bool fitMode);

// Pages for dataRows rows; 0 when rowsPerPage leaves no room.
int32_t PageCountFor(int32_t dataRows, int32_t rowsPerPage);

struct PageSpan {
    int first = 0; // grid rows, inclusive
    int last = 0;
    int number = 0; // printed page number
    bool operator==(const PageSpan&) const = default;
};

// The pages of a row range (data rows counted from 1, either order), numbered from 1.
std::vector<PageSpan> PagesOfRowRange(int from, int to, int fixedRows, int rowsPerPage);
// Pages from..to (either order) of a list with rowTotal grid rows.
std::vector<PageSpan> PagesOfPageRange(int from, int to, int fixedRows, int rowsPerPage, int rowTotal);

// Whether a typed character reaches a number edit: control keys (below 32,
// and Delete, 0x7F) pass; others only when allowed and when fewer than maxLength characters
// stay outside the selection (a selection is replaced by the key).
bool DigitKeyPasses(QChar key, int textLength, int selectionLength, int maxLength, QStringView allowed);

// The ASCII digits of a text, full-width digits turned into ASCII ones and
// everything else dropped.
QString AsciiDigitsOf(QStringView text);

// The text a number edit keeps when left: empty gets emptyValue, then a
// number above maximum gets maximum. No lower bound. Only ASCII digits make a
// number; any other text stays and reads as no number.
QString EditExitText(const QString& text, int emptyValue, int maximum);

} // namespace print
