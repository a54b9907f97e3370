#include <QtTest>

#include "selection/CodeEditRules.h"
#include "selection/RelatedChecks.h"

using namespace selection;

namespace {
// Boxes as a ten-character text in index order: "1" checked, "0" unchecked, "g" grayed.
MarketBoxes boxes(const char* text)
{
    MarketBoxes b{};
    for (int i = 0; i < kMarketCount; ++i)
        b[i] = text[i] == '1' ? BoxState::Checked : text[i] == 'g' ? BoxState::Grayed : BoxState::Unchecked;
    return b;
}
QByteArray text(const MarketBoxes& b)
{
    QByteArray t;
    for (BoxState s : b)
        t += s == BoxState::Checked ? '1' : s == BoxState::Grayed ? 'g' : '0';
    return t;
}
} // namespace

class TestDialogRules : public QObject {
    Q_OBJECT
private slots:
    // Index order: 東証全 １部 ２部 大証 信用 名証 JASDAQ 外国 マザーズ ＨＣ.
    // `before` is the state right after the click toggled box `index`.
    void related_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("check 東証全 checks the group and 信用")
            << 0 << QByteArray("1000000000") << QByteArray("1110100010");
        QTest::newRow("then uncheck ２部 unchecks 東証全 only")
            << 2 << QByteArray("1100100010") << QByteArray("0100100010");
        QTest::newRow("１部 + マザーズ, check ２部 checks 東証全 and 信用")
            << 2 << QByteArray("0110000010") << QByteArray("1110100010");
        QTest::newRow("uncheck 東証全 with the group checked clears group and 信用")
            << 0 << QByteArray("0110100011") << QByteArray("0000000001");
        QTest::newRow("uncheck 信用 alone leaves 東証全")
            << 4 << QByteArray("1110000010") << QByteArray("1110000010");
        QTest::newRow("check 信用 alone unchecks nothing else")
            << 4 << QByteArray("0000100000") << QByteArray("0000100000");
        QTest::newRow("check １部 alone") << 1 << QByteArray("0100000000") << QByteArray("0100000000");
        QTest::newRow("uncheck マザーズ unchecks 東証全")
            << 8 << QByteArray("1110100000") << QByteArray("0110100000");
        QTest::newRow("no rule for 大証") << 3 << QByteArray("0000000000") << QByteArray("0000000000");
        QTest::newRow("no rule for ＨＣ with the group") << 9 << QByteArray("0110000011")
                                                      << QByteArray("0110000011");
        QTest::newRow("grayed 東証全 is not checked")
            << 1 << QByteArray("g100000000") << QByteArray("0100000000");
    }
    void related()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        MarketBoxes b = boxes(before.constData());
        applyRelatedRule(b, index);
        QCOMPARE(text(b), after);
    }

    void keyFilter_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("passes");
        QTest::newRow("digit into empty") << QChar('5') << 0 << 0 << true;
        QTest::newRow("digit into three") << QChar('5') << 3 << 0 << true;
        QTest::newRow("fifth digit dropped") << QChar('5') << 4 << 0 << false;
        QTest::newRow("digit over a selection of a full edit") << QChar('5') << 4 << 2 << true;
        QTest::newRow("digit over the whole full edit") << QChar('0') << 4 << 4 << true;
        QTest::newRow("letter") << QChar('a') << 0 << 0 << false;
        QTest::newRow("space") << QChar(' ') << 0 << 0 << false;
        QTest::newRow("minus") << QChar('-') << 0 << 0 << false;
        QTest::newRow("full-width digit") << QChar(0xFF15) << 0 << 0 << false;
        QTest::newRow("backspace in a full edit") << QChar(8) << 4 << 0 << true;
        QTest::newRow("control key") << QChar(3) << 4 << 0 << true;
        QTest::newRow("delete key in a full edit") << QChar(127) << 4 << 0 << true;
    }
    void keyFilter()
    {
        QFETCH(QChar, key);
        QFETCH(int, length);
        QFETCH(int, selected);
        QFETCH(bool, passes);
        QCOMPARE(FilterCodeKey(key, length, selected), passes);
    }

    void enter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("13") << "13" << "  13";
        QTest::newRow("empty") << "" << "    ";
        QTest::newRow("full") << "1301" << "1301";
        QTest::newRow("longer stays") << "123456" << "123456";
        QTest::newRow("already padded") << "  13" << "  13";
    }
    void enter()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QCOMPARE(formatCodeOnEnter(text), formatted);
    }

    void hints()
    {
        QCOMPARE(firstCodeHint("1301"), QString::fromUtf8("1301から表示開始"));
        QCOMPARE(lastCodeHint("9999"), QString::fromUtf8("9999まで表示"));
    }

    void integer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "1301" << 1301 << true;
        QTest::newRow("leading blanks") << "  13" << 13 << true;
        QTest::newRow("list number") << "  7" << 7 << true;
        QTest::newRow("sign") << "-5" << -5 << true;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("blanks only") << "    " << 0 << false;
        QTest::newRow("trailing blank") << "13 " << 0 << false;
        QTest::newRow("letters") << "12a" << 0 << false;
        QTest::newRow("sign only") << "-" << 0 << false;
        QTest::newRow("too large") << "99999999999" << 0 << false;
        QTest::newRow("int32 max") << "2147483647" << 2147483647 << true;
        QTest::newRow("int32 min") << "-2147483648" << int(-2147483648LL) << true;
        QTest::newRow("above int32 max") << "2147483648" << 0 << false;
    }
    void integer()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, valid);
        const auto v = integerValue(text);
        QCOMPARE(v.has_value(), valid);
        if (valid)
            QCOMPARE(*v, value);
    }
};

QTEST_GUILESS_MAIN(TestDialogRules)
#include "tst_dialog_rules.moc"
