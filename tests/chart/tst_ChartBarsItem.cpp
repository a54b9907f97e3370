// The item that paints a pane's candles or volume bars, over five known bars
// on a plot of 200 x 100 pixels: bodies white rising and dark falling with
// black outlines and wicks, volume bars grey-blue, no bar for a day without
// trade, and nothing of the bars out of view painted beside the plot.
#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include "chart/ChartBarsItem.h"

using chart::ChartBar;
using chart::ChartBarsItem;

namespace {

const QColor kGround(200, 230, 200); // under the item, to tell a white body from nothing
const QRectF kPlot(60, 10, 200, 100);
const QSize kImage(320, 130);

std::vector<ChartBar> fiveBars()
{
    const auto bar = [](double open, double close, double high, double low, double volume) {
        ChartBar b;
        b.open = open;
        b.close = close;
        b.high = high;
        b.low = low;
        b.volume = volume;
        return b;
    };
    return {bar(20, 60, 80, 10, 500),   // rising
            bar(70, 30, 90, 20, 800),   // falling
            bar(50, 50, 60, 40, 0),     // unchanged, no trade
            bar(40, 65, 75, 35, 300),   // rising
            bar(55, 25, 85, 15, 1000)}; // falling
}

QImage render(ChartBarsItem::Kind kind, const std::vector<ChartBar>& bars, double xMin, double xMax, double yMax)
{
    QGraphicsScene scene(QRectF(QPointF(0, 0), kImage));
    auto* item = new ChartBarsItem(kind, bars);
    scene.addItem(item);
    item->setPlotArea(kPlot);
    item->setRanges(xMin, xMax, 0, yMax);
    QImage image(kImage, QImage::Format_RGB32);
    image.fill(kGround);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), kImage), scene.sceneRect());
    return image;
}

// Whether a one-pixel line of `colour` passes at x (its pixel column may
// round to either side of the value's position).
bool lineAt(const QImage& image, int x, int y, const QColor& colour)
{
    return image.pixelColor(x - 1, y) == colour || image.pixelColor(x, y) == colour || image.pixelColor(x + 1, y) == colour;
}

// Pixels of a price (0..100 over the plot's 100 pixels) or a volume (0..1000).
int priceY(double price) { return int(kPlot.bottom() - price); }
int volumeY(double volume) { return int(kPlot.bottom() - volume / 10); }

} // namespace

class TestChartBarsItem : public QObject {
    Q_OBJECT

private slots:
    void paintsTheBarsInView_data()
    {
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<QList<int>>("inView");
        QTest::newRow("all five") << -0.5 << 4.5 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("moved on: the oldest out of view") << 0.5 << 5.5 << QList<int>{1, 2, 3, 4};
        QTest::newRow("zoomed in on two, wide bodies held to 40 pixels") << 0.5 << 2.5 << QList<int>{1, 2};
    }
    void paintsTheBarsInView()
    {
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(QList<int>, inView);
        const std::vector<ChartBar> bars = fiveBars();
        const QImage candles = render(ChartBarsItem::Kind::Candles, bars, xMin, xMax, 100);
        const QImage volumes = render(ChartBarsItem::Kind::Volumes, bars, xMin, xMax, 1000);
        const double column = kPlot.width() / (xMax - xMin);
        const QColor black(Qt::black);

        for (const int i : inView) {
            const ChartBar& b = bars[size_t(i)];
            const int x = int(kPlot.left() + (i - xMin) * column);
            const double upper = std::max(b.open, b.close), lower = std::min(b.open, b.close);
            const QString bar = QStringLiteral("bar %1").arg(i);
            if (b.open != b.close) {
                const QColor body = b.open < b.close ? ChartBarsItem::kRising : ChartBarsItem::kFalling;
                QCOMPARE(candles.pixelColor(x, priceY((b.open + b.close) / 2)), body);
                QCOMPARE(candles.pixelColor(x + 10, priceY((b.open + b.close) / 2)), body);
                // The outline at the body's left edge (0.35 of a column, at most 20 pixels).
                const int left = int(x - std::min(0.35 * column, 20.0));
                QVERIFY2(lineAt(candles, left, priceY((b.open + b.close) / 2), black), qPrintable(bar));
                QCOMPARE(candles.pixelColor(left - 3, priceY((b.open + b.close) / 2)), kGround);
            } else {
                QCOMPARE(candles.pixelColor(x + 6, priceY(b.open)), black); // a body of one line
            }
            QVERIFY2(lineAt(candles, x, priceY((b.high + upper) / 2), black), qPrintable(bar));
            QVERIFY2(lineAt(candles, x, priceY((b.low + lower) / 2), black), qPrintable(bar));
            // A wick is one pixel wide, and nothing stands above the high.
            QVERIFY2(candles.pixelColor(x + 6, priceY((b.high + upper) / 2)) == kGround, qPrintable(bar));
            QVERIFY2(!lineAt(candles, x, priceY(b.high) - 3, black), qPrintable(bar));
            QVERIFY2(!lineAt(candles, x, priceY(b.low) + 3, black), qPrintable(bar));

            if (b.volume > 0) {
                QVERIFY2(volumes.pixelColor(x, volumeY(b.volume / 2)) == ChartBarsItem::kVolume, qPrintable(bar));
                QVERIFY2(volumes.pixelColor(x, volumeY(b.volume) - 3) == kGround, qPrintable(bar));
            } else {
                QVERIFY2(volumes.pixelColor(x, int(kPlot.bottom()) - 2) == kGround, qPrintable(bar)); // no trade
            }
        }

        // Bars out of view leave the sides of the plot alone (a candle's pen
        // may reach one pixel beyond it).
        for (const QImage* image : {&candles, &volumes})
            for (int y = 0; y < kImage.height(); ++y)
                for (int x = 0; x < kImage.width(); ++x)
                    if (x < kPlot.left() - 1 || x > kPlot.right() + 1)
                        QVERIFY2(image->pixelColor(x, y) == kGround,
                                 qPrintable(QStringLiteral("painted at %1,%2").arg(x).arg(y)));
    }

    // Hover reads a bar back from the position the item paints it at.
    void positionsReadBack()
    {
        const std::vector<ChartBar> bars = fiveBars();
        ChartBarsItem item(ChartBarsItem::Kind::Candles, bars);
        item.setPlotArea(kPlot);
        item.setRanges(-0.5, 4.5, 0, 100);
        QCOMPARE(item.pos(), kPlot.topLeft());
        QCOMPARE(item.toPosition(QPointF(2, 25)), QPointF(100, 75));
        QCOMPARE(item.toValue(QPointF(100, 75)), QPointF(2, 25));
    }

    // An empty series or a plot not laid out yet paints nothing.
    void nothingToPaint()
    {
        const std::vector<ChartBar> none;
        const QImage image = render(ChartBarsItem::Kind::Candles, none, -0.5, 4.5, 100);
        QImage ground(kImage, QImage::Format_RGB32);
        ground.fill(kGround);
        QCOMPARE(image, ground);
    }
};

QTEST_MAIN(TestChartBarsItem)
#include "tst_ChartBarsItem.moc"
