#include "listwin/DrawCellArgs.h"

#include <QPainter>
#include <QTextLayout>

namespace listwin {

void CellDrawing::fill(const QColor& brush)
{
    // An opaque fill covers whatever was drawn in the cell before.
    if (brush.alpha() == 255)
        steps.clear();
    steps.push_back(CellStep{brush, true, {}, {}, {}, {}});
}

void CellDrawing::text(QPoint baseline, const QColor& pen, const QString& text)
{
    if (!text.isEmpty())
        steps.push_back(CellStep{pen, false, baseline, text, {}, {}});
}

namespace {

// One unbounded line gives the glyphs QPainter::drawText places for the same
// text at the same baseline, pixel for pixel.
void layOutText(CellStep& step, const QPainter& painter)
{
    QTextLayout layout(step.text, painter.font(), painter.device());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    step.runs = layout.glyphRuns();
    step.runsOrigin = QPointF(step.baseline) - QPointF(0, line.ascent());
    step.text.clear();
}

} // namespace

void CellDrawing::replay(QPainter& painter, bool layOut, const QColor& under, QColor& pen)
{
    const bool filled = !steps.empty() && steps.front().fill && steps.front().colour == under;
    bool clipped = false;
    for (auto step = steps.begin() + (filled ? 1 : 0); step != steps.end(); ++step) {
        if (step->fill) {
            painter.setClipping(false); // a fill stays in the cell
            clipped = false;
            painter.fillRect(rect, step->colour);
            continue;
        }
        if (!clipped) {
            painter.setClipRect(rect);
            clipped = true;
        }
        if (step->colour != pen) {
            painter.setPen(step->colour);
            pen = step->colour;
        }
        if (layOut && !step->text.isEmpty())
            layOutText(*step, painter);
        if (!step->text.isEmpty())
            painter.drawText(step->baseline, step->text);
        for (const QGlyphRun& run : step->runs)
            painter.drawGlyphRun(step->runsOrigin, run);
    }
}

} // namespace listwin
