#include "listwin/DrawCellArgs.h"

#include "listwin/ShapedTexts.h"

#include <QPainter>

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

void CellDrawing::replay(QPainter& painter, bool layOut, const QColor& under, QColor& pen, ShapedTexts& shaped)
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
        if (!step->text.isEmpty()) {
            const ShapedText* glyphs = shaped.find(step->text, painter);
            if (!glyphs && layOut)
                glyphs = shaped.find(step->text, painter); // met now: laid out for the next drawings
            if (!glyphs) {
                painter.drawText(step->baseline, step->text);
                continue;
            }
            // The step keeps the shared glyphs from now on.
            step->runs = glyphs->runs;
            step->runsOrigin = QPointF(step->baseline) - QPointF(0, glyphs->ascent);
            step->text.clear();
        }
        for (const QGlyphRun& run : step->runs)
            painter.drawGlyphRun(step->runsOrigin, run);
    }
}

} // namespace listwin
