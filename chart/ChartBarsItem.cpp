#include "chart/ChartBarsItem.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace chart {

const QColor ChartBarsItem::kRising(Qt::white);
const QColor ChartBarsItem::kFalling(40, 40, 40);
const QColor ChartBarsItem::kVolume(110, 110, 140);

ChartBarsItem::ChartBarsItem(Kind kind, const std::vector<ChartBar>& bars, QGraphicsItem* parent)
    : QGraphicsItem(parent), kind_(kind), bars_(bars)
{
    // Hover and the wheel are read by the window from the view; the item
    // takes no events, so that it never stands in their way.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void ChartBarsItem::setPlotArea(const QRectF& area)
{
    if (area.size() != size_)
        prepareGeometryChange();
    size_ = area.size();
    setPos(area.topLeft());
    update();
}

void ChartBarsItem::setRanges(double xMin, double xMax, double yMin, double yMax)
{
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
    update();
}

// As the chart maps a series' values into its plot area, so that the bars
// stand exactly where the axes' ticks and the marks put them.
QPointF ChartBarsItem::toPosition(QPointF value) const
{
    const double xSpan = xMax_ - xMin_, ySpan = yMax_ - yMin_;
    if (xSpan == 0 || ySpan == 0)
        return {};
    const double dx = size_.width() / xSpan;
    const double dy = size_.height() / ySpan;
    return {(value.x() - xMin_) * dx, size_.height() - (value.y() - yMin_) * dy};
}

QPointF ChartBarsItem::toValue(QPointF position) const
{
    if (size_.width() <= 0 || size_.height() <= 0)
        return {};
    return {xMin_ + position.x() * (xMax_ - xMin_) / size_.width(),
            yMin_ + (size_.height() - position.y()) * (yMax_ - yMin_) / size_.height()};
}

QRectF ChartBarsItem::boundingRect() const
{
    // A candle's outline may stand one pixel beyond the plot, and its wick one
    // more above and below; volume bars are cut at the plot's edges.
    if (kind_ == Kind::Candles)
        return {-1, -2, size_.width() + 2, size_.height() + 3};
    return {QPointF(0, 0), size_};
}

void ChartBarsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (bars_.empty() || size_.width() <= 0 || size_.height() <= 0 || xMax_ <= xMin_ || yMax_ <= yMin_)
        return;
    // Bars whose column touches the axis' range (one more on each side for
    // bodies widened to their least width); the rest are never looked at.
    const int n = int(bars_.size());
    const int first = std::max(0, int(std::floor(xMin_)) - 1);
    const int last = std::min(n - 1, int(std::ceil(xMax_)) + 1);
    if (first > last)
        return;
    painter->save();
    if (kind_ == Kind::Candles)
        paintCandles(painter, first, last);
    else
        paintVolumes(painter, first, last);
    painter->restore();
}

void ChartBarsItem::paintCandles(QPainter* painter, int first, int last) const
{
    const QPen pen(Qt::black, 1);
    painter->setPen(pen);
    const QBrush rising(kRising), falling(kFalling);
    const double width = size_.width(), height = size_.height();
    QPainterPath wicks;
    for (int i = first; i <= last; ++i) {
        const ChartBar& b = bars_[size_t(i)];
        const double upper = std::max(b.open, b.close);
        const double lower = std::min(b.open, b.close);
        const double bodyLeft = i - kBodyWidth / 2.0;
        const double bodyRight = bodyLeft + kBodyWidth;
        const double highY = toPosition({bodyLeft, b.high}).y();
        const QPointF upperLeft = toPosition({bodyLeft, upper});
        const QPointF lowerRight = toPosition({bodyRight, lower});
        const double lowY = toPosition({bodyRight, b.low}).y();
        QRectF body;
        body.setCoords(upperLeft.x(), upperLeft.y(), lowerRight.x(), lowerRight.y());
        if (body.width() > kMaxBodyPixels) {
            body.adjust((body.width() - kMaxBodyPixels) / 2.0, 0, 0, 0);
            body.setWidth(kMaxBodyPixels);
        }
        if (body.width() < kMinBodyPixels) {
            body.adjust(-(kMinBodyPixels - body.width()) / 2.0, 0, 0, 0);
            body.setWidth(kMinBodyPixels);
        }
        const bool upperWick = b.high > upper;
        const bool lowerWick = b.low < lower;
        // Each candle is cut to its own extent, held inside the plot (one pixel
        // of slack above and below for a wick on the edge) and widened by the
        // pen, as Qt Charts cut its candle items: the clip's rounding decides
        // a pixel here and there where candles crowd.
        const double top = upperWick ? std::min(highY, upperLeft.y()) : body.top();
        const double bottom = lowerWick ? std::max(lowY, lowerRight.y()) : body.bottom();
        QRectF clip;
        clip.setCoords(std::max(body.left(), 0.0) - 1, std::max(top, -1.0) - 1, std::min(body.right(), width) + 1,
                       std::min(bottom, height) + 1);
        if (clip.width() <= 0 || clip.height() <= 0)
            continue; // out of view
        painter->save();
        painter->setClipRect(clip, Qt::IntersectClip);
        // The wick in the middle of a cap half the body's width, as Qt Charts
        // centres it, so that it falls on the same pixel column.
        const double capInset = (body.width() - body.width() * 0.5) / 2.0;
        const double wickX = ((body.left() + capInset) + (body.right() - capInset)) / 2.0;
        // One path whose last part is closed: the pen's last pixel at a wick's
        // end then shows as it did when every candle was an item of its own.
        wicks.clear();
        if (upperWick) {
            wicks.moveTo(wickX, highY);
            wicks.lineTo(wickX, upperLeft.y());
        }
        if (lowerWick) {
            wicks.moveTo(wickX, lowerRight.y());
            wicks.lineTo(wickX, lowY);
        }
        wicks.closeSubpath();
        painter->drawPath(wicks);
        painter->setBrush(b.open < b.close ? rising : falling);
        painter->drawRect(body);
        painter->restore();
    }
}

void ChartBarsItem::paintVolumes(QPainter* painter, int first, int last) const
{
    painter->setClipRect(QRectF(QPointF(0, 0), size_));
    painter->setPen(QPen(kVolume, 1));
    painter->setBrush(kVolume);
    for (int i = first; i <= last; ++i) {
        const double volume = bars_[size_t(i)].volume;
        const double left = i - kBodyWidth / 2.0;
        const QRectF bar = QRectF(toPosition({left, volume}), toPosition({left + kBodyWidth, 0})).normalized();
        if (!bar.isEmpty()) // no trade, no bar
            painter->drawRect(bar);
    }
}

} // namespace chart
