// The pages of a print: one job of pages with the title, the header row, a
// block of rows as outlined cells, and the page number.
#include <QCoreApplication>
#include <QPainter>
#include <QProgressDialog>
#include <QStringDecoder>
#include <cmath>
#include <limits>

#include "listwin/StringGrid.h"
#include "print/PrintDevice.h"
#include "print/TSectForm.h"
#include "print/UpDown.h"
#include "ui_TSectForm.h"

namespace print {

namespace {

int trunc32(double v) { return int(std::trunc(v)); }

QString decoded(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool fits32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

// Text whose top-left corner is at (x, y), as a text-out places it; returns its width.
int textOut(QPainter& painter, int x, int y, const QString& text)
{
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    return metrics.horizontalAdvance(text);
}

} // namespace

bool TSectForm::PrintRange(const CellColorTable& colorTable)
{
    error_.clear();
    const QString listGone = QStringLiteral("一覧が閉じられたため、印刷を中止しました");
    if (!grid_) {
        error_ = listGone;
        return false;
    }
    const int fixed = grid_->FixedRows();
    if (!state_.GeometryValid || RowsPerPage <= 0) {
        error_ = MarginFaultText(fault_ == MarginFault::None ? MarginFault::NoRow : fault_,
                                 (state_.RightMarginMode & 0xFF) != 0);
        return false;
    }
    std::vector<PageSpan> pages;
    if (ui->RadioButton3->isChecked())
        pages = PagesOfRowRange(ui->UpDown3->position(), ui->UpDown4->position(), fixed, RowsPerPage);
    else if (ui->RadioButton2->isChecked())
        pages = PagesOfPageRange(ui->UpDown1->position(), ui->UpDown2->position(), fixed, RowsPerPage,
                                 state_.PrintRowTotal);
    else
        pages = PagesOfPageRange(1, PageCount, fixed, RowsPerPage, state_.PrintRowTotal);

    // Every position on a page must fit in 32 bits: the lowest row, the
    // footer and the right edge of the table.
    const double s = state_.Geometry.PrintScale;
    const int h = grid_->DefaultRowHeight();
    const int64_t step = int64_t(std::trunc(h * s));
    int64_t right = state_.Geometry.LeftPx;
    for (int c = 0; c < grid_->ColCount(); ++c)
        right += int64_t(std::trunc(std::max(0, grid_->ColWidths(c)) * s));
    const int64_t lowest = int64_t(state_.Geometry.TopPx) + step * (int64_t(RowsPerPage) + fixed + 2) +
                           int64_t(std::trunc(h * s));
    if (!std::isfinite(s) || !fits32(lowest) || !fits32(right) ||
        !fits32(int64_t(device_.pageSize().height()) - state_.Geometry.BottomPx - step)) {
        error_ = QStringLiteral("印刷位置が大きすぎて印刷できません");
        return false;
    }

    if (!device_.beginPrint(state_.PrintTitle)) {
        error_ = device_.errorString();
        return false;
    }
    // The frame stays responsive while the pages go out; the user may cancel,
    // and the list window may close meanwhile (the file chooser let events through too).
    QProgressDialog progress(QStringLiteral("%1 を印刷しています").arg(state_.PrintTitle), QStringLiteral("ｷｬﾝｾﾙ"), 0,
                             int(pages.size()), printUi_.parent);
    progress.setWindowTitle(QStringLiteral("印刷"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            progress.setValue(int(i));
            // Until the box shows (and holds the input as a modal window), the
            // user's clicks wait: a second print or a close must not start under this one.
            QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                                 : QEventLoop::ExcludeUserInputEvents);
        }
        if (progress.wasCanceled() || !grid_) {
            device_.abortPrint();
            error_ = grid_ ? QString() : listGone;
            return false;
        }
        if (!PrintPage(pages[i].first, pages[i].last, pages[i].number, colorTable)) {
            error_ = device_.errorString();
            device_.abortPrint();
            return false;
        }
    }
    progress.setValue(int(pages.size()));
    if (!device_.endPrint()) {
        error_ = device_.errorString();
        return false;
    }
    return true;
}

bool TSectForm::PrintPage(int first, int last, int page, const CellColorTable& colorTable)
{
    const double s = state_.Geometry.PrintScale;
    const int h = grid_->DefaultRowHeight();
    const int step = trunc32(h * s);
    QPainter* painter = device_.beginPage(page);
    if (!painter)
        return false;
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::NoBrush);
    QFont font = grid_->font();
    font.setPixelSize(std::max(1, trunc32(h * s - 2 * s)));
    painter->setFont(font);
    // Paper is white: text without a colour of its own prints black, whatever the desktop's theme.
    painter->setPen(Qt::black);
    textOut(*painter, state_.Geometry.LeftPx, state_.Geometry.TopPx, state_.PrintTitle);

    int y = state_.Geometry.TopPx + step;
    for (int r = 0; r < grid_->FixedRows(); ++r, y += step)
        PrintRow(*painter, r, y, colorTable);
    for (int r = first; r <= last; ++r, y += step)
        PrintRow(*painter, r, y, colorTable);

    if (ui->CheckBox2->isChecked()) {
        painter->setPen(Qt::black);
        const QByteArray t = "- " + QByteArray::number(page) + " -";
        const QSize pageSize = device_.pageSize();
        const int x = pageSize.width() / 2 - trunc32(h * s - double(t.size()) * s);
        const int footerY = pageSize.height() - state_.Geometry.BottomPx - step + trunc32(2 * s);
        textOut(*painter, x, footerY, QString::fromLatin1(t));
    }
    return device_.endPage();
}

void TSectForm::PrintRow(QPainter& painter, int row, int y, const CellColorTable& colorTable)
{
    const double s = state_.Geometry.PrintScale;
    const int h = grid_->DefaultRowHeight();
    const int inset = trunc32(2 * s);
    const bool color = ui->CheckBox1->isChecked();
    const QColor gridText = Qt::black; // the grid font's colour on paper
    int x = state_.Geometry.LeftPx;
    for (int c = 0; c < grid_->ColCount(); ++c) {
        const int w = std::max(0, grid_->ColWidths(c));
        const QRect cell(QPoint(x, y), QPoint(trunc32(x + w * s) - 1, trunc32(y + h * s) - 1));
        const int advance = trunc32(w * s);
        if (advance <= 0)
            continue; // a hidden column prints nothing
        bool multi = false;
        uint32_t code = 0;
        QColor fontColor = gridText;
        if (color) {
            const CellColor e = colorTable.at(c, row);
            if (e.FontColor == ColorUnset) {
                fontColor = gridText;
            } else if (IsMultiColorCode(e.FontColor)) {
                multi = true;
                code = e.FontColor;
            } else {
                fontColor = colorFromRef(e.FontColor);
            }
            if (e.BrushColor != ColorUnset) {
                painter.setPen(QPen(Qt::black, 0));
                painter.setBrush(QBrush(colorFromRef(e.BrushColor), Qt::DiagCrossPattern));
                painter.drawRect(cell);
                painter.setBrush(Qt::NoBrush);
            }
        }
        const QByteArray text = grid_->Cells(c, row);
        if (multi) {
            int px = x + inset;
            for (const ColoredPiece& piece : MultiColorPieces(text, code)) {
                painter.setPen(colorFromRef(piece.color));
                px += textOut(painter, px, y + inset, decoded(piece.bytes));
            }
        } else if (!text.isEmpty()) {
            painter.setPen(fontColor);
            const QRect textRect(QPoint(x + inset, y + inset), cell.bottomRight());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, decoded(text));
        }
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(cell);
        x += advance;
    }
}

} // namespace print
