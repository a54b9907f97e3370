/*
 * Converts millimetre margins to printer pixels and a scale, derives rows per page and page spans
 * from them, and settles the text of the dialogs' number edits. FitPage is the main path: it calls
 * ComputePrintGeometry, rejects a scale whose printed row is under MinPrintedRowMm, then asks
 * RowsPerPageFor. PagesOfRowRange and PagesOfPageRange turn a rows-per-page count into PageSpan
 * lists. Each function reads only its arguments and keeps no state.
 */
#include "print/PrintRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace print {

namespace {

std::optional<int32_t> millimetresToPixels(int32_t mm, int dpi)
{
    // For example, 10 mm at 600 dpi is 236.22, truncated to 236. The negated range test also sends
    // NaN to nullopt.
    const double px = std::trunc(double(mm) / 25.4 * double(dpi));
    if (!(px >= double(std::numeric_limits<int32_t>::min()) && px <= double(std::numeric_limits<int32_t>::max())))
        return std::nullopt;
    return int32_t(px);
}

} // namespace

std::optional<PrintGeometry> ComputePrintGeometry(const PrintMargins& margins, int32_t widthTotal, bool fitMode,
                                                  int32_t referenceWidth, int dpiX, int dpiY, int pageWidth)
{
    const auto top = millimetresToPixels(margins.Top, dpiY);
    const auto bottom = millimetresToPixels(margins.Bottom, dpiY);
    const auto left = millimetresToPixels(margins.Left, dpiX);
    const auto right = millimetresToPixels(margins.Right, dpiX);
    if (!top || !bottom || !left || !right)
        return std::nullopt;
    PrintGeometry g{*left, *top, *right, *bottom, 0};
    // Sums in 64 bits: two margins near the 32-bit limit must not wrap.
    if (fitMode)
        g.PrintScale = double(int64_t(pageWidth) - g.LeftPx - g.RightPx) / double(widthTotal);
    else
        g.PrintScale = double(int64_t(pageWidth) - g.LeftPx) / double(referenceWidth);
    // The scale is negative when the margins take more than the page width.
    if (!std::isfinite(g.PrintScale) || g.PrintScale <= 0)
        return std::nullopt;
    return g;
}

int32_t RowsPerPageFor(int pageHeight, const PrintGeometry& geometry, int rowHeight, int fixedRows, bool pageNumbers)
{
    // The step is one grid row's height in printer pixels.
    const double step = double(rowHeight) * geometry.PrintScale;
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    // Example: page height 6800 with 236-pixel top and bottom margins leaves 6328; row height 20
    // at scale 4.328 is 86.56, so 73 lines fit.
    const double lines = std::trunc(double(int64_t(pageHeight) - geometry.TopPx - geometry.BottomPx) / step);
    if (lines > 1e9)
        return 0; // a row so thin that the page arithmetic means nothing
    // The -1e9 floor keeps the int64 conversion in range when the margins exceed the page. The 1
    // is the title line, so 73 lines with 1 fixed row give 71, and 70 with page numbers.
    int64_t rows = int64_t(std::max(lines, -1e9)) - 1 - fixedRows;
    if (pageNumbers)
        rows -= 1;
    return int32_t(rows);
}

PrintMargins ClampedMargins(const PrintMargins& margins)
{
    // For example, -5 reads as 0 and 150 reads as 100.
    const auto clamp = [](int32_t mm) { return std::clamp<int32_t>(mm, 0, MaxMarginMm); };
    return {clamp(margins.Left), clamp(margins.Top), clamp(margins.Right), clamp(margins.Bottom)};
}

PageFit FitPage(const PrintMargins& margins, const PageSetup& setup)
{
    PageFit fit;
    fit.geometry = ComputePrintGeometry(margins, setup.widthTotal, setup.fitMode, setup.referenceWidth, setup.dpiX,
                                        setup.dpiY, setup.pageWidth);
    // The scale follows the width between the margins: a narrow strip prints
    // many rows per page, each too small to read.
    const double rowMm = fit.geometry && setup.dpiY > 0
        ? double(setup.rowHeight) * fit.geometry->PrintScale / double(setup.dpiY) * 25.4
        : 0.0;
    // The negated test also catches the 0.0 given for no geometry or a zero dpiY, so those count
    // as TooNarrow. Example: 86.56 pixels at 600 dpi is about 3.66 mm, which passes.
    if (!(rowMm >= MinPrintedRowMm)) {
        fit.fault = MarginFault::TooNarrow;
        return fit;
    }
    // The geometry is present here, since without one rowMm stayed 0 and the function returned
    // above.
    const int32_t rows =
        RowsPerPageFor(setup.pageHeight, *fit.geometry, setup.rowHeight, setup.fixedRows, setup.pageNumbers);
    if (rows <= 0) {
        fit.fault = MarginFault::NoRow;
        return fit;
    }
    fit.rowsPerPage = rows;
    return fit;
}

QString MarginFaultText(MarginFault fault, bool fitMode)
{
    switch (fault) {
    case MarginFault::TooNarrow:
        return fitMode ? QStringLiteral("左右のﾏｰｼﾞﾝが大きすぎて、印刷する文字が読めない大きさになります")
                       : QStringLiteral("左のﾏｰｼﾞﾝが大きすぎて、印刷する文字が読めない大きさになります");
    case MarginFault::NoRow:
        return QStringLiteral("ﾏｰｼﾞﾝが大きすぎて1行も印刷できません");
    case MarginFault::None:
        break;
    }
    return {};
}

int32_t PageCountFor(int32_t dataRows, int32_t rowsPerPage)
{
    if (rowsPerPage <= 0 || dataRows <= 0)
        return 0;
    // Ceiling division: 71 rows at 70 per page give 1 + 1 = 2 pages.
    return dataRows / rowsPerPage + (dataRows % rowsPerPage != 0 ? 1 : 0);
}

std::vector<PageSpan> PagesOfRowRange(int from, int to, int fixedRows, int rowsPerPage)
{
    std::vector<PageSpan> pages;
    if (rowsPerPage <= 0)
        return pages;
    // Data rows become grid rows after the fixed rows. From 5 to 3 with 1 fixed row and 2 rows per
    // page, this gives grid rows 3..5 as pages {3,4,1} and {5,5,2}.
    const int first = std::min(from, to) + fixedRows - 1;
    const int last = std::max(from, to) + fixedRows - 1;
    const int count = PageCountFor(last - first + 1, rowsPerPage);
    for (int i = 1; i <= count; ++i) {
        const int start = first + (i - 1) * rowsPerPage;
        pages.push_back({start, std::min(start + rowsPerPage - 1, last), i});
    }
    return pages;
}

std::vector<PageSpan> PagesOfPageRange(int from, int to, int fixedRows, int rowsPerPage, int rowTotal)
{
    std::vector<PageSpan> pages;
    if (rowsPerPage <= 0)
        return pages;
    // A page edit left at 0 has no rows of its own: page numbers start at 1.
    for (int p = std::max(1, std::min(from, to)); p <= std::max(from, to); ++p) {
        // Page p starts after p-1 full pages below the fixed rows; with 70 rows per page and 1
        // fixed row, page 2 starts at grid row 71.
        const int start = (p - 1) * rowsPerPage + fixedRows;
        pages.push_back({start, std::min(start + rowsPerPage - 1, rowTotal - 1), p});
    }
    return pages;
}

bool DigitKeyPasses(QChar key, int textLength, int selectionLength, int maxLength, QStringView allowed)
{
    // Control characters pass whatever the length or allowed set, so keys like Backspace (8)
    // always reach the edit.
    if (key.unicode() < 32 || key.unicode() == 0x7F)
        return true;
    // Example with maxLength 3: text "123" with one character selected leaves 2 outside and
    // passes; with nothing selected it leaves 3 and is refused.
    const int outside = std::max(0, textLength - selectionLength);
    return allowed.contains(key) && outside < maxLength;
}

QString AsciiDigitsOf(QStringView text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c >= u'\uFF10' && c <= u'\uFF19')
            digits += QChar(u'0' + (c.unicode() - 0xFF10));
    }
    return digits;
}

QString EditExitText(const QString& text, int emptyValue, int maximum)
{
    // Example with emptyValue 1 and maximum 999: "" becomes "1", "1500" becomes "999", and "12a"
    // stays because it neither parses nor is all digits.
    QString result = text.isEmpty() ? QString::number(emptyValue) : text;
    bool ok = false;
    const qlonglong value = result.toLongLong(&ok);
    // Digits beyond 64 bits are above any maximum too.
    const bool allDigits =
        !result.isEmpty() && std::all_of(result.begin(), result.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if ((ok && value > maximum) || (!ok && allDigits))
        result = QString::number(maximum);
    return result;
}

} // namespace print
