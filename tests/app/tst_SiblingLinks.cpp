// The window-free parts of the links to the suite's tools: the chart
// request's parameters, issue codes from cells, and collecting the codes of
// rows into a registration request.
#include <QtTest>
#include <cstring>
#include <memory>

#include "app/SiblingLinks.h"
#include "quor/issuecode.h"

using app::RowRange;

namespace {

// Code cells of a grid: row r holds `cells[r]`; rows past the end are empty.
std::function<QByteArray(int)> cellsOf(std::vector<QByteArray> cells)
{
    // The lambda keeps its own copy of the cells. A negative row or a row past the end yields an
    // empty QByteArray, so collectRegistrationCodes gets a cell for any row it asks for, and a
    // short vector stands for rows that are still empty.
    return [cells = std::move(cells)](int row) {
        return row >= 0 && size_t(row) < cells.size() ? cells[size_t(row)] : QByteArray();
    };
}

// A grid of `rows` rows (row 0 the header) whose row r holds code 1000 + r % 9000.
std::vector<QByteArray> numberedRows(int rows)
{
    // Row 0 holds a header text that is not a code, so any range that reaches row 0 would meet a
    // cell issueCode rejects.
    std::vector<QByteArray> cells{"ｺｰﾄﾞ"};
    // Row r gets 1000 + r, so row 4990 holds 5990. The modulo only matters from row 9000 on, and
    // it keeps every code at four digits (1000..9999).
    for (int r = 1; r < rows; ++r)
        cells.push_back(QByteArray::number(1000 + r % 9000));
    return cells;
}

// The number a code is held as ("130A" -> 14371).
int held(const char* text)
{
    // Only the parsed number is kept, so expectations follow the parser's numbering instead of
    // repeating it, except where a row states the number outright.
    return quor::parseIssueCode(text).code;
}

// Fills every byte of a fresh request with a marker, so a test can tell which bytes
// collectRegistrationCodes wrote: any byte still holding the marker was left alone.
std::unique_ptr<quor::RegistrationRequest> filledRequest(uint8_t byte)
{
    auto request = std::make_unique<quor::RegistrationRequest>();
    std::memset(static_cast<void*>(request.get()), byte, sizeof *request);
    return request;
}

} // namespace

class TestSiblingLinks : public QObject {
    Q_OBJECT
private slots:
    // The expected word has 5 in the low byte and bit 8 set, which is 261.
    void chartWParamNamesThisTool() { QCOMPARE(app::chartWParam(), uint64_t(5 | (1 << 8))); }

    void chartLParam_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<qint64>("expected");
        // The period sits in the low 16 bits and the code from bit 16 up: 1 | (7203 << 16) =
        // 472055809.
        QTest::newRow("day bars") << 1 << 7203 << true << qint64(1 | (7203 << 16));
        QTest::newRow("week bars") << 2 << 7203 << true << qint64(2 | (7203 << 16));
        QTest::newRow("month bars") << 3 << 9984 << true << qint64(3 | (9984 << 16));
        // Without data only the period is sent, so the code bits stay zero.
        QTest::newRow("no data: code left out") << 1 << 7203 << false << qint64(1);
        QTest::newRow("index code 0") << 2 << 0 << true << qint64(2);
        QTest::newRow("highest code") << 3 << 9999 << true << qint64(3 | (9999LL << 16));
        QTest::newRow("130A, held as 14371") << 1 << held("130A") << true << qint64(1 | (14371LL << 16));
        // 48000 << 16 = 3145728000 is more than an int holds, so the shift must be done in 64
        // bits, hence the LL suffix.
        QTest::newRow("last letter code, 48000") << 2 << held("9Y99") << true << qint64(2 | (48000LL << 16));
    }
    void chartLParam()
    {
        QFETCH(int, period);
        QFETCH(int, code);
        QFETCH(bool, hasData);
        QFETCH(qint64, expected);
        // The int columns are narrowed to uint8_t and uint16_t before the call, so every row must
        // stay in those ranges; 48000 still fits a uint16_t.
        QCOMPARE(app::chartLParam(uint8_t(period), uint16_t(code), hasData), expected);
    }

    void issueCode_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<int>("expected"); // -1: no code
        QTest::newRow("four digits") << QByteArray("7203") << 7203;
        // Leading zeros count among the four characters, so "0101" is accepted and reads as 101.
        QTest::newRow("leading zeros") << QByteArray("0101") << 101;
        QTest::newRow("index 0") << QByteArray("0000") << 0;
        QTest::newRow("highest") << QByteArray("9999") << 9999;
        // Blanks around the code are dropped before the four-character rule is applied.
        QTest::newRow("blanks around") << QByteArray(" 1301 ") << 1301;
        QTest::newRow("letter at the fourth place") << QByteArray("130A") << held("130A");
        QTest::newRow("letter at the second place") << QByteArray("1A00") << held("1A00");
        QTest::newRow("letter code, blanks around") << QByteArray(" 9Y99 ") << 48000;
        // A cell holds the four characters: nothing shorter, longer or signed.
        QTest::newRow("short number") << QByteArray("0") << -1;
        QTest::newRow("plus sign") << QByteArray("+8001") << -1;
        QTest::newRow("empty cell") << QByteArray() << -1;
        QTest::newRow("blank cell") << QByteArray("   ") << -1;
        QTest::newRow("letter at the third place") << QByteArray("72a3") << -1;
        QTest::newRow("lower-case letter") << QByteArray("130a") << -1;
        QTest::newRow("letter no code has") << QByteArray("130B") << -1;
        QTest::newRow("two letters") << QByteArray("9A7A") << -1;
        // The first four characters form a valid code, but a fifth character rejects the whole
        // cell.
        QTest::newRow("the service's five characters") << QByteArray("130A0") << -1;
        QTest::newRow("header") << QByteArray("ｺｰﾄﾞ") << -1;
        QTest::newRow("sign alone") << QByteArray("-") << -1;
        QTest::newRow("negative") << QByteArray("-5") << -1;
        QTest::newRow("beyond the code space") << QByteArray("10000") << -1;
        // A code's held number cannot be typed in its place: "14371" has five characters.
        QTest::newRow("held number of a letter code") << QByteArray("14371") << -1;
        QTest::newRow("very long number") << QByteArray("123456789012345678901234567890") << -1;
        QTest::newRow("decimal point") << QByteArray("72.3") << -1;
    }
    void issueCode()
    {
        QFETCH(QByteArray, cell);
        QFETCH(int, expected);
        const std::optional<uint16_t> code = app::issueCode(cell);
        // Mapping nullopt to -1 lets one int column cover both outcomes.
        QCOMPARE(code ? int(*code) : -1, expected);
    }

    void registrationRows_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Taking all rows ignores the selection and runs from row 1, past the header, to rowCount
        // - 1 = 99.
        QTest::newRow("all rows") << true << 100 << 5 << 7 << 1 << 99;
        QTest::newRow("selection") << false << 100 << 5 << 7 << 5 << 7;
        QTest::newRow("one selected row") << false << 100 << 9 << 9 << 9 << 9;
        // A selection that starts at the header row is clipped to start at row 1.
        QTest::newRow("selection reaching the header") << false << 100 << 0 << 3 << 1 << 3;
        // A grid with only its header gives first 1 and last 0, a range with no rows.
        QTest::newRow("all of a header-only grid") << true << 1 << 0 << 0 << 1 << 0;
    }
    void registrationRows()
    {
        QFETCH(bool, all);
        QFETCH(int, rowCount);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, first);
        QFETCH(int, last);
        const RowRange rows = app::registrationRows(all, rowCount, top, bottom);
        QCOMPARE(rows.first, first);
        QCOMPARE(rows.last, last);
    }

    // 6000 rows: rows 1..5000 are registered, in row order; the rest of the
    // record is zero.
    void rowsAfter5000AreLeftOut()
    {
        // The 0xAB fill makes any unwritten byte of Zero show up in the check below.
        auto request = filledRequest(0xAB);
        QVERIFY(app::collectRegistrationCodes({1, 5999}, cellsOf(numberedRows(6000)), 7, *request));
        QCOMPARE(request->ListNo, uint16_t(7));
        QCOMPARE(request->Count, uint16_t(5000));
        for (int i = 0; i < 5000; ++i)
            QCOMPARE(request->Codes[i], uint16_t(1000 + (i + 1) % 9000));
        for (uint8_t b : request->Zero)
            QCOMPARE(b, uint8_t(0));
    }

    // A selection that starts before row 5000 and ends after it: the rows up
    // to 5000 only.
    void selectionAcrossRow5000()
    {
        // Rows 4990..5010 are asked for, but only 4990..5000 are taken: 11 codes, the last one
        // 1000 + 5000 = 6000.
        auto request = filledRequest(0xAB);
        QVERIFY(app::collectRegistrationCodes({4990, 5010}, cellsOf(numberedRows(6000)), 3, *request));
        QCOMPARE(request->Count, uint16_t(11));
        QCOMPARE(request->Codes[0], uint16_t(1000 + 4990));
        QCOMPARE(request->Codes[10], uint16_t(1000 + 5000 % 9000));
        // Slots past Count must read zero, although the request started filled with 0xAB.
        for (int i = 11; i < quor::kRegistrationCodes; ++i)
            QCOMPARE(request->Codes[i], uint16_t(0));
    }

    void selectionAfterRow5000IsEmpty()
    {
        auto request = filledRequest(0);
        // Every row asked for lies past 5000, so no code is collected, yet the call still
        // succeeds.
        QVERIFY(app::collectRegistrationCodes({5001, 5999}, cellsOf(numberedRows(6000)), 3, *request));
        QCOMPARE(request->Count, uint16_t(0));
    }

    // A row still empty (or any cell without a number) stops everything and
    // leaves the request as it was.
    void rowWithoutNumberRegistersNothing_data()
    {
        QTest::addColumn<int>("badRow");
        QTest::addColumn<QByteArray>("badCell");
        QTest::newRow("first row empty") << 1 << QByteArray();
        QTest::newRow("a later row empty") << 40 << QByteArray();
        QTest::newRow("last row blank") << 99 << QByteArray("    ");
        QTest::newRow("letters") << 50 << QByteArray("abcd");
    }
    void rowWithoutNumberRegistersNothing()
    {
        QFETCH(int, badRow);
        QFETCH(QByteArray, badCell);
        std::vector<QByteArray> cells = numberedRows(100);
        // Only one row is made bad; every other row keeps its valid number.
        cells[size_t(badRow)] = badCell;
        auto request = filledRequest(0x5A);
        // The bad rows include row 99, the last one, so a rejection there must still undo the
        // codes of rows 1..98.
        QVERIFY(!app::collectRegistrationCodes({1, 99}, cellsOf(cells), 3, *request));
        // A second request filled the same way serves as the reference: memcmp over the whole
        // struct shows that no byte was written, not even ListNo.
        const auto untouched = filledRequest(0x5A);
        QVERIFY(std::memcmp(request.get(), untouched.get(), sizeof *request) == 0);
    }

    // Rows of codes with letters among four-digit ones: the request holds the
    // numbers they are held as, in row order.
    void lettersRegisterAsHeldNumbers()
    {
        auto request = filledRequest(0xAB);
        // Rows 1..4 skip the header at index 0; codes with and without letters are mixed.
        QVERIFY(app::collectRegistrationCodes({1, 4}, cellsOf({"ｺｰﾄﾞ", "1309", "130A", "1A00", "2000"}), 2, *request));
        QCOMPARE(request->Count, uint16_t(4));
        QCOMPARE(request->Codes[0], uint16_t(1309));
        QCOMPARE(int(request->Codes[1]), held("130A"));
        QCOMPARE(int(request->Codes[2]), held("1A00"));
        QCOMPARE(request->Codes[3], uint16_t(2000));
        // The slot after the fourth code reads zero, although the request started filled with
        // 0xAB.
        QCOMPARE(request->Codes[4], uint16_t(0));
    }

    // A bad row after row 5000 is never read.
    void badRowAfter5000IsNotRead()
    {
        std::vector<QByteArray> cells = numberedRows(6000);
        // This cell would be rejected if it were read, and it sits at row 5500, past the cut-off.
        cells[5500] = "????";
        auto request = filledRequest(0);
        QVERIFY(app::collectRegistrationCodes({1, 5999}, cellsOf(cells), 1, *request));
        // The call succeeds with the full 5000 codes, so reading stops at row 5000.
        QCOMPARE(request->Count, uint16_t(5000));
    }
};

// These functions need no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSiblingLinks)
#include "tst_SiblingLinks.moc"
