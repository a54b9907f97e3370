// One graphics item that draws a whole pane's candlesticks or volume bars
// straight from the chart's bar array, only the bars in view, so that a chart
// of a thousand bars costs no object per bar. It sits in its chart's scene
// over the plot area and maps values as the chart's axes do: the window gives
// it the plot area and the axes' ranges whenever they change.
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <vector>

#include "chart/ChartData.h"

namespace chart {

class ChartBarsItem : public QGraphicsItem {
public:
    enum class Kind { Candles, Volumes };

    // The candle colours (white rising, dark falling), outlines and wicks
    // black; volume bars one grey-blue.
    static const QColor kRising;
    static const QColor kFalling;
    static const QColor kVolume;
    // A candle's body and a volume bar take this share of a bar's column.
    static constexpr double kBodyWidth = 0.7;
    // Bodies stay between these widths in pixels, however far the chart zooms.
    static constexpr double kMinBodyPixels = 1;
    static constexpr double kMaxBodyPixels = 40;

    // `bars` must outlive the item; it is read at every paint.
    ChartBarsItem(Kind kind, const std::vector<ChartBar>& bars, QGraphicsItem* parent = nullptr);

    Kind kind() const { return kind_; }
    // The plot area in the parent's coordinates; the item stands at its top left.
    void setPlotArea(const QRectF& area);
    // The axes' ranges: bar index across, price or volume up.
    void setRanges(double xMin, double xMax, double yMin, double yMax);
    double xMin() const { return xMin_; }
    double xMax() const { return xMax_; }
    double yMin() const { return yMin_; }
    double yMax() const { return yMax_; }

    // Value (bar index, price or volume) to a point in the item and back.
    QPointF toPosition(QPointF value) const;
    QPointF toValue(QPointF position) const;
    // The bars drawn by a paint now: those whose body reaches into the plot.
    // first > last when none.
    std::pair<int, int> barsInView() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void paintCandles(QPainter* painter, int first, int last) const;
    void paintVolumes(QPainter* painter, int first, int last) const;

    Kind kind_;
    const std::vector<ChartBar>& bars_;
    QSizeF size_;
    double xMin_ = 0, xMax_ = 1, yMin_ = 0, yMax_ = 1;
};

} // namespace chart
