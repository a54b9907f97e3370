/*
 * Checks the pure rules behind the selection dialog. These are the box links between market check
 * boxes, the key filter and Enter padding of the code edits, integer and code-bound parsing, and
 * the ordering of stored bounds. Each rule is a free function from the selection headers, so every
 * slot only calls it on table data and compares the result. Box states travel as ten-character
 * strings through the local boxes and text helpers, so a row reads as the boxes look. Letter codes
 * are held as numbers above the plain four-digit range, and several slots check that this mapping
 * round-trips and sorts in code order.
 */
#include <QtTest>

#include "selection/CodeEditRules.h"
#include "selection/RelatedChecks.h"

using namespace selection;

namespace {
// Boxes as a ten-character text in index order: "1" checked, "0" unchecked, "g" grayed.
MarketBoxes boxes(const char* text)
{
    // Starts every box at the enum's zero value, then reads exactly kMarketCount characters, so
    // each state string in the tables below has ten characters; any character other than '1' or
    // 'g' reads as unchecked.
    MarketBoxes b{};
    for (int i = 0; i < kMarketCount; ++i)
        b[i] = text[i] == '1' ? BoxState::Checked : text[i] == 'g' ? BoxState::Grayed : BoxState::Unchecked;
    return b;
}
QByteArray text(const MarketBoxes& b)
{
    // Inverse of boxes, so a grayed box comes back as 'g' and a result can be compared with the
    // expected string directly.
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
        // Each row gives the clicked box and the whole state before and after, so a rule that
        // touched an unrelated box would fail the comparison.
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Checking 東証全 also checks １部, ２部, 信用 and マザーズ (indices 1, 2, 4, 8); the other boxes are
        // left alone.
        QTest::newRow("check 東証全 checks the group and 信用")
            << 0 << QByteArray("1000000000") << QByteArray("1110100010");
        // Unchecking one member of the group drops 東証全, but 信用 stays checked.
        QTest::newRow("then uncheck ２部 unchecks 東証全 only")
            << 2 << QByteArray("1100100010") << QByteArray("0100100010");
        // ２部 completes the group of １部, ２部 and マザーズ, so 東証全 comes back and 信用 is checked with it.
        QTest::newRow("１部 + マザーズ, check ２部 checks 東証全 and 信用")
            << 2 << QByteArray("0110000010") << QByteArray("1110100010");
        // ＨＣ (index 9) is outside the group, so it stays checked when 東証全 is cleared.
        QTest::newRow("uncheck 東証全 with the group checked clears group and 信用")
            << 0 << QByteArray("0110100011") << QByteArray("0000000001");
        // 信用 is linked from 東証全 but is no group member, so unchecking it leaves 東証全 checked.
        QTest::newRow("uncheck 信用 alone leaves 東証全")
            << 4 << QByteArray("1110000010") << QByteArray("1110000010");
        QTest::newRow("check 信用 alone unchecks nothing else")
            << 4 << QByteArray("0000100000") << QByteArray("0000100000");
        // One member alone does not complete the group, so 東証全 stays as it was.
        QTest::newRow("check １部 alone") << 1 << QByteArray("0100000000") << QByteArray("0100000000");
        QTest::newRow("uncheck マザーズ unchecks 東証全")
            << 8 << QByteArray("1110100000") << QByteArray("0110100000");
        QTest::newRow("no rule for 大証") << 3 << QByteArray("0000000000") << QByteArray("0000000000");
        QTest::newRow("no rule for ＨＣ with the group") << 9 << QByteArray("0110000011")
                                                      << QByteArray("0110000011");
        // A grayed 東証全 is cleared to unchecked rather than kept grayed when the group is not
        // complete.
        QTest::newRow("grayed 東証全 is not checked")
            << 1 << QByteArray("g100000000") << QByteArray("0100000000");
    }
    void related()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        MarketBoxes b = boxes(before.constData());
        // The rule edits the boxes in place, using the clicked index to pick which links apply.
        applyRelatedRule(b, index);
        QCOMPARE(text(b), after);
    }

    // `text` with the key going in at `position` over `selected` characters;
    // `inserted` is what goes in, empty when the key is dropped.
    void keyFilter_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("inserted");
        // Each row gives the edit's text, the caret position and the selection length; the filter
        // returns the character to insert, or nothing when the key is dropped.
        QTest::newRow("digit into empty") << QChar('5') << "" << 0 << 0 << "5";
        QTest::newRow("digit into three") << QChar('5') << "123" << 3 << 0 << "5";
        // Four characters is the limit: with no selection a fifth key is dropped.
        QTest::newRow("fifth digit dropped") << QChar('5') << "1234" << 4 << 0 << "";
        // The selection is replaced, so 4 - 2 + 1 = 3 characters result and the digit is kept.
        QTest::newRow("digit over a selection of a full edit") << QChar('5') << "1234" << 1 << 2 << "5";
        QTest::newRow("digit over the whole full edit") << QChar('0') << "1234" << 0 << 4 << "0";
        // Blanks left by Enter formatting count as characters and are replaced like any selected
        // text.
        QTest::newRow("digit into an Enter-formatted edit's selection") << QChar('7') << "  13" << 0 << 2 << "7";
        // Only ASCII digits count as digits: space, minus and the full-width 5 are all dropped.
        QTest::newRow("space") << QChar(' ') << "" << 0 << 0 << "";
        QTest::newRow("minus") << QChar('-') << "" << 0 << 0 << "";
        QTest::newRow("full-width digit") << QChar(0xFF15) << "" << 0 << 0 << "";
        // Control characters below space and DEL pass even in a full edit, so editing keys keep
        // working.
        QTest::newRow("backspace in a full edit") << QChar(8) << "1234" << 4 << 0 << "\x08";
        QTest::newRow("control key") << QChar(3) << "1234" << 4 << 0 << "\x03";
        QTest::newRow("delete key in a full edit") << QChar(127) << "1234" << 0 << 0 << "\x7f";
        // Codes with letters: the second or the fourth place, one letter.
        QTest::newRow("letter at the fourth place") << QChar('A') << "130" << 3 << 0 << "A";
        QTest::newRow("letter at the second place") << QChar('A') << "1" << 1 << 0 << "A";
        // A lower-case letter is returned as its capital, so the edit only ever holds capitals.
        QTest::newRow("lower case goes in as its capital") << QChar('a') << "130" << 3 << 0 << "A";
        QTest::newRow("lower case at the second place") << QChar('y') << "1" << 1 << 0 << "Y";
        QTest::newRow("digits after a letter") << QChar('0') << "1A" << 2 << 0 << "0";
        // "   1" already has four characters and no selection, so the length limit drops the
        // letter before any letter rule applies.
        QTest::newRow("letter after Enter's blanks") << QChar('A') << "   1" << 4 << 0 << "";
        // Replacing the '3' gives "  1A": the letter lands in the fourth place, so leading blanks
        // do not stop it.
        QTest::newRow("letter into a blank-led edit's selection") << QChar('A') << "  13" << 3 << 1 << "A";
        QTest::newRow("letter at the first place") << QChar('A') << "" << 0 << 0 << "";
        QTest::newRow("letter at the third place") << QChar('A') << "13" << 2 << 0 << "";
        QTest::newRow("letter into a full edit") << QChar('A') << "1300" << 4 << 0 << "";
        // Replacing the last digit of "1300" gives "130A", which is allowed.
        QTest::newRow("letter over the fourth digit") << QChar('A') << "1300" << 3 << 1 << "A";
        QTest::newRow("second letter (two-letter codes are not held)") << QChar('A') << "1A0" << 3 << 0 << "";
        // Inserting before the letter turns "1A" into "21A", which moves the letter to the third
        // place, so the digit is refused.
        QTest::newRow("digit that pushes a letter to the third place") << QChar('2') << "1A" << 0 << 0 << "";
        // Only some letters are code letters: A and Y pass in the rows above, while B, E, I, O, Q,
        // V and Z are refused.
        QTest::newRow("B is no code letter") << QChar('B') << "130" << 3 << 0 << "";
        QTest::newRow("e is no code letter") << QChar('e') << "130" << 3 << 0 << "";
        QTest::newRow("I") << QChar('I') << "130" << 3 << 0 << "";
        QTest::newRow("O") << QChar('O') << "130" << 3 << 0 << "";
        QTest::newRow("Q") << QChar('Q') << "130" << 3 << 0 << "";
        QTest::newRow("V") << QChar('V') << "130" << 3 << 0 << "";
        QTest::newRow("Z") << QChar('Z') << "130" << 3 << 0 << "";
        QTest::newRow("full-width letter") << QChar(0xFF21) << "130" << 3 << 0 << "";
    }
    void keyFilter()
    {
        QFETCH(QChar, key);
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, selected);
        QFETCH(QString, inserted);
        // An empty optional means the key was dropped and maps to the empty string expected for
        // such rows.
        const std::optional<QChar> got = FilterCodeKey(key, text, position, selected);
        QCOMPARE(got ? QString(*got) : QString(), inserted);
    }

    void enter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        // Enter right-aligns a shorter text to four characters with leading blanks; four or more
        // characters pass unchanged, letters included.
        QTest::newRow("13") << "13" << "  13";
        QTest::newRow("empty") << "" << "    ";
        QTest::newRow("full") << "1301" << "1301";
        QTest::newRow("longer stays") << "123456" << "123456";
        QTest::newRow("already padded") << "  13" << "  13";
        QTest::newRow("a code with letters") << "130A" << "130A";
        QTest::newRow("part of one") << "1A" << "  1A";
    }
    void enter()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QCOMPARE(formatCodeOnEnter(text), formatted);
    }

    void hints()
    {
        // Each hint is the code text followed by a fixed Japanese suffix.
        QCOMPARE(firstCodeHint("1301"), QString::fromUtf8("1301から表示開始"));
        QCOMPARE(lastCodeHint("9999"), QString::fromUtf8("9999まで表示"));
    }

    void integer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("valid");
        // Leading blanks are skipped, a single leading minus is allowed, and any trailing
        // character makes the text invalid.
        QTest::newRow("plain") << "1301" << 1301 << true;
        QTest::newRow("leading blanks") << "  13" << 13 << true;
        QTest::newRow("list number") << "  7" << 7 << true;
        QTest::newRow("sign") << "-5" << -5 << true;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("blanks only") << "    " << 0 << false;
        QTest::newRow("trailing blank") << "13 " << 0 << false;
        QTest::newRow("letters") << "12a" << 0 << false;
        QTest::newRow("sign only") << "-" << 0 << false;
        // Values outside the int range are refused rather than wrapped; the rows just inside and
        // just outside it pin the limits.
        QTest::newRow("too large") << "99999999999" << 0 << false;
        QTest::newRow("int32 max") << "2147483647" << 2147483647 << true;
        // The expected value is built from a long long because 2147483648 does not fit in an int
        // before it is negated.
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

    // What a code edit's text gives as a range bound.
    void codeBound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("value");
        // The Form values are cast to int so they fit an int column and compare as plain numbers.
        const int value = int(CodeBound::Form::Value);
        const int noNumber = int(CodeBound::Form::NoNumber);
        const int notCode = int(CodeBound::Form::NotCode);
        const int reserved = int(CodeBound::Form::ReservedForm);
        QTest::newRow("four digits") << "1301" << value << 1301;
        QTest::newRow("Enter-formatted digits") << "  13" << value << 13;
        // A letter code reads as a held number above 9999, for example "130A" gives 14371 and
        // "1A00" gives 15701.
        QTest::newRow("letter at the fourth place") << "130A" << value << 14371;
        QTest::newRow("letter at the second place") << "1A00" << value << 15701;
        // Leading blanks are accepted before a letter code, as they are before digits.
        QTest::newRow("Enter-formatted code") << " 130A" << value << 14371;
        // Empty text and a bare sign give NoNumber with value 0; badly shaped codes give NotCode.
        QTest::newRow("empty") << "" << noNumber << 0;
        QTest::newRow("a sign only") << "-" << noNumber << 0;
        QTest::newRow("part of a code") << "1A" << notCode << 0;
        QTest::newRow("Enter-formatted part") << "  1A" << notCode << 0;
        QTest::newRow("lower case") << "130a" << notCode << 0;
        QTest::newRow("letter at the third place") << "13A0" << notCode << 0;
        QTest::newRow("unused letter") << "130B" << notCode << 0;
        QTest::newRow("full-width letter") << QString::fromUtf8("130Ａ") << notCode << 0;
        // A code with two letters is recognised but reported as ReservedForm, with value 0.
        QTest::newRow("two letters") << "9A7A" << reserved << 0;
    }
    void codeBound()
    {
        QFETCH(QString, text);
        QFETCH(int, form);
        QFETCH(int, value);
        const CodeBound bound = readCodeBound(text);
        QCOMPARE(int(bound.form), form);
        QCOMPARE(bound.value, value);
    }

    // A stored bound as its edit shows it; numbers that are no held code as ever.
    void storedBoundText_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("1301") << 1301 << "1301";
        QTest::newRow("13") << 13 << "13";
        QTest::newRow("130A") << 14371 << "130A";
        QTest::newRow("1A00") << 15701 << "1A00";
        // 48000 is the highest held letter code and shows as "9Y99"; 10000, 48001 and negatives
        // are no letter code and show as plain decimal.
        QTest::newRow("last code with a letter") << 48000 << "9Y99";
        QTest::newRow("the empty slot's number") << 10000 << "10000";
        QTest::newRow("beyond the held codes") << 48001 << "48001";
        QTest::newRow("negative") << -5 << "-5";
    }
    void storedBoundText()
    {
        QFETCH(int, stored);
        QFETCH(QString, text);
        QCOMPARE(codeBoundText(stored), text);
        // Reading the shown text back must give Form::Value with the same number, so a stored
        // bound survives a show-and-reread round trip.
        const CodeBound back = readCodeBound(text);
        QCOMPARE(int(back.form), int(CodeBound::Form::Value));
        QCOMPARE(back.value, stored);
    }

    void boundsInCodeOrder()
    {
        // Code order, whatever numbers the codes are held as; numbers that are no
        // code in their own order, below 0 before every code, from 10000 after every code.
        const QStringList ordered{"-5",   "-1",   "0",    "1309", "130A",  "130Y",
                                  "1310", "1A00", "2000", "9999", "9Y99", "10000", "48001"};
        // Comparing each neighbour pair strictly proves the whole list increases; for example
        // "130A", held as 14371, must still sort between "1309" and "1310".
        for (qsizetype i = 1; i < ordered.size(); ++i)
            QVERIFY2(codeBoundOrder(readCodeBound(ordered[i - 1]).value) < codeBoundOrder(readCodeBound(ordered[i]).value),
                     qPrintable(ordered[i - 1] + " < " + ordered[i]));
    }
};

// Runs the slots without a GUI; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestDialogRules)
#include "tst_dialog_rules.moc"
