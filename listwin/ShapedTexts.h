// The glyphs of cell texts that recur in a grid: market marks, units, months,
// prices and changes that many issues share. A row drawn for the first time (a
// moving list brings one in every few milliseconds) would shape each of its
// texts anew; a text met before is laid out once, on its second showing, and
// from then on only its glyphs are placed. A text seen once costs no layout
// (laying a text out costs more than drawing it once).
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

class QPainter;

namespace listwin {

struct ShapedText {
    QList<QGlyphRun> runs; // placed from the text's top-left corner
    qreal ascent = 0;
    bool laidOut = false;
};

class ShapedTexts {
public:
    // Starts a paint in the painter's font and on its device; texts shaped
    // for another font or resolution are dropped.
    void begin(const QPainter& painter);
    // The glyphs of `text` in the painter's font, or null the first time the
    // text is met.
    const ShapedText* find(const QString& text, const QPainter& painter);
    int size() const { return int(texts_.size()); }

    // Texts kept at most: beyond it the cache starts afresh (a market's
    // recurring texts fit many times over).
    static constexpr int kMaxTexts = 4096;

private:
    QHash<QString, ShapedText> texts_;
    QFont font_;
    int dpiX_ = 0;
    int dpiY_ = 0;
};

} // namespace listwin
