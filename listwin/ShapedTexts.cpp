/*
 * Caches shaped glyph runs per text for one font and resolution. begin drops every entry when the
 * painter's font or logical DPI differs from the last paint. find only records a text on its first
 * lookup, lays it out on its second, and returns the stored runs after that. Reaching kMaxTexts
 * clears the whole table before a new text is added.
 */
#include "listwin/ShapedTexts.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace listwin {

void ShapedTexts::begin(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (painter.font() == font_ && device->logicalDpiX() == dpiX_ && device->logicalDpiY() == dpiY_)
        return;
    texts_.clear();
    font_ = painter.font();
    dpiX_ = device->logicalDpiX();
    dpiY_ = device->logicalDpiY();
}

const ShapedText* ShapedTexts::find(const QString& text, const QPainter& painter)
{
    auto it = texts_.find(text);
    if (it == texts_.end()) {
        if (texts_.size() >= kMaxTexts)
            texts_.clear();
        texts_.insert(text, ShapedText{});
        return nullptr;
    }
    if (!it->laidOut) {
        // One unbounded line gives the glyphs QPainter::drawText places for the
        // same text at the same baseline, pixel for pixel.
        QTextLayout layout(text, painter.font(), painter.device());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        it->runs = layout.glyphRuns();
        it->ascent = line.ascent();
        it->laidOut = true;
    }
    // The pointer refers into the hash. A later find that clears or grows the table can invalidate
    // it, so use it before the next lookup.
    return &*it;
}

} // namespace listwin
