// The speed and step dialog's rules: the seconds text, reading numbers, and
// what OK stores, with the fall-back to the opening values.
#include <QtTest>

#include "listwin/SpeedDialogRules.h"

using namespace listwin;

// Each slot checks one pure function from SpeedDialogRules.h with no dialog shown.
class TstSpeedDialogRules : public QObject {
    Q_OBJECT
private slots:
    void secondsText_data()
    {
        // The text is the milliseconds as seconds with exactly three decimals.
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 ms") << 1 << "0.001";
        QTest::newRow("1500 ms") << 1500 << "1.500";
        QTest::newRow("500 ms") << 500 << "0.500";
        QTest::newRow("zero") << 0 << "0.000";
        // 123456 ms gives all of "123.456"; the cut to five characters belongs to speedAtOk's
        // fall-back.
        QTest::newRow("wider than five") << 123456 << "123.456";
        // -20 ms keeps its sign in front of the zero: "-0.020".
        QTest::newRow("negative") << -20 << "-0.020";
    }
    void secondsText()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(secondsPerRowText(ms), text);
    }

    void readDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        // The accepted shape is optional leading blanks, one sign, digits with an optional point
        // and an optional exponent, with nothing after.
        QTest::newRow("plain") << "0.5" << true << 0.5;
        QTest::newRow("whole") << "2" << true << 2.0;
        QTest::newRow("leading blanks") << "  1.25" << true << 1.25;
        QTest::newRow("sign") << "-5" << true << -5.0;
        QTest::newRow("plus sign") << "+3" << true << 3.0;
        QTest::newRow("exponent") << "5e-3" << true << 0.005;
        QTest::newRow("exponent with plus") << "1E+2" << true << 100.0;
        QTest::newRow("point first") << ".5" << true << 0.5;
        QTest::newRow("point last") << "3." << true << 3.0;
        // Overflow reads as infinity and underflow as 0, both still numbers.
        QTest::newRow("huge") << "9e9999" << true << qInf();
        QTest::newRow("tiny") << "1e-9999" << true << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << "   " << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("trailing letters") << "0.5s" << false << 0.0;
        QTest::newRow("trailing blank") << "0.5 " << false << 0.0;
        QTest::newRow("comma") << "0,5" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("two signs") << "--1" << false << 0.0;
        // The word "inf" is refused even though an overflowing exponent can yield infinity.
        QTest::newRow("infinity word") << "inf" << false << 0.0;
        // Only ASCII digits are read; a full-width digit is not a number.
        QTest::newRow("full-width digits") << "１" << false << 0.0;
    }
    void readDecimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const std::optional<double> read = listwin::readDecimal(text);
        QCOMPARE(read.has_value(), isNumber);
        // The value is compared only when a number is expected.
        if (isNumber)
            QCOMPARE(*read, value);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("2.4") << 2.4 << 2;
        QTest::newRow("2.6") << 2.6 << 3;
        // Values outside int32 saturate at its bounds, and infinity gives the maximum.
        QTest::newRow("above the range") << 1e12 << std::numeric_limits<int32_t>::max();
        QTest::newRow("below the range") << -1e12 << std::numeric_limits<int32_t>::min();
        QTest::newRow("infinite") << qInf() << std::numeric_limits<int32_t>::max();
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(listwin::roundHalfEven(value), rounded);
    }

    void speedAtOk_data()
    {
        QTest::addColumn<bool>("fastest");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("speedSw");
        // edit1Text is only set when the edit must show the opening speed again.
        QTest::addColumn<QString>("shownAgain"); // empty: the edit keeps its text
        QTest::newRow("half a second") << false << "0.5" << 40 << 500 << true << "";
        // Anything under 1 ms, negatives included, becomes 1 ms.
        QTest::newRow("below the minimum") << false << "0.0004" << 40 << 1 << true << "";
        QTest::newRow("negative") << false << "-3" << 40 << 1 << true << "";
        QTest::newRow("two seconds") << false << "2" << 40 << 2000 << true << "";
        QTest::newRow("six nines") << false << "999999" << 40 << 999999000 << true << "";
        // "9e9999" reads as infinity, so the milliseconds saturate at INT32_MAX.
        QTest::newRow("beyond 32 bits") << false << "9e9999" << 40 << std::numeric_limits<int32_t>::max() << true
                                        << "";
        // Unreadable or empty text keeps the opening milliseconds and shows them again as seconds.
        QTest::newRow("letters keep the opening speed") << false << "abc" << 1500 << 1500 << true << "1.500";
        QTest::newRow("empty keeps the opening speed") << false << "" << 40 << 40 << true << "0.040";
        // 123456 ms is "123.456", shown again cut to its first five characters, "123.4".
        QTest::newRow("opening text cut to five") << false << "x" << 123456 << 123456 << true << "123.4";
        // Fastest gives 1 ms with speedSw false, whatever the edit holds, and rewrites nothing.
        QTest::newRow("fastest whatever the edit holds") << true << "abc" << 1500 << 1 << false << "";
        QTest::newRow("fastest with a number") << true << "2" << 40 << 1 << false << "";
    }
    void speedAtOk()
    {
        QFETCH(bool, fastest);
        QFETCH(QString, edit1);
        QFETCH(int, initial);
        QFETCH(int, ms);
        QFETCH(bool, speedSw);
        QFETCH(QString, shownAgain);
        const SpeedChoice choice = listwin::speedAtOk(fastest, edit1, initial);
        QCOMPARE(choice.milliSecPerRow, ms);
        QCOMPARE(choice.speedSw, speedSw);
        QCOMPARE(choice.edit1Text.value_or(QString()), shownAgain);
    }

    void stepAtOk_data()
    {
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("shownAgain");
        QTest::newRow("ten") << "10" << 1 << 10 << "";
        QTest::newRow("2.5 to even") << "2.5" << 1 << 2 << "";
        QTest::newRow("3.5 to even") << "3.5" << 1 << 4 << "";
        // Unlike the speed, negative and zero steps are kept.
        QTest::newRow("negative kept") << "-5" << 1 << -5 << "";
        QTest::newRow("zero kept") << "0" << 7 << 0 << "";
        QTest::newRow("letters keep the opening step") << "ab" << 7 << 7 << "7";
        QTest::newRow("empty keeps the opening step") << "" << 7 << 7 << "7";
        QTest::newRow("four characters are read") << "1234" << 7 << 1234 << "";
        // A five-character text expects a step of 1000 and the edit shown again as "12345".
        QTest::newRow("five characters") << "12345" << 12345 << 1000 << "12345";
        // "1e99" fits in four characters and saturates at INT32_MAX.
        QTest::newRow("exponent within four") << "1e99" << 7 << std::numeric_limits<int32_t>::max() << "";
    }
    void stepAtOk()
    {
        QFETCH(QString, edit2);
        QFETCH(int, initial);
        QFETCH(int, step);
        QFETCH(QString, shownAgain);
        const StepChoice choice = listwin::stepAtOk(edit2, initial);
        QCOMPARE(choice.step, step);
        QCOMPARE(choice.edit2Text.value_or(QString()), shownAgain);
    }

    void hints()
    {
        // Each hint puts the given text unchanged into a fixed sentence.
        QCOMPARE(speedHint("0.500"), QStringLiteral("0.500秒に１行移動"));
        QCOMPARE(stepHint("10"), QStringLiteral("10行毎に移動"));
    }
};

// QTEST_GUILESS_MAIN runs the slots with a core application only, since no widget is created.
QTEST_GUILESS_MAIN(TstSpeedDialogRules)
#include "tst_speed_dialog_rules.moc"
