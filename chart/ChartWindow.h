// The chart window: candlesticks of an issue's bars with volume bars below on
// the same time axis, the list's marks, a line for the bar under the mouse,
// zoom and movement by wheel and keys, and the raw or adjusted view. One
// window serves every request; it only draws what ChartData and
// ChartViewport give.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "chart/ChartData.h"
#include "chart/ChartViewport.h"

class QCheckBox;
class QGraphicsLineItem;
class QLabel;
class QStackedWidget;
class QChart;
class QChartView;
class QCategoryAxis;
class QValueAxis;
class QScatterSeries;

namespace platform {
class MessageEndpoint;
}

namespace chart {

class ChartBarsItem;

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Replaces what the window shows; the raw or adjusted choice stays.
    void showIssue(ChartIssue issue);
    // A plain line instead of a chart (no data for the issue).
    void showMessage(const QString& title, const QString& text);
    // Draws a sample chart of 1,000 day bars with every kind of mark once,
    // unseen, and leaves the window empty, so that Qt Charts' first layout,
    // the marks and the labels' glyphs are not paid for by the first request.
    void warmUp();

    bool adjusted() const;
    void setAdjusted(bool adjusted);

    bool showsChart() const;
    const ChartIssue& issue() const { return issue_; }
    const std::vector<ChartBar>& bars() const { return bars_; }
    const ChartViewport& viewport() const { return viewport_; }
    ChartViewport& viewport() { return viewport_; }
    // The items that draw the candles and the volume bars, one per pane.
    ChartBarsItem* candleItem() const { return candles_; }
    ChartBarsItem* volumeItem() const { return volumes_; }
    QString infoText() const;
    QString messageText() const;

    // Shows the values of bar `index` (chart order) in the info line; -1 clears it.
    void showBarInfo(int index);
    // Applies the viewport to the axes (after it was changed from outside).
    void applyViewport();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildSeries();
    void placeMarks(double offset);
    void alignPlotAreas();
    void placeBarItems();
    int timeTickSlots() const;
    void updateTimeTicks();
    QString barInfo(int index) const;

    ChartIssue issue_;
    std::vector<ChartBar> bars_;
    ChartViewport viewport_;
    int hovered_ = -1;
    int tickSlots_ = 0; // how many date labels the time axes were given room for
    // The months the time axes show, from the bar at ticksStart_ + 0.5.
    std::vector<TimeTick> ticks_;
    double ticksStart_ = 0;

    QLabel* title_;
    QLabel* info_;
    QCheckBox* adjustBox_;
    QStackedWidget* pages_;
    QLabel* message_;
    QChart* priceChart_;
    QChart* volumeChart_;
    QChartView* priceView_;
    QChartView* volumeView_;
    // Children of their charts, drawn over the plot area below the marks.
    ChartBarsItem* candles_;
    ChartBarsItem* volumes_;
    QScatterSeries* yearHigh_;
    QScatterSeries* yearLow_;
    QScatterSeries* newHighLow_;
    QScatterSeries* exRights_;
    QScatterSeries* limitUp_;
    QScatterSeries* limitDown_;
    // Bars (chart order) each mark belongs to; the points sit a little above
    // the high or below the low, so that marks and labels clear the candles.
    struct MarkPoint {
        int index;
        bool above;
        int level = 0; // marks that can share a bar stand one above the other
    };
    std::vector<std::pair<QScatterSeries*, std::vector<MarkPoint>>> marks_;
    QCategoryAxis* priceTime_;
    QCategoryAxis* volumeTime_;
    QValueAxis* priceAxis_;
    QValueAxis* volumeAxis_;
    QGraphicsLineItem* priceCursor_;
    QGraphicsLineItem* volumeCursor_;
    // Registered in the message layer under its title, as a top-level window
    // of the suite is, so that other tools can find it.
    std::unique_ptr<platform::MessageEndpoint> endpoint_;
};

} // namespace chart
