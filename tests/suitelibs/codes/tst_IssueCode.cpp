// The one parser of issue codes, the number each is held as, and code order.
#include <QtTest>

#include <algorithm>
#include <set>

#include "quor/issuecode.h"

using namespace quor;

class TestIssueCode : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void everyHeldCodeRoundTrips();
    void codeOrderIsTextOrder();
};

void TestIssueCode::parse_data()
{
    // A code's number is checked only when the text parses as a code; the other forms expect -1,
    // which is never compared.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("code");
    const int code = int(CodeForm::Code), no = int(CodeForm::NotCode), reserved = int(CodeForm::ReservedForm);
    QTest::newRow("four digits") << QByteArray("7203") << code << 7203;
    QTest::newRow("leading zeros") << QByteArray("0001") << code << 1;
    // 9999 parses as a plain number like any other four digits.
    QTest::newRow("9999 is a number as ever") << QByteArray("9999") << code << 9999;
    // Five characters ending in "0" read as the same code as their first four.
    QTest::newRow("service form of four digits") << QByteArray("72030") << code << 7203;
    // The letter codes are numbered from kFirstLetterCode: for "130A", the first digit 1 adds 1 ×
    // 3800, the middle pair "30" adds 30 × 19, and A, the first letter, adds 0.
    QTest::newRow("first letter code") << QByteArray("130A") << code << kFirstLetterCode + 1 * 3800 + 30 * 19;
    QTest::newRow("service form 130A0") << QByteArray("130A0") << code << kFirstLetterCode + 1 * 3800 + 30 * 19;
    // "999Y" adds 9 × 3800 + 99 × 19 + 18, so Y is the last of 19 letters per middle pair; its sum
    // within the digit's block is 1899, just below 1900.
    QTest::newRow("letter at the fourth, last letter") << QByteArray("999Y") << code
                                                      << kFirstLetterCode + 9 * 3800 + 99 * 19 + 18;
    // A letter in the second place takes the upper part of its digit's block: "1A00" is 3800 for
    // the digit plus 1900, right after the 1900 numbers of the letter-in-fourth codes.
    QTest::newRow("letter at the second") << QByteArray("1A00") << code << kFirstLetterCode + 3800 + 1900;
    QTest::newRow("the last code held") << QByteArray("9Y99") << code << kCodeSpace - 1;
    QTest::newRow("0 first with a letter") << QByteArray("000A") << code << kFirstLetterCode;
    // Letters in both the second and the fourth places form a reserved form of their own rather
    // than a code.
    QTest::newRow("both letters: the exchange's reserve") << QByteArray("9A7A") << reserved << -1;
    QTest::newRow("both letters, service form") << QByteArray("9A7A0") << reserved << -1;
    QTest::newRow("letter first") << QByteArray("A300") << no << -1;
    QTest::newRow("letter third") << QByteArray("13A0") << no << -1;
    // These seven letters are outside the 19 in use, in either letter place.
    for (const char* unused : {"130B", "130E", "130I", "130O", "130Q", "130V", "130Z", "1B00", "1Z00"})
        QTest::newRow(qPrintable(QStringLiteral("unused letter %1").arg(QLatin1String(unused)))) << QByteArray(unused) << no << -1;
    QTest::newRow("lower case") << QByteArray("130a") << no << -1;
    QTest::newRow("lower case second") << QByteArray("1a00") << no << -1;
    // A fifth character other than "0" is not a code, whether the rest has letters or only digits.
    QTest::newRow("five characters, not 0 last") << QByteArray("130A1") << no << -1;
    QTest::newRow("five digits, not 0 last") << QByteArray("72031") << no << -1;
    QTest::newRow("three") << QByteArray("130") << no << -1;
    QTest::newRow("six") << QByteArray("130A00") << no << -1;
    QTest::newRow("empty") << QByteArray("") << no << -1;
    QTest::newRow("blank inside") << QByteArray("13 0") << no << -1;
    QTest::newRow("blank around") << QByteArray(" 130A") << no << -1;
    // A market suffix such as ".T" must be taken off before parsing.
    QTest::newRow("market suffix is the caller's") << QByteArray("130A.T") << no << -1;
    QTest::newRow("minus") << QByteArray("-130") << no << -1;
    QTest::newRow("full-width digits") << QByteArray("\xef\xbc\x91\xef\xbc\x93") << no << -1;
}

void TestIssueCode::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, form);
    QFETCH(int, code);
    const ParsedCode parsed = parseIssueCode(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(int(parsed.form), form);
    if (parsed.form == CodeForm::Code)
        QCOMPARE(parsed.code, code);
}

// Every number held turns into its four characters and back; every other number
// reads "????", and the table of code order holds each held code once.
void TestIssueCode::everyHeldCodeRoundTrips()
{
    // Walks every number below kCodeSpace, turning each into its characters and parsing them back.
    for (int code = 0; code < kCodeSpace; ++code) {
        const CodeText text = codeChars(code);
        const ParsedCode parsed = parseIssueCode(std::string_view(text.data(), text.size()));
        // kEmptyCode's characters do not parse as a code, so it is the one number with no round
        // trip.
        if (code == kEmptyCode) {
            QCOMPARE(parsed.form, CodeForm::NotCode);
            continue;
        }
        QVERIFY2(parsed.form == CodeForm::Code && parsed.code == code, qPrintable(QString::number(code)));
        QVERIFY(isHeldCode(code));
    }
    QVERIFY(!isHeldCode(kEmptyCode));
    QVERIFY(!isHeldCode(kCodeSpace));
    QCOMPARE(QByteArray(codeChars(kCodeSpace).data(), 4), QByteArray("????"));
    QCOMPARE(QByteArray(codeChars(-1).data(), 4), QByteArray("????"));
    const auto& order = codesInOrder();
    const std::set<int> distinct(order.begin(), order.end());
    // kCodeSpace numbers less kEmptyCode leave kCodeSpace - 1 codes, each held exactly once in the
    // order table.
    QCOMPARE(int(distinct.size()), kCodeSpace - 1);
    QVERIFY(!distinct.count(kEmptyCode));
}

void TestIssueCode::codeOrderIsTextOrder()
{
    const auto& order = codesInOrder();
    for (size_t i = 1; i < order.size(); ++i) {
        const CodeText a = codeChars(order[i - 1]), b = codeChars(order[i]);
        // Each neighbouring pair in the order table must be strictly ascending by character, and
        // by codeOrderKey as well.
        QVERIFY2(std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()),
                 qPrintable(QStringLiteral("%1 before %2").arg(QLatin1String(a.data(), 4), QLatin1String(b.data(), 4))));
        QVERIFY(codeOrderKey(order[i - 1]) < codeOrderKey(order[i]));
    }
    // Finds a code's position in the order table.
    const auto at = [&](const char* text) {
        const int code = parseIssueCode(text).code;
        return std::find(order.begin(), order.end(), uint16_t(code)) - order.begin();
    };
    // Digits sort before capital letters in text order, so "130A" follows "1309" directly, and
    // "1310" follows "130Y", the last letter.
    QCOMPARE(at("130A"), at("1309") + 1);
    QCOMPARE(at("1310"), at("130Y") + 1);
    // Letter-in-second codes come after every code beginning "19", and "1Y99" comes before "2000".
    QVERIFY(at("199Y") < at("1A00") && at("1Y99") < at("2000"));
    // Letter codes keep their own text order in their numbers too.
    QVERIFY(parseIssueCode("130A").code < parseIssueCode("1A00").code);
    QVERIFY(parseIssueCode("1Y99").code < parseIssueCode("200A").code);
}

QTEST_APPLESS_MAIN(TestIssueCode)
#include "tst_IssueCode.moc"
