#include "listwin/DrawCellArgs.h"

#include <QPainter>
#include <QTextLayout>

namespace listwin {

void CellDrawing::fill(const QColor& brush)
{
    // An opaque fill covers whatever was drawn in the cell before.
    if (brush.alpha() == 255)
        steps.clear();
    steps.push_back(CellStep{brush, {}, {}});
}

void CellDrawing::text(const QFont& font, QPaintDevice* device, QPoint baseline, const QColor& pen,
                       const QString& text)
{
    if (text.isEmpty())
        return;
    // One unbounded line gives the glyphs QPainter::drawText places for the
    // same text at the same baseline, pixel for pixel.
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    if (!runs.isEmpty()) // a step without runs is a fill
        steps.push_back(CellStep{pen, QPointF(baseline) - QPointF(0, line.ascent()), std::move(runs)});
}

void CellDrawing::replay(QPainter& painter) const
{
    painter.setClipRect(rect);
    for (const CellStep& step : steps) {
        if (step.runs.isEmpty()) {
            painter.fillRect(rect, step.colour);
            continue;
        }
        painter.setPen(step.colour);
        for (const QGlyphRun& run : step.runs)
            painter.drawGlyphRun(step.origin, run);
    }
}

} // namespace listwin
