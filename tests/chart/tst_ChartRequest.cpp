// Decoding the chart request: the parameters the list builds decode to its
// tool, period and code; anything no suite tool builds is refused.
#include <QtTest>

#include "app/SiblingLinks.h"
#include "chart/ChartRequest.h"

// Each test passes the three message values, message number, wParam and lParam, to
// chart::decodeChartRequest, which returns an empty value when it refuses them.
class TestChartRequest : public QObject {
    Q_OBJECT

private slots:
    // What the list sends (its own builders) comes back whole.
    void listRequestsDecode_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<int>("decodedCode");
        // In each row but the last, the code decodes unchanged, so decodedCode repeats code.
        QTest::newRow("day") << 1 << 7203 << true << 7203;
        QTest::newRow("week") << 2 << 8002 << true << 8002;
        QTest::newRow("month") << 3 << 1301 << true << 1301;
        QTest::newRow("highest four-digit code") << 1 << 9999 << true << 9999;
        QTest::newRow("130A") << 1 << 14371 << true << 14371;
        QTest::newRow("highest code with a letter (9Y99)") << 1 << 48000 << true << 48000;
        // The list's builder, given hasData false, produces the same lParam that encodeChartLParam
        // gives for code 0, so the chart reads code 0 whatever code was passed in.
        QTest::newRow("no data: code 0") << 2 << 7203 << false << 0;
    }
    void listRequestsDecode()
    {
        QFETCH(int, period);
        QFETCH(int, code);
        QFETCH(bool, hasData);
        QFETCH(int, decodedCode);
        // The parameters come from the list's builders, not from the chart's own encoders, so the
        // test proves the two sides agree on the layout.
        const auto request = chart::decodeChartRequest(6422, app::chartWParam(),
                                                       app::chartLParam(uint8_t(period), uint16_t(code), hasData));
        QVERIFY(request);
        QCOMPARE(int(request->tool), 5);
        QCOMPARE(int(request->barPeriod), period);
        QCOMPARE(int(request->code), decodedCode);
        // Encoding the decoded values must reproduce the list's lParam bit for bit, so the
        // encoders and the list's builders stay in step.
        QCOMPARE(chart::encodeChartLParam(uint8_t(period), uint16_t(decodedCode)),
                 app::chartLParam(uint8_t(period), uint16_t(code), hasData));
        QCOMPARE(chart::encodeChartWParam(5), app::chartWParam());
    }

    void otherToolsDecode()
    {
        // The tool sits in the low byte of wParam with 1 in bits 8-15 (19 | 256 = 275). The period
        // sits in the low byte of lParam and the code from bit 16 up.
        const auto request = chart::decodeChartRequest(6422, 19 | (1 << 8), 3 | (4751 << 16));
        QVERIFY(request);
        QCOMPARE(int(request->tool), 19);
        QCOMPARE(int(request->barPeriod), 3);
        QCOMPARE(int(request->code), 4751);
    }

    void malformedIsRefused_data()
    {
        QTest::addColumn<quint32>("message");
        QTest::addColumn<quint64>("wParam");
        QTest::addColumn<qint64>("lParam");
        // w and l form a valid day request for tool 5 and code 7203, and each row changes one
        // field, so a refusal can only come from that field.
        const quint64 w = 5 | (1 << 8);
        const qint64 l = 1 | (7203 << 16);
        QTest::newRow("another message") << quint32(6423) << w << l;
        QTest::newRow("wParam bits 8-15 not 1") << quint32(6422) << quint64(5 | (2 << 8)) << l;
        QTest::newRow("wParam bits 8-15 zero") << quint32(6422) << quint64(5) << l;
        QTest::newRow("wParam high bits") << quint32(6422) << (w | (quint64(1) << 16)) << l;
        QTest::newRow("wParam beyond 32 bits") << quint32(6422) << (w | (quint64(1) << 40)) << l;
        // Tools 5 and 19 decode in the tests above, while tools 0 and 20 are refused here.
        QTest::newRow("tool 0") << quint32(6422) << quint64(1 << 8) << l;
        QTest::newRow("tool 20") << quint32(6422) << quint64(20 | (1 << 8)) << l;
        QTest::newRow("period 0") << quint32(6422) << w << qint64(7203 << 16);
        QTest::newRow("period 4") << quint32(6422) << w << qint64(4 | (7203 << 16));
        QTest::newRow("period 255") << quint32(6422) << w << qint64(255 | (7203 << 16));
        QTest::newRow("lParam bits 8-15") << quint32(6422) << w << qint64(1 | (1 << 8) | (7203 << 16));
        // Codes 9999, 14371 and 48000 decode in the tests above, while 10000 and anything above
        // 48000 are refused.
        QTest::newRow("code 10000 (the empty slot)") << quint32(6422) << w << qint64(1 | (10000ll << 16));
        QTest::newRow("code 48001 (beyond the held codes)") << quint32(6422) << w << qint64(1 | (48001ll << 16));
        QTest::newRow("code 65535") << quint32(6422) << w << qint64(1 | (65535ll << 16));
        // -1 sets every bit, including bits 8-15 and the bits beyond 32.
        QTest::newRow("negative lParam") << quint32(6422) << w << qint64(-1);
        QTest::newRow("lParam beyond 32 bits") << quint32(6422) << w << (l | (qint64(1) << 32));
    }
    void malformedIsRefused()
    {
        QFETCH(quint32, message);
        QFETCH(quint64, wParam);
        QFETCH(qint64, lParam);
        QVERIFY(!chart::decodeChartRequest(message, wParam, lParam));
    }
};

QTEST_APPLESS_MAIN(TestChartRequest)
#include "tst_ChartRequest.moc"
