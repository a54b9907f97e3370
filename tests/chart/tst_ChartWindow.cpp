// The chart window as the receiver drives it over the fake market: hidden
// until asked, one window reused for every request, the bars of the asked
// period with the newest candle and volume bar painted, a plain line for code
// 0 and unknown codes,
// malformed requests ignored, the adjusted and raw views, the marks, and the
// view moved by keys and wheel and read under the mouse.
#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QScatterSeries>
#include <QValueAxis>
#include <QScreen>
#include <QApplication>
#include <QScopeGuard>
#include <QtTest>
#include <cmath>

#include "chart/ChartBarsItem.h"
#include "chart/ChartIdleExit.h"
#include "chart/ChartPlacement.h"
#include "chart/ChartReceiver.h"
#include "platform/WindowMessages.h"
#include "tests/chart/FakeMarket.h"

using chart::ChartWindow;

namespace {

const QString kMenu = QStringLiteral("メニュー Velkora 1");

const chart::ChartBar& barAt(const ChartWindow& w, int index) { return w.bars().at(size_t(index)); }
int barCount(const ChartWindow& w) { return int(w.bars().size()); }

// The chart and view a pane's bars are drawn in.
QChart* chartOf(const chart::ChartBarsItem* item) { return qobject_cast<QChart*>(item->parentObject()); }
QChartView* viewOf(const ChartWindow& w, const chart::ChartBarsItem* item)
{
    for (QChartView* v : w.findChildren<QChartView*>())
        if (v->chart() == chartOf(item))
            return v;
    return nullptr;
}

QValueAxis* axisOf(const chart::ChartBarsItem* item, Qt::Orientation orientation)
{
    const QList<QAbstractAxis*> axes = chartOf(item)->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.at(0));
}

// Where a value of a pane stands in its view's viewport.
QPoint viewPoint(const ChartWindow& w, const chart::ChartBarsItem* item, QPointF value)
{
    return viewOf(w, item)->mapFromScene(item->mapToScene(item->toPosition(value)));
}

// The colour a pane shows at a value, as painted on the screen.
QColor shownAt(const ChartWindow& w, const chart::ChartBarsItem* item, QPointF value)
{
    QChartView* view = viewOf(w, item);
    return view->viewport()->grab().toImage().pixelColor(viewPoint(w, item, value));
}

// Whether a one-pixel line of `colour` passes at a value (the line's pixel
// column may round to either side of the value's position).
bool lineShownAt(const ChartWindow& w, const chart::ChartBarsItem* item, QPointF value, const QColor& colour)
{
    const QImage image = viewOf(w, item)->viewport()->grab().toImage();
    const QPoint at = viewPoint(w, item, value);
    for (int dx = -1; dx <= 1; ++dx)
        if (image.pixelColor(at + QPoint(dx, 0)) == colour)
            return true;
    return false;
}

QScatterSeries* marksNamed(const ChartWindow& w, const QString& name)
{
    for (QScatterSeries* s : w.findChildren<QScatterSeries*>())
        if (s->name() == name)
            return s;
    for (QChartView* v : w.findChildren<QChartView*>())
        for (QAbstractSeries* s : v->chart()->series())
            if (s->name() == name)
                return qobject_cast<QScatterSeries*>(s);
    return nullptr;
}

// Contrast ratio of two colours as WCAG defines it.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `bars` day bars (newest first) about `price`, the newest dated `shift`
// weekdays before the calendar's last day.
chart::ChartIssue sampleIssue(int price, int bars, int shift)
{
    chart::ChartIssue issue;
    issue.code = 7203;
    issue.name = QStringLiteral("試験");
    const fakemarket::Calendar& cal = fakemarket::calendar();
    for (int i = 0; i < bars; ++i) {
        quor::BarRecord b{};
        b.Close = uint16_t(price + (i * 37) % (price / 5));
        b.Open = uint16_t(b.Close - price / 50);
        b.High = uint16_t(b.Close + price / 25);
        b.Low = uint16_t(b.Open - price / 25);
        b.Volume = uint16_t(price / 3 + (i % 7) * 11);
        issue.bars.push_back(b);
        issue.dates.push_back(cal.dates[size_t(i + shift)]);
    }
    issue.marks.limit.assign(issue.bars.size(), 0);
    return issue;
}

} // namespace

class TestChartWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<chart::ChartReceiver> receiver_;

    // Sends a chart request through the message layer, as another program does.
    std::optional<int64_t> ask(uint8_t period, uint16_t code)
    {
        const platform::WindowHandle menu = platform::findWindow(QStringLiteral("TForm1"), kMenu);
        if (menu == 0)
            return std::nullopt;
        return platform::sendMessage(menu, 6422, chart::encodeChartWParam(5), chart::encodeChartLParam(period, code));
    }

    ChartWindow& window() { return *receiver_->window(); }

private slots:
    void init()
    {
        receiver_ = std::make_unique<chart::ChartReceiver>(
            std::make_unique<chart::ChartSource>(fakemarket::procedures(), QString()), kMenu);
        QVERIFY(receiver_->isListening());
    }
    void cleanup() { receiver_.reset(); }

    // The chart program's own end: only with its window closed and no other
    // program of the suite left, and only once it has served one.
    void idleExit()
    {
        QWidget window;
        bool others = false;
        chart::ChartIdleExit exit(&window, [&others] { return others; });
        QSignalSpy idle(&exit, &chart::ChartIdleExit::idle);
        exit.check();
        QCOMPARE(idle.count(), 0); // started by hand, nobody served yet

        others = true;
        exit.check();
        QCOMPARE(idle.count(), 0); // a frame runs

        window.show();
        others = false;
        exit.check();
        QCOMPARE(idle.count(), 0); // the frame ended, but the chart still shows

        window.hide();
        exit.check();
        QCOMPARE(idle.count(), 1);
    }

    void idleExitAfterAChartShown()
    {
        QWidget window;
        chart::ChartIdleExit exit(&window, [] { return false; });
        QSignalSpy idle(&exit, &chart::ChartIdleExit::idle);
        exit.markServed(); // a request came from a program that is gone now
        exit.check();
        QCOMPARE(idle.count(), 1);
    }

    void hiddenUntilAskedMalformedIgnored()
    {
        QVERIFY(receiver_->window());
        QVERIFY(!window().isVisible());
        const platform::WindowHandle menu = platform::findWindow(QStringLiteral("TForm1"), kMenu);
        QVERIFY(menu != 0);
        QCOMPARE(platform::sendMessage(menu, 6422, 5 | (1 << 8), 9 | (fakemarket::kIssue << 16)), int64_t(0));
        QCOMPARE(platform::sendMessage(menu, 6423, 5 | (1 << 8), 1 | (fakemarket::kIssue << 16)), int64_t(0));
        QVERIFY(!window().isVisible());
        QVERIFY(window().issue().bars.empty());
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(window().isVisible());
    }

    // The start's warm-up draws unseen and leaves an empty, hidden window.
    void warmUpLeavesNothingBehind()
    {
        window().warmUp();
        QVERIFY(!window().isVisible());
        QCOMPARE(window().windowTitle(), QStringLiteral("チャート"));
        QVERIFY(window().issue().bars.empty());
        QCOMPARE(barCount(window()), 0);
        QVERIFY(window().infoText().isEmpty());
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(window().showsChart());
        QCOMPARE(barCount(window()), 1000);
        QCOMPARE(window().windowTitle(), QStringLiteral("チャート - 7204 いすゞ自動車 東証１部 日足"));
    }

    void periodsFillTheSeries_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("code");
        QTest::newRow("day") << 1 << 1000 << "チャート - 7204 いすゞ自動車 東証１部 日足" << int(fakemarket::kIssue);
        QTest::newRow("week") << 2 << fakemarket::kWeekBars << "チャート - 7204 いすゞ自動車 東証１部 週足"
                              << int(fakemarket::kIssue);
        QTest::newRow("month") << 3 << fakemarket::kMonthBars << "チャート - 7204 いすゞ自動車 東証１部 月足"
                               << int(fakemarket::kIssue);
        QTest::newRow("a code with letters") << 1 << 1000 << "チャート - 130A 新規上場 東証１部 日足"
                                             << int(fakemarket::kLettered);
    }
    void periodsFillTheSeries()
    {
        QFETCH(int, period);
        QFETCH(int, bars);
        QFETCH(QString, title);
        QFETCH(int, code);
        QCOMPARE(ask(uint8_t(period), uint16_t(code)), int64_t(1));
        QCOMPARE(window().windowTitle(), title);
        QVERIFY(window().showsChart());
        QCOMPARE(barCount(window()), bars);
        // Oldest first: the last bar is the newest.
        const quor::BarRecord newest = fakemarket::dayBar(uint16_t(code), 0);
        QCOMPARE(barAt(window(), bars - 1).close, double(newest.Close));
        // The newest bars in view.
        QCOMPARE(window().viewport().last(), bars - 1);
        QVERIFY(window().infoText().startsWith(QStringLiteral("2024/06/14")));
        // The newest candle's wick and its volume bar are painted where the
        // axes put them.
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        const chart::ChartBar& b = barAt(window(), bars - 1);
        const double upper = std::max(b.open, b.close);
        QVERIFY(b.high > upper);
        QTRY_VERIFY(lineShownAt(window(), window().candleItem(), QPointF(bars - 1, (b.high + upper) / 2), Qt::black));
        QCOMPARE(shownAt(window(), window().volumeItem(), QPointF(bars - 1, b.volume / 2)),
                 chart::ChartBarsItem::kVolume);
    }

    // On a dark desktop palette the axes' labels still read: the charts keep
    // their own light look, as the list does, so their dark labels never
    // stand on the desktop's dark window colour.
    void axisLabelsReadOnADarkPalette()
    {
        const QPalette before = QApplication::palette();
        const QColor dark(50, 50, 50), text(240, 240, 240);
        QApplication::setPalette(QPalette(text, dark, dark.lighter(150), dark.darker(150), dark.darker(130), text,
                                          Qt::white, dark.darker(140), dark));
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QChartView* view = viewOf(window(), window().candleItem());
        QTRY_VERIFY(view->chart()->plotArea().width() > 100); // laid out
        QTest::qWait(50);                                    // and painted
        const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF plot = view->chart()->mapToScene(view->chart()->plotArea()).boundingRect();
        const QRect labels = view->mapFromScene(QRectF(0, plot.top(), plot.left() - 8, plot.height())).boundingRect()
                                 .intersected(image.rect());
        QVERIFY(labels.width() > 5);
        const QColor background = image.pixelColor(labels.left() + 1, labels.top() + 1);
        // The labels' grey text, left of the ticks (a mark's coloured label may
        // reach into the margin).
        double best = 1;
        for (int y = labels.top(); y <= labels.bottom(); ++y)
            for (int x = labels.left(); x <= labels.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 16) {
                    best = std::max(best, contrast(c, background));
                }
            }
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("labels at most %1:1 on %2").arg(best).arg(background.name())));
    }

    void oneWindowForEveryRequest()
    {
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        ChartWindow* first = receiver_->window();
        QCOMPARE(ask(2, fakemarket::kOther), int64_t(1));
        QCOMPARE(receiver_->window(), first);
        QCOMPARE(window().windowTitle(), QStringLiteral("チャート - 8002 西松建設 東証１部 週足"));
        QCOMPARE(barCount(window()), fakemarket::kWeekBars);
        QCOMPARE(ask(1, 0), int64_t(1));
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QCOMPARE(receiver_->window(), first);
        QCOMPARE(barCount(window()), 1000);
        int windows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows += qobject_cast<ChartWindow*>(w) ? 1 : 0;
        QCOMPARE(windows, 1);
        // The window is found in the message layer under its title.
        QVERIFY(platform::findWindow(QStringLiteral("TChartForm"), window().windowTitle()) != 0);
    }

    void noChartShowsALine_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("code 0") << 0 << "チャート" << "この銘柄にはチャートを表示するデータがありません。";
        QTest::newRow("unknown code") << 1234 << "チャート - 1234" << "銘柄コード 1234 のデータはありません。";
        QTest::newRow("code without series") << 1290 << "チャート - 1290" << "銘柄コード 1290 のデータはありません。";
        QTest::newRow("unknown code with letters") << int(quor::parseIssueCode("130C").code) << "チャート - 130C"
                                                   << "銘柄コード 130C のデータはありません。";
    }
    void noChartShowsALine()
    {
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1)); // a chart before: the line replaces it
        QCOMPARE(ask(1, uint16_t(code)), int64_t(1));
        QVERIFY(window().isVisible());
        QVERIFY(!window().showsChart());
        QCOMPARE(window().windowTitle(), title);
        QCOMPARE(window().messageText(), line);
        QCOMPARE(barCount(window()), 0);
        QVERIFY(window().infoText().isEmpty());
    }

    // 10000 is the empty slot of code arrays, no code: nothing of it is read.
    void emptySlotHasNoChart()
    {
        chart::ChartSource source(fakemarket::procedures(), QString());
        QCOMPARE(int(source.load(quor::kEmptyCode, 1).status), int(chart::LoadStatus::NoData));
        QCOMPARE(int(source.load(fakemarket::kLettered, 1).status), int(chart::LoadStatus::Loaded));
    }

    // Before the split (stored position 500) prices are halved in the
    // adjusted view and as stored in the raw one; the newest bar never moves.
    void adjustedAndRawViews()
    {
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(window().adjusted());
        const int n = barCount(window());
        const int before = n - 1 - 600; // stored position 600
        const quor::BarRecord old = fakemarket::dayBar(fakemarket::kIssue, 600);
        const quor::BarRecord newest = fakemarket::dayBar(fakemarket::kIssue, 0);
        QCOMPARE(barAt(window(), before).close, old.Close * 0.5);
        QCOMPARE(barAt(window(), before).high, old.High * 0.5);
        QCOMPARE(barAt(window(), before).volume, old.Volume * 2.0);
        QCOMPARE(barAt(window(), n - 1).close, double(newest.Close));

        QTest::keyClick(&window(), Qt::Key_A); // the raw view
        QVERIFY(!window().adjusted());
        QCOMPARE(barCount(window()), n);
        QCOMPARE(barAt(window(), before).close, double(old.Close));
        QCOMPARE(barAt(window(), before).volume, double(old.Volume));
        QCOMPARE(barAt(window(), n - 1).close, double(newest.Close));

        // The choice stays for the next issue.
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(!window().adjusted());
        QCOMPARE(barAt(window(), before).close, double(old.Close));
        window().setAdjusted(true);
        QCOMPARE(barAt(window(), before).close, old.Close * 0.5);
    }

    void marksShowAsTheListShowsThem()
    {
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        const int n = barCount(window());
        QScatterSeries* up = marksNamed(window(), QStringLiteral("ストップ高"));
        QScatterSeries* down = marksNamed(window(), QStringLiteral("ストップ安"));
        QVERIFY(up && down);
        QCOMPARE(up->color(), QColor(255, 0, 255));
        QCOMPARE(down->color(), QColor(0, 255, 255));
        QCOMPARE(up->count(), 1);
        QCOMPARE(up->at(0).x(), double(n - 1 - fakemarket::kLimitUpAt));
        QVERIFY(up->at(0).y() > barAt(window(), n - 1 - fakemarket::kLimitUpAt).high);
        QCOMPARE(down->count(), 1);
        QCOMPARE(down->at(0).x(), double(n - 1 - fakemarket::kLimitDownAt));
        QVERIFY(down->at(0).y() < barAt(window(), n - 1 - fakemarket::kLimitDownAt).low);

        const chart::ChartMarks& marks = window().issue().marks;
        QScatterSeries* high = marksNamed(window(), QStringLiteral("最高値"));
        QScatterSeries* low = marksNamed(window(), QStringLiteral("最安値"));
        QScatterSeries* exRights = marksNamed(window(), QStringLiteral("権利落ち"));
        QVERIFY(high && low && exRights);
        QCOMPARE(high->count(), 1);
        QCOMPARE(high->at(0).x(), double(n - 1 - marks.yearHigh));
        QVERIFY(high->at(0).y() > barAt(window(), n - 1 - marks.yearHigh).high); // above the candle
        QVERIFY(high->pointLabelsFormat().contains(QStringLiteral("最高値")));
        QCOMPARE(low->count(), 1);
        QCOMPARE(low->at(0).x(), double(n - 1 - marks.yearLow));
        QVERIFY(low->at(0).y() < barAt(window(), n - 1 - marks.yearLow).low); // below the candle
        QCOMPARE(exRights->count(), 1);
        QCOMPARE(exRights->at(0).x(), double(n - 1 - fakemarket::kSplitAt));

        // An exempt issue: no limit marks.
        QCOMPARE(ask(1, fakemarket::kExempt), int64_t(1));
        QCOMPARE(up->count(), 0);
        QCOMPARE(down->count(), 0);
    }

    void keysAndWheelMoveTheView()
    {
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        const chart::ChartViewport& v = window().viewport();
        QCOMPARE(v.first(), 880);
        QTest::keyClick(&window(), Qt::Key_Left);
        QCOMPARE(v.first(), 879);
        QCOMPARE(axisOf(window().candleItem(), Qt::Horizontal)->min(), 878.5);
        QCOMPARE(window().candleItem()->xMin(), 878.5);
        QCOMPARE(window().volumeItem()->xMin(), 878.5);
        QTest::keyClick(&window(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(v.first(), 869);
        QTest::keyClick(&window(), Qt::Key_Home);
        QCOMPARE(v.first(), 0);
        QTest::keyClick(&window(), Qt::Key_End);
        QCOMPARE(v.last(), 999);
        QTest::keyClick(&window(), Qt::Key_Plus);
        QCOMPARE(v.visible(), 96);
        QCOMPARE(v.last(), 999);
        QTest::keyClick(&window(), Qt::Key_Minus);
        QCOMPARE(v.visible(), 120);

        QChartView* view = window().findChildren<QChartView*>().at(0);
        const QPointF centre = view->viewport()->rect().center();
        QWheelEvent in(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &in);
        QCOMPARE(v.visible(), 96);
        QWheelEvent out(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -240), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &out);
        QCOMPARE(v.visible(), 150);
        // The price axis follows the bars in view.
        const chart::AxisRange range = chart::priceRange(window().bars(), v.first(), v.last());
        QValueAxis* prices = axisOf(window().candleItem(), Qt::Vertical);
        QVERIFY(prices);
        QCOMPARE(prices->min(), range.min);
        QCOMPARE(prices->max(), range.max);
        QCOMPARE(window().candleItem()->yMin(), range.min);
        QCOMPARE(window().candleItem()->yMax(), range.max);
    }

    void barUnderTheMouse()
    {
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QChartView* view = viewOf(window(), window().candleItem());
        QVERIFY(view);
        const int n = barCount(window());
        const int index = n - 1 - fakemarket::kLimitUpAt;
        const QPoint at = viewPoint(window(), window().candleItem(), QPointF(index, barAt(window(), index).close));
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        const chart::ChartBar& b = window().bars()[size_t(index)];
        QCOMPARE(window().infoText(),
                 QStringLiteral("%1  始値 %2  高値 %3  安値 %4  終値 %5  出来高 %6  ストップ高")
                     .arg(chart::dateText(b.date))
                     .arg(b.open)
                     .arg(b.high)
                     .arg(b.low)
                     .arg(b.close)
                     .arg(b.volume));
    }

    // The first chart of a window never shown before labels its months once
    // the window is laid out (the plot's width sets how many labels fit).
    void firstChartLabelsItsMonths()
    {
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        auto* time = qobject_cast<QCategoryAxis*>(axisOf(window().volumeItem(), Qt::Horizontal));
        QVERIFY(time);
        // 120 day bars up to 2024-06-14 begin in late December: six month starts in view.
        QTRY_COMPARE(time->categoriesLabels(),
                     QStringList({"2024/01", "2024/02", "2024/03", "2024/04", "2024/05", "2024/06"}));
    }

    // The latest day's new high (low) stands above (below) the other marks of
    // its bar: its marker and label stay inside the plot.
    void newHighAndLowMarksFitThePlot_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("new high") << 1;
        QTest::newRow("new low") << 2;
    }
    void newHighAndLowMarksFitThePlot()
    {
        QFETCH(int, flag);
        chart::ChartIssue issue;
        issue.code = 7203;
        const fakemarket::Calendar& cal = fakemarket::calendar();
        for (int i = 0; i < 120; ++i) {
            // The newest bar is the highest (lowest) of all.
            const int close = flag == 1 ? 1000 - i : 1000 + i;
            quor::BarRecord b{};
            b.Close = b.Open = uint16_t(close);
            b.High = uint16_t(close + 5);
            b.Low = uint16_t(close - 5);
            b.Volume = 100;
            issue.bars.push_back(b);
            issue.dates.push_back(cal.dates[size_t(i)]);
        }
        issue.marks.limit.assign(issue.bars.size(), 0);
        issue.marks.limit[0] = uint8_t(flag); // a limit day's mark on the same bar
        issue.marks.newHighLow = uint8_t(flag);
        window().showIssue(issue);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QScatterSeries* mark = marksNamed(window(), QStringLiteral("新値"));
        QVERIFY(mark);
        QCOMPARE(mark->count(), 1);
        QChart* price = chartOf(window().candleItem());
        QTRY_VERIFY(price->plotArea().height() > 100);
        const QRectF area = price->plotArea();
        const double y = price->mapToPosition(mark->at(0), mark).y();
        const double label = QFontMetricsF(mark->pointLabelsFont()).height();
        QVERIFY2(y - mark->markerSize() / 2 - label >= area.top(),
                 qPrintable(QStringLiteral("mark at %1, plot from %2").arg(y).arg(area.top())));
        QVERIFY2(y + mark->markerSize() / 2 <= area.bottom(),
                 qPrintable(QStringLiteral("mark at %1, plot to %2").arg(y).arg(area.bottom())));
    }

    // A chart looks the same whatever the window showed before: ranges, steps
    // and months are set anew, also where the last chart left some alone.
    void aChartLooksTheSameAfterAnyOther_data()
    {
        QTest::addColumn<int>("fromPrice");
        QTest::addColumn<int>("fromBars");
        QTest::addColumn<int>("fromShift");
        QTest::addColumn<bool>("fromOldest"); // the earlier chart moved to its oldest bars
        QTest::addColumn<int>("toPrice");
        QTest::addColumn<int>("toBars");
        QTest::addColumn<int>("toShift");
        QTest::newRow("cheap to dear") << 100 << 300 << 0 << false << 30000 << 300 << 0;
        QTest::newRow("dear to cheap") << 30000 << 300 << 0 << false << 100 << 300 << 0;
        QTest::newRow("other months") << 1000 << 300 << 0 << false << 1000 << 300 << 25;
        QTest::newRow("after a move to the oldest") << 1000 << 1000 << 0 << true << 1000 << 1000 << 0;
        QTest::newRow("the same again") << 1000 << 300 << 0 << false << 1000 << 300 << 0;
    }
    void aChartLooksTheSameAfterAnyOther()
    {
        QFETCH(int, fromPrice);
        QFETCH(int, fromBars);
        QFETCH(int, fromShift);
        QFETCH(bool, fromOldest);
        QFETCH(int, toPrice);
        QFETCH(int, toBars);
        QFETCH(int, toShift);
        const chart::ChartIssue to = sampleIssue(toPrice, toBars, toShift);
        // Laid out before its first chart, as the other is, so that both place
        // the line of the newest bar.
        ChartWindow fresh;
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.showIssue(to);

        ChartWindow reused;
        reused.showIssue(sampleIssue(fromPrice, fromBars, fromShift));
        reused.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reused));
        if (fromOldest)
            QTest::keyClick(&reused, Qt::Key_Home);
        QCoreApplication::processEvents();
        reused.showIssue(to);
        QCOMPARE(reused.size(), fresh.size());
        QTRY_VERIFY(reused.grab().toImage() == fresh.grab().toImage());
    }

    // Price and volume charts share one time axis on screen, whichever of
    // their value labels is wider.
    void plotsShareTheTimeAxis_data()
    {
        QTest::addColumn<int>("close");
        QTest::addColumn<int>("volume");
        QTest::newRow("wide volume labels") << 100 << 60000;
        QTest::newRow("wide price labels") << 30000 << 5;
    }
    void plotsShareTheTimeAxis()
    {
        QFETCH(int, close);
        QFETCH(int, volume);
        chart::ChartIssue issue;
        issue.code = 7203;
        issue.name = QStringLiteral("試験");
        const fakemarket::Calendar& cal = fakemarket::calendar();
        for (int i = 0; i < 60; ++i) {
            quor::BarRecord b{};
            b.Close = uint16_t(close + i % 7);
            b.Open = b.Low = uint16_t(close);
            b.High = uint16_t(close + 9);
            b.Volume = uint16_t(volume - i % 3);
            issue.bars.push_back(b);
            issue.dates.push_back(cal.dates[size_t(i)]);
        }
        window().showIssue(issue);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        const QList<QChartView*> views = window().findChildren<QChartView*>();
        QCOMPARE(views.size(), 2);
        const auto edges = [&](QChartView* v) {
            const QRectF area = v->chart()->plotArea();
            const QPoint left = v->mapTo(&window(), v->mapFromScene(v->chart()->mapToScene(area.topLeft())));
            const QPoint right = v->mapTo(&window(), v->mapFromScene(v->chart()->mapToScene(area.topRight())));
            return std::pair{left.x(), right.x()};
        };
        QTRY_VERIFY2(std::abs(edges(views[0]).first - edges(views[1]).first) <= 1,
                     qPrintable(QStringLiteral("left edges %1 and %2").arg(edges(views[0]).first).arg(edges(views[1]).first)));
        QVERIFY(std::abs(edges(views[0]).second - edges(views[1]).second) <= 1);
    }

    // The chart window comes up wholly on the screen that shows the list, over
    // the list's frame: client rectangles for a 960 x 640 chart with a frame
    // of 1, 30, 1, 1 (outer 962 x 671) unless said otherwise.
    void placement_data()
    {
        QTest::addColumn<QList<QRect>>("screens"); // available areas, the primary first
        QTest::addColumn<QRect>("list");           // null: none known
        QTest::addColumn<QMargins>("decoration");
        QTest::addColumn<QRect>("expected");
        const QMargins frame(1, 30, 1, 1);
        const QRect fullHd(0, 0, 1920, 1050); // a 30-pixel panel at the bottom
        QTest::newRow("1920x1080, list in the middle")
            << QList<QRect>{fullHd} << QRect(192, 150, 1536, 760) << frame << QRect(480, 225, 960, 640);
        QTest::newRow("1920x1080, list low: kept above the panel")
            << QList<QRect>{fullHd} << QRect(100, 700, 800, 600) << frame << QRect(20, 409, 960, 640);
        QTest::newRow("1920x1080, list at the right edge")
            << QList<QRect>{fullHd} << QRect(1500, 100, 800, 600) << frame << QRect(959, 95, 960, 640);
        QTest::newRow("3840x2160, list at 1920,895")
            << QList<QRect>{QRect(0, 0, 3840, 2160)} << QRect(1920, 895, 1536, 864) << frame
            << QRect(2208, 1022, 960, 640);
        QTest::newRow("second screen to the right")
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)} << QRect(2200, 100, 1000, 700)
            << frame << QRect(2220, 145, 960, 640);
        QTest::newRow("list across two screens: the one it covers most")
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 200, 1920, 1080)} << QRect(1500, 50, 1200, 200)
            << frame << QRect(959, 30, 960, 640);
        QTest::newRow("screen left of the primary")
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)} << QRect(-1200, 100, 800, 600)
            << frame << QRect(-1279, 95, 960, 640);
        QTest::newRow("screen above the primary")
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(0, -1080, 1920, 1080)} << QRect(0, -1000, 1920, 900)
            << frame << QRect(480, -855, 960, 640);
        QTest::newRow("small screen: shrunk to it")
            << QList<QRect>{QRect(0, 0, 800, 600)} << QRect(0, 0, 800, 600) << frame << QRect(1, 30, 798, 569);
        QTest::newRow("no list: the primary's middle")
            << QList<QRect>{QRect(1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)} << QRect() << frame
            << QRect(2400, 235, 960, 640);
        QTest::newRow("list off every screen: the primary")
            << QList<QRect>{fullHd} << QRect(5000, 5000, 800, 600) << frame << QRect(959, 409, 960, 640);
        QTest::newRow("no window frame")
            << QList<QRect>{QRect(0, 0, 1920, 1080)} << QRect(0, 0, 1920, 1080) << QMargins() << QRect(480, 220, 960, 640);
        QTest::newRow("no screen") << QList<QRect>{} << QRect(0, 0, 800, 600) << frame << QRect();
    }
    void placement()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, list);
        QFETCH(QMargins, decoration);
        QFETCH(QRect, expected);
        const QRect placed = chart::chartWindowGeometry(list.isNull() ? std::nullopt : std::optional<QRect>(list),
                                                        decoration, QSize(960, 640), screens);
        QCOMPARE(placed, expected);
        if (!placed.isNull())
            QVERIFY(std::any_of(screens.begin(), screens.end(),
                                [&](const QRect& s) { return s.contains(placed.marginsAdded(decoration)); }));
    }

    void placementArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("rect"); // null: not read
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<bool>("marginsRead");
        QTest::newRow("plain") << "10,20,300,400" << QRect(10, 20, 300, 400) << QMargins(10, 20, 300, 400) << true;
        QTest::newRow("negative place, blanks") << " -5, 7 ,1,1" << QRect(-5, 7, 1, 1) << QMargins() << false;
        QTest::newRow("three numbers") << "1,2,3" << QRect() << QMargins() << false;
        QTest::newRow("five numbers") << "1,2,3,4,5" << QRect() << QMargins() << false;
        QTest::newRow("words") << "a,b,c,d" << QRect() << QMargins() << false;
        QTest::newRow("empty rectangle") << "0,0,0,10" << QRect() << QMargins(0, 0, 0, 10) << true;
        QTest::newRow("beyond any desktop") << "0,0,2000000,10" << QRect() << QMargins() << false;
        QTest::newRow("overflowing") << "0,0,99999999999,10" << QRect() << QMargins() << false;
        QTest::newRow("frame widths") << "1,30,1,1" << QRect(1, 30, 1, 1) << QMargins(1, 30, 1, 1) << true;
        QTest::newRow("too wide a frame") << "0,5000,0,0" << QRect() << QMargins() << false;
    }
    void placementArguments()
    {
        QFETCH(QString, text);
        QFETCH(QRect, rect);
        QFETCH(QMargins, margins);
        QFETCH(bool, marginsRead);
        const std::optional<QRect> r = chart::parseRectArgument(text);
        QCOMPARE(r.has_value(), !rect.isNull());
        if (r)
            QCOMPARE(*r, rect);
        const std::optional<QMargins> m = chart::parseMarginsArgument(text);
        QCOMPARE(m.has_value(), marginsRead);
        if (m)
            QCOMPARE(*m, margins);
    }

    // The first chart comes up on the screen, over the list; a later one stays
    // where the user put the window.
    void firstChartComesUpOverTheList()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect list(screen.right() - 599, screen.bottom() - 399, 600, 400); // in the lower right corner
        // The widths of a window's frame here, as the list passes its own.
        QWidget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        const QRect outer = probe.frameGeometry(), client = probe.geometry();
        receiver_->setListFrame(list, QMargins(client.left() - outer.left(), client.top() - outer.top(),
                                               outer.right() - client.right(), outer.bottom() - client.bottom()));
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        const QRect placed = window().frameGeometry();
        QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                         .arg(placed.x())
                                                         .arg(placed.y())
                                                         .arg(placed.width())
                                                         .arg(placed.height())));
        QVERIFY(placed.intersects(list));
        const QPoint moved = placed.topLeft() + QPoint(-10, -10);
        window().move(moved);
        window().hide();
        QCOMPARE(ask(1, fakemarket::kIssue), int64_t(1));
        QCOMPARE(window().pos(), moved);
    }
};

QTEST_MAIN(TestChartWindow)
#include "tst_ChartWindow.moc"
