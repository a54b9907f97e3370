// The scroll timer's interval for a stored speed: never below 1 ms.
#include <QtTest>
#include <climits>

#include "listwin/TimerInterval.h"

// Checks listwin::timerIntervalFor with no GUI, so QTEST_GUILESS_MAIN is enough.
class TstTimerInterval : public QObject {
    Q_OBJECT
private slots:
    void interval_data()
    {
        QTest::addColumn<int>("milliSecPerRow");
        QTest::addColumn<int>("interval");
        // Zero and every negative value down to INT_MIN give 1. Positive values pass through
        // unchanged, up to INT_MAX.
        QTest::newRow("0 from a damaged store") << 0 << 1;
        QTest::newRow("negative") << -1 << 1;
        QTest::newRow("lowest int") << INT_MIN << 1;
        QTest::newRow("fastest") << 1 << 1;
        QTest::newRow("half a second") << 500 << 500;
        QTest::newRow("highest int") << INT_MAX << INT_MAX;
    }
    void interval()
    {
        QFETCH(int, milliSecPerRow);
        QFETCH(int, interval);
        QCOMPARE(listwin::timerIntervalFor(milliSecPerRow), interval);
    }
};

QTEST_GUILESS_MAIN(TstTimerInterval)
#include "tst_timer_interval.moc"
