/*
 * Shows one ChartIssue as two Qt Charts panes, prices above volumes in a 3:1 split, with a message
 * page in the same stack. showIssue and setAdjusted rebuild bars_ with chartBars, refill the mark
 * series and call applyViewport. applyViewport sets the date ticks, the axis ranges, the mark
 * positions and the bar items' ranges. Keys, the wheel and mouse moves over either view change
 * viewport_ or hovered_ and come back through applyViewport or showBarInfo. plotAreaChanged keeps
 * the two plot areas left-aligned, keeps the bar items sized to them, and rebuilds ticks when the
 * width allows a different count.
 */
#include "chart/ChartWindow.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDate>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chart/ChartBarsItem.h"
#include "platform/WindowMessages.h"

namespace chart {

namespace {

// The list's colours: fuchsia for limit-up closes and highs, aqua for
// limit-down closes, blue for lows.
const QColor kFuchsia(255, 0, 255);
const QColor kAqua(0, 255, 255);
const QColor kBlue(0, 0, 255);
// Above the grid and the axes (z 3 in Qt Charts), below the marks' series (4).
constexpr double kBarsZ = 3.5;
// timeTickSlots divides the volume plot's width by this value to get the largest number of date
// labels.
constexpr double kTickSpacing = 90; // pixels per date label at least

QString windowTitleOf(const QString& text) { return QStringLiteral("チャート - ") + text; }

QChart* makeChart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    // Its own light ground (Qt's light window colour), as the list keeps its
    // own light colours: the axes' dark labels would not read on a dark desktop.
    chart->setBackgroundBrush(QColor(239, 239, 239));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

QScatterSeries* makeMarks(const QString& name, const QColor& colour, QScatterSeries::MarkerShape shape)
{
    auto* s = new QScatterSeries;
    s->setName(name);
    s->setMarkerShape(shape);
    s->setMarkerSize(9);
    s->setColor(colour);
    s->setBorderColor(colour);
    s->setPointLabelsColor(colour);
    // Labels are clipped to the plot area, so a mark near an edge does not draw its text over the
    // axes.
    s->setPointLabelsClipping(true);
    s->setPointLabelsVisible(true);
    QFont font = s->pointLabelsFont();
    font.setBold(true);
    s->setPointLabelsFont(font);
    return s;
}

// All old labels are removed by name before the new ones are appended, so no label from a previous
// range survives.
void setTicks(QCategoryAxis* axis, const std::vector<TimeTick>& ticks)
{
    const QStringList old = axis->categoriesLabels();
    for (const QString& label : old)
        axis->remove(label);
    for (const TimeTick& t : ticks)
        axis->append(t.label, t.index - 0.5); // between the month's first bar and the bar before it
}

// Every change of a value axis lays out its labels at once, and a change of
// their width lays out the whole chart again. The interval goes first, unheard
// by the axis' items (it would only queue another layout of the chart), so
// that the range then lays the labels out once, for both; a range set before
// its interval would lay out labels at the old interval, hundreds of them when
// the prices differ by that much.
void setValueRange(QValueAxis* axis, const AxisRange& range, double interval)
{
    // When the range is already exact, only the interval changes, unblocked, because no setRange
    // would lay the labels out.
    if (axis->min() == range.min && axis->max() == range.max) {
        axis->setTickInterval(interval); // no range change would lay it out
        return;
    }
    {
        const QSignalBlocker quiet(axis);
        axis->setTickInterval(interval);
    }
    axis->setRange(range.min, range.max);
}

// The value is rounded to a whole number and given English thousands separators. Example:
// 1234567.4 becomes "1,234,567".
QString number(double value) { return QLocale(QLocale::English).toString(qint64(std::llround(value))); }

} // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("チャート"));
    setFocusPolicy(Qt::StrongFocus);
    resize(960, 640);

    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title_->setFont(bold);
    adjustBox_ = new QCheckBox(QStringLiteral("株式分割・併合を修正"), this);
    adjustBox_->setChecked(true);
    adjustBox_->setFocusPolicy(Qt::NoFocus);
    adjustBox_->setToolTip(QStringLiteral("分割・併合の前の株価を修正して表示します（A キー）"));
    // Both the box and the A key end in setAdjusted, so each path rebuilds bars_ the same way.
    connect(adjustBox_, &QCheckBox::toggled, this, [this](bool on) { setAdjusted(on); });
    info_ = new QLabel(this);
    info_->setTextFormat(Qt::PlainText);

    auto* top = new QHBoxLayout;
    top->addWidget(title_, 1);
    top->addWidget(adjustBox_);

    priceChart_ = makeChart();
    volumeChart_ = makeChart();

    // Candles and volume bars are drawn by one item per pane from bars_, not
    // by a series with an object per bar. Limit days keep marks of their own.
    candles_ = new ChartBarsItem(ChartBarsItem::Kind::Candles, bars_, priceChart_);
    volumes_ = new ChartBarsItem(ChartBarsItem::Kind::Volumes, bars_, volumeChart_);
    for (ChartBarsItem* item : {candles_, volumes_})
        item->setZValue(kBarsZ);

    yearHigh_ = makeMarks(QStringLiteral("最高値"), kFuchsia, QScatterSeries::MarkerShapeTriangle);
    yearLow_ = makeMarks(QStringLiteral("最安値"), kBlue, QScatterSeries::MarkerShapeTriangle);
    newHighLow_ = makeMarks(QStringLiteral("新値"), kFuchsia, QScatterSeries::MarkerShapeStar);
    exRights_ = makeMarks(QStringLiteral("権利落ち"), QColor(0, 128, 0), QScatterSeries::MarkerShapeRectangle);
    exRights_->setMarkerSize(6);
    exRights_->setPointLabelsFormat(QStringLiteral("[ｹ]")); // the list's ex-rights mark
    // Limit days in the colours of the list's close cell: fuchsia up; aqua
    // down, with the blue of its text.
    limitUp_ = makeMarks(QStringLiteral("ストップ高"), kFuchsia, QScatterSeries::MarkerShapeRotatedRectangle);
    limitUp_->setPointLabelsFormat(QStringLiteral("S高"));
    limitDown_ = makeMarks(QStringLiteral("ストップ安"), kAqua, QScatterSeries::MarkerShapeRotatedRectangle);
    limitDown_->setBorderColor(kBlue);
    limitDown_->setPointLabelsColor(kBlue);
    limitDown_->setPointLabelsFormat(QStringLiteral("S安"));
    // The six scatter series are the only series in the price chart; candles and volumes are
    // graphics items, not series.
    for (QScatterSeries* s : {yearHigh_, yearLow_, newHighLow_, exRights_, limitUp_, limitDown_})
        priceChart_->addSeries(s);

    priceTime_ = new QCategoryAxis;
    priceTime_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The date labels show only under the volume pane; the price pane's time axis keeps its grid
    // without labels.
    priceTime_->setLabelsVisible(false);
    volumeTime_ = new QCategoryAxis;
    volumeTime_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    priceAxis_ = new QValueAxis;
    priceAxis_->setLabelFormat(QStringLiteral("%.0f"));
    priceAxis_->setTickType(QValueAxis::TicksDynamic);
    // With dynamic ticks anchored at 0, the ticks fall on multiples of the interval.
    priceAxis_->setTickAnchor(0);
    volumeAxis_ = new QValueAxis;
    volumeAxis_->setLabelFormat(QStringLiteral("%.0f"));
    volumeAxis_->setTickType(QValueAxis::TicksDynamic);
    volumeAxis_->setTickAnchor(0);

    priceChart_->addAxis(priceTime_, Qt::AlignBottom);
    priceChart_->addAxis(priceAxis_, Qt::AlignLeft);
    // Every series added above gets both price axes, so the marks' points use bar index against
    // price.
    for (QAbstractSeries* s : priceChart_->series()) {
        s->attachAxis(priceTime_);
        s->attachAxis(priceAxis_);
    }
    volumeChart_->addAxis(volumeTime_, Qt::AlignBottom);
    volumeChart_->addAxis(volumeAxis_, Qt::AlignLeft);

    priceView_ = new QChartView(priceChart_, this);
    volumeView_ = new QChartView(volumeChart_, this);
    for (QChartView* v : {priceView_, volumeView_}) {
        v->setFocusPolicy(Qt::NoFocus);
        v->setMouseTracking(true);
        v->viewport()->setMouseTracking(true);
        // The mouse and wheel over both viewports go to eventFilter, which hovers, scrolls and
        // zooms.
        v->viewport()->installEventFilter(this);
        v->setFrameShape(QFrame::NoFrame);
    }
    for (QChart* c : {priceChart_, volumeChart_}) {
        // Either chart's layout change can move the other's needed margin, so both charts feed
        // alignPlotAreas and placeBarItems.
        connect(c, &QChart::plotAreaChanged, this, &ChartWindow::alignPlotAreas);
        connect(c, &QChart::plotAreaChanged, this, &ChartWindow::placeBarItems);
    }
    // A window laid out for the first time, or resized, has room for another
    // number of date labels.
    connect(volumeChart_, &QChart::plotAreaChanged, this, [this] {
        if (!bars_.empty() && timeTickSlots() != tickSlots_)
            updateTimeTicks();
    });
    const QPen cursorPen(QColor(0, 0, 0, 110), 1, Qt::DashLine);
    priceCursor_ = new QGraphicsLineItem(priceChart_);
    volumeCursor_ = new QGraphicsLineItem(volumeChart_);
    for (QGraphicsLineItem* line : {priceCursor_, volumeCursor_}) {
        line->setPen(cursorPen);
        // The cursors sit above every series and bar item.
        line->setZValue(100);
        line->hide();
    }

    auto* chartPage = new QWidget(this);
    auto* charts = new QVBoxLayout(chartPage);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    charts->addWidget(priceView_, 3);
    charts->addWidget(volumeView_, 1);

    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(chartPage);
    // Page 0 is the charts and page 1 is the message; showsChart and the setCurrentIndex calls
    // depend on this order.
    pages_->addWidget(message_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(info_);
    layout->addWidget(pages_, 1);

    // The endpoint is registered under this class name with the current caption, and its handler
    // answers 0 to every message.
    endpoint_ = std::make_unique<platform::MessageEndpoint>(
        QStringLiteral("TChartForm"), windowTitle(), [](uint32_t, uint64_t, int64_t) { return int64_t(0); });
}

ChartWindow::~ChartWindow() = default;

void ChartWindow::showIssue(ChartIssue issue)
{
    issue_ = std::move(issue);
    // bars_ follows the check box's current state, so a new issue keeps the chosen adjustment.
    bars_ = chartBars(issue_, adjusted());
    viewport_.reset(int(bars_.size()), initialVisibleBars(issue_.barPeriod));
    hovered_ = -1;
    rebuildSeries();
    const QString title = chartTitle(issue_);
    title_->setText(title);
    setWindowTitle(windowTitleOf(title));
    endpoint_->setCaption(windowTitle());
    pages_->setCurrentIndex(0);
    applyViewport();
    // The info line starts on the newest bar.
    showBarInfo(int(bars_.size()) - 1);
}

void ChartWindow::showMessage(const QString& title, const QString& text)
{
    issue_ = ChartIssue{};
    bars_.clear();
    // reset(0, 0) sets all three viewport values to 0, and applyViewport would return early on the
    // empty bars_.
    viewport_.reset(0, 0);
    hovered_ = -1;
    rebuildSeries();
    title_->setText(title);
    setWindowTitle(title.isEmpty() ? QStringLiteral("チャート") : windowTitleOf(title));
    endpoint_->setCaption(windowTitle());
    info_->clear();
    message_->setText(text);
    pages_->setCurrentIndex(1);
}

// When hidden, builds a synthetic issue and shows it. It then renders the widget once with grab
// and finally shows an empty message, leaving no issue behind. A visible window is left untouched.
void ChartWindow::warmUp()
{
    if (isVisible())
        return;
    ChartIssue sample;
    sample.code = 1301;
    sample.name = QStringLiteral("見本");
    sample.market = QStringLiteral("東証１部");
    QDate day(2024, 6, 14);
    // The bars run back from a fixed day, one per weekday; weekends are skipped by stepping
    // further back.
    for (int i = 0; i < quor::kDayBars; ++i) {
        while (day.dayOfWeek() > 5)
            day = day.addDays(-1);
        quor::BarRecord b{};
        b.Close = uint16_t(1000 + (i * 37) % 200);
        b.Open = uint16_t(b.Close - 5);
        b.High = uint16_t(b.Close + 10);
        b.Low = uint16_t(b.Close - 10);
        b.Volume = uint16_t(100 + (i * 13) % 900);
        // A ratio of 50000 gives the sample one ex-rights bar, which barInfo would show as 0.5.
        b.AdjustRatio = i == 60 ? 50000 : 0;
        sample.bars.push_back(b);
        sample.dates.push_back(day.year() * 10000 + day.month() * 100 + day.day());
        day = day.addDays(-1);
    }
    sample.marks.limit.assign(sample.bars.size(), 0);
    sample.marks.limit[0] = 1;
    sample.marks.limit[5] = 2;
    sample.marks.yearHigh = 20;
    sample.marks.yearLow = 40;
    sample.marks.newHighLow = 1;
    showIssue(std::move(sample));
    grab();
    showMessage(QString(), QString());
}

bool ChartWindow::adjusted() const { return adjustBox_->isChecked(); }

void ChartWindow::setAdjusted(bool on)
{
    // A state the box does not have is set on the box; its toggled signal re-enters this method
    // with matching state, which does the work.
    if (adjustBox_->isChecked() != on) {
        adjustBox_->setChecked(on); // comes back here through toggled
        return;
    }
    // After showMessage issue_ has no bars, so there is nothing to redo.
    if (issue_.bars.empty())
        return;
    bars_ = chartBars(issue_, on);
    rebuildSeries();
    applyViewport();
    // A hovered bar keeps its info line; otherwise the info shows the newest bar.
    showBarInfo(hovered_ >= 0 ? hovered_ : int(bars_.size()) - 1);
}

bool ChartWindow::showsChart() const { return pages_->currentIndex() == 0; }
QString ChartWindow::infoText() const { return info_->text(); }
QString ChartWindow::messageText() const { return showsChart() ? QString() : message_->text(); }

void ChartWindow::rebuildSeries()
{
    // The bar items draw from bars_, so they only need a repaint.
    candles_->update();
    volumes_->update();
    for (QScatterSeries* s : {yearHigh_, yearLow_, newHighLow_, exRights_, limitUp_, limitDown_})
        s->clear();
    // marks_ pairs each series with bar indices; placeMarks turns these into points, because their
    // y offset depends on the price range in view.
    marks_.clear();
    if (bars_.empty())
        return;

    std::vector<MarkPoint> exRights, limitUp, limitDown;
    for (size_t i = 0; i < bars_.size(); ++i) {
        const ChartBar& b = bars_[i];
        // A limit of 1 is a limit-up day, marked above the high; 2 is limit-down, marked below the
        // low. Ex-rights marks go below at the second level.
        if (b.limit == 1)
            limitUp.push_back({int(i), true});
        else if (b.limit == 2)
            limitDown.push_back({int(i), false});
        if (b.adjustRatio != 0)
            exRights.push_back({int(i), false, 1});
    }
    marks_.push_back({exRights_, std::move(exRights)});
    marks_.push_back({limitUp_, std::move(limitUp)});
    marks_.push_back({limitDown_, std::move(limitDown)});

    const int n = int(bars_.size());
    // Stored mark indices count back from the newest bar. Example: n 250 and stored 20 give chart
    // index 229; an index outside the bars gives -1 and no mark.
    const auto chartIndex = [n](int stored) { return stored >= 0 && stored < n ? n - 1 - stored : -1; };
    if (const int i = chartIndex(issue_.marks.yearHigh); i >= 0) {
        marks_.push_back({yearHigh_, {{i, true}}});
        // A "*" prefix marks a year high taken from the previous year.
        yearHigh_->setPointLabelsFormat((issue_.marks.yearHighLastYear ? QStringLiteral("*") : QString())
                                        + QStringLiteral("最高値 ") + priceText(bars_[size_t(i)].high));
    }
    if (const int i = chartIndex(issue_.marks.yearLow); i >= 0) {
        marks_.push_back({yearLow_, {{i, false}}});
        yearLow_->setPointLabelsFormat((issue_.marks.yearLowLastYear ? QStringLiteral("*") : QString())
                                       + QStringLiteral("最安値 ") + priceText(bars_[size_t(i)].low));
    }
    // One series serves both the new high and the new low, so its colour and text are set again
    // each time; the mark sits on the newest bar at the second level.
    if (issue_.marks.newHighLow == 1) {
        newHighLow_->setColor(kFuchsia);
        newHighLow_->setPointLabelsColor(kFuchsia);
        newHighLow_->setPointLabelsFormat(QStringLiteral("新高値"));
        marks_.push_back({newHighLow_, {{n - 1, true, 1}}});
    } else if (issue_.marks.newHighLow == 2) {
        newHighLow_->setColor(kBlue);
        newHighLow_->setPointLabelsColor(kBlue);
        newHighLow_->setPointLabelsFormat(QStringLiteral("新安値"));
        marks_.push_back({newHighLow_, {{n - 1, false, 1}}});
    }
}

void ChartWindow::placeMarks(double offset)
{
    for (const auto& [series, points] : marks_) {
        QList<QPointF> at;
        at.reserve(qsizetype(points.size()));
        for (const MarkPoint& p : points) {
            const ChartBar& b = bars_[size_t(p.index)];
            // A label sits above its point: below the low it needs twice the
            // room, and above the high a second level clears the first's label.
            at.append(QPointF(p.index, p.above ? b.high + offset * (1 + 3 * p.level)
                                               : b.low - offset * (2 + 2 * p.level)));
        }
        series->replace(at);
    }
}

// Each chart lays out its own plot area beside its value labels; the chart
// with the narrower labels gets the difference as its left margin, so that a
// candle and its volume bar stand on one vertical line.
void ChartWindow::alignPlotAreas()
{
    // The plot area's left minus the margin is the room the chart's own value labels take.
    const auto labelRoom = [](QChart* c) { return c->plotArea().left() - c->margins().left(); };
    const double price = labelRoom(priceChart_);
    const double volume = labelRoom(volumeChart_);
    const double widest = std::max(price, volume);
    for (const auto& [chart, room] : {std::pair{priceChart_, price}, std::pair{volumeChart_, volume}}) {
        QMargins margins = chart->margins();
        // Example: price labels 50 and volume labels 30 give margins 0 and 20. The resulting
        // plotAreaChanged computes the same value, so the unequal check stops the loop.
        const int left = int(std::lround(widest - room));
        if (margins.left() != left) {
            margins.setLeft(left);
            chart->setMargins(margins);
        }
    }
}

void ChartWindow::placeBarItems()
{
    // The bar items take the plot rectangles, so candles and volume bars stay inside the axes
    // after any layout.
    candles_->setPlotArea(priceChart_->plotArea());
    volumes_->setPlotArea(volumeChart_->plotArea());
}

void ChartWindow::applyViewport()
{
    if (bars_.empty())
        return;
    const int first = viewport_.first();
    const int last = viewport_.last();
    // Room on the right for the newest bar's mark.
    const double right = last + 0.5 + (last == int(bars_.size()) - 1 ? std::max(1.0, viewport_.visible() / 30.0) : 0.0);
    // The months before the range, so that a new range lays out the new labels.
    updateTimeTicks();
    // Each bar i spans i-0.5..i+0.5 on both time axes; the casts reach QValueAxis::setRange, which
    // QCategoryAxis inherits.
    for (QValueAxis* axis : {static_cast<QValueAxis*>(priceTime_), static_cast<QValueAxis*>(volumeTime_)})
        axis->setRange(first - 0.5, right);
    const AxisRange prices = priceRange(bars_, first, last);
    // The price axis allows at most 7 tick intervals and the volume axis at most 3.
    setValueRange(priceAxis_, prices, niceTickStep(prices.max - prices.min, 7));
    placeMarks((prices.max - prices.min) * 0.02);
    const AxisRange volumes = volumeRange(bars_, first, last);
    setValueRange(volumeAxis_, volumes, niceTickStep(volumes.max - volumes.min, 3));
    // The bar items take the range the axes now actually hold, so candles and the axes' grid
    // agree.
    candles_->setRanges(priceTime_->min(), priceTime_->max(), priceAxis_->min(), priceAxis_->max());
    volumes_->setRanges(volumeTime_->min(), volumeTime_->max(), volumeAxis_->min(), volumeAxis_->max());
    // Moving the view moves the hovered bar's x, so its cursor is placed again.
    if (hovered_ >= 0)
        showBarInfo(hovered_);
}

int ChartWindow::timeTickSlots() const
{
    // The width is taken as at least 100 pixels. Example: 900 pixels give 10 labels, and 50 pixels
    // give 100/90, so 1.
    return std::max(1, int(std::max(100.0, volumeChart_->plotArea().width()) / kTickSpacing));
}

void ChartWindow::updateTimeTicks()
{
    tickSlots_ = timeTickSlots();
    const int first = viewport_.first();
    std::vector<TimeTick> ticks = timeTicks(bars_, first, viewport_.last(), issue_.barPeriod, tickSlots_);
    // This start value matches the time axes' minimum, first - 0.5.
    const double start = first - 0.5;
    // Each change of the months queues a layout of both charts; most requests
    // and many moves keep them.
    const auto same = [](const TimeTick& a, const TimeTick& b) { return a.index == b.index && a.label == b.label; };
    // Matching ticks and start leave the axes alone, so no layout is queued.
    if (start == ticksStart_ && std::equal(ticks.begin(), ticks.end(), ticks_.begin(), ticks_.end(), same))
        return;
    setTicks(priceTime_, ticks);
    setTicks(volumeTime_, ticks);
    priceTime_->setStartValue(start);
    volumeTime_->setStartValue(start);
    ticks_ = std::move(ticks);
    ticksStart_ = start;
}

QString ChartWindow::barInfo(int index) const
{
    // An index outside the bars gives an empty text, and showBarInfo then hides both cursors.
    if (index < 0 || index >= int(bars_.size()))
        return {};
    const ChartBar& b = bars_[size_t(index)];
    QString text = QStringLiteral("%1  始値 %2  高値 %3  安値 %4  終値 %5  出来高 %6")
                       .arg(dateText(b.date), priceText(b.open), priceText(b.high), priceText(b.low),
                            priceText(b.close), number(b.volume));
    if (b.limit == 1)
        text += QStringLiteral("  ストップ高");
    else if (b.limit == 2)
        text += QStringLiteral("  ストップ安");
    if (b.adjustRatio != 0)
        text += QStringLiteral("  権利落ち（修正比率 %1）").arg(priceText(b.adjustRatio / 100000.0));
    return text;
}

void ChartWindow::showBarInfo(int index)
{
    const QString text = barInfo(index);
    info_->setText(text);
    if (text.isEmpty()) {
        priceCursor_->hide();
        volumeCursor_->hide();
        return;
    }
    const auto place = [index](QChart* chart, ChartBarsItem* bars, QGraphicsLineItem* line) {
        const QRectF area = chart->plotArea();
        // The bar index is mapped through the bar item into chart coordinates; a bar scrolled out
        // of the plot area hides its line.
        const double x = bars->mapToParent(bars->toPosition(QPointF(index, 0))).x();
        if (x < area.left() || x > area.right()) {
            line->hide();
            return;
        }
        line->setLine(x, area.top(), x, area.bottom());
        line->show();
    };
    place(priceChart_, candles_, priceCursor_);
    place(volumeChart_, volumes_, volumeCursor_);
}

void ChartWindow::keyPressEvent(QKeyEvent* event)
{
    if (bars_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A page is one bar less than the view, so one bar stays in view across the move. Example: 120
    // visible bars give 119.
    const int page = std::max(1, viewport_.visible() - 1);
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left: viewport_.scroll(-step); break;
    case Qt::Key_Right: viewport_.scroll(step); break;
    case Qt::Key_PageUp: viewport_.scroll(-page); break;
    case Qt::Key_PageDown: viewport_.scroll(page); break;
    case Qt::Key_Home: viewport_.toOldest(); break;
    case Qt::Key_End: viewport_.toNewest(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Up: viewport_.zoom(1); break;
    case Qt::Key_Minus:
    case Qt::Key_Down: viewport_.zoom(-1); break;
    // setAdjusted applies the view itself, so this key returns before applyViewport.
    case Qt::Key_A: setAdjusted(!adjusted()); return;
    // Keys not handled here go to QWidget and skip applyViewport.
    default: QWidget::keyPressEvent(event); return;
    }
    applyViewport();
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool price = watched == priceView_->viewport();
    if (!price && watched != volumeView_->viewport())
        return QWidget::eventFilter(watched, event);
    QChartView* view = price ? priceView_ : volumeView_;
    QChart* chart = price ? priceChart_ : volumeChart_;
    ChartBarsItem* bars = price ? candles_ : volumes_;
    // A viewport position goes to the scene, then into the bar item, then to its axis values.
    const auto valueAt = [&](QPointF pos) { return bars->toValue(bars->mapFromScene(view->mapToScene(pos.toPoint()))); };

    if (event->type() == QEvent::MouseMove && !bars_.empty()) {
        const int i = barAt(valueAt(static_cast<QMouseEvent*>(event)->position()).x(), int(bars_.size()));
        // The info and cursor change only for a bar in view that differs from the one already
        // hovered.
        if (i >= viewport_.first() && i <= viewport_.last() && i != hovered_) {
            hovered_ = i;
            showBarInfo(i);
        }
    } else if (event->type() == QEvent::Wheel && !bars_.empty()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (delta.x() != 0 || (wheel->modifiers() & Qt::ShiftModifier)) {
            const int d = delta.x() != 0 ? delta.x() : delta.y();
            // A horizontal wheel or Shift scrolls by whole notches times a tenth of the view.
            // Example: one notch down (-120) with 120 visible bars scrolls 12 bars toward newer
            // ones; a delta under 120 truncates to no move.
            viewport_.scroll(-d / 120 * std::max(1, viewport_.visible() / 10));
        } else if (delta.y() != 0) {
            const QRectF area = chart->plotArea();
            const QPointF at = chart->mapFromScene(view->mapToScene(wheel->position().toPoint()));
            // The anchor is the pointer's fraction across the plot; a plot with no width anchors
            // on the right edge.
            const double anchor = area.width() > 0 ? (at.x() - area.left()) / area.width() : 1.0;
            // Each wheel event zooms at least one step in its direction, even for a delta under
            // one notch.
            viewport_.zoom(delta.y() > 0 ? std::max(1, delta.y() / 120) : std::min(-1, delta.y() / 120), anchor);
        }
        applyViewport();
        // The wheel event is consumed, so the chart view never scrolls it.
        return true;
    } else if (event->type() == QEvent::Leave) {
        // Leaving either view shows the newest bar again.
        hovered_ = -1;
        showBarInfo(int(bars_.size()) - 1);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace chart
