/*
 * Checks how fillHasDataTable turns a per-code lookup into a table of 0 and 1. The three lookup
 * functions stand in for the data source, and each test fills the table with 7 or 1 first, so any
 * entry not rewritten would show. The results show 1 for a positive DataNo and 0 for a DataNo of 0
 * or below. Code 9999 and the empty slot are never asked and end up 0.
 */
#include <QtTest>

#include "market/HasDataFill.h"
#include "quor/issuecode.h"
#include "quor/quorerrors.h"

namespace {
// Every code "has data", 9999 included; odd codes report a failure status
// with DataNo 0, code 5 a negative DataNo.
int32_t allCodes(uint16_t code, quor::IndexRecord* record)
{
    // Even codes get a positive DataNo (code 0 gets 1) and report success. Odd codes get DataNo 0
    // together with an error status.
    record->DataNo = static_cast<int16_t>(code % 2 == 0 ? code / 2 + 1 : 0);
    if (code == 5)
        record->DataNo = -3;
    return code % 2 == 0 ? 0 : quor::ErrUnknownCode;
}

int calls = 0;
int emptyAsked = 0;
// Counts the calls and how many of them asked for the empty slot. Both counters are file-level, so
// the test resets them before filling.
int32_t counting(uint16_t code, quor::IndexRecord* record)
{
    ++calls;
    emptyAsked += code == quor::kEmptyCode;
    // 9999 and the empty slot would report data if they were asked, so a 1 in either entry would
    // show that they had been looked up.
    record->DataNo = code == 9999 || code == quor::kEmptyCode ? 1 : 0;
    return 0;
}

// Data for the codes with letters only.
int32_t lettersOnly(uint16_t code, quor::IndexRecord* record)
{
    record->DataNo = quor::isLetterCode(code) ? 1 : 0;
    return 0;
}
} // namespace

class TestHasDataFill : public QObject {
    Q_OBJECT
private slots:
    void entriesFollowDataNo()
    {
        market::HasDataTable table;
        table.fill(7);
        market::fillHasDataTable(&allCodes, table);
        // Code 0 had DataNo 1, code 1 had DataNo 0, and code 5 had DataNo -3, which also gives 0.
        QCOMPARE(int(table[0]), 1);
        QCOMPARE(int(table[1]), 0);
        QCOMPARE(int(table[5]), 0);
        QCOMPARE(int(table[7202]), 1);
        QCOMPARE(int(table[9998]), 1);
        QCOMPARE(int(table[9999]), 0);
    }

    // Every held code is asked once but 9999; the empty slot, no code, never.
    void entry9999IsNeverAsked()
    {
        calls = 0;
        emptyAsked = 0;
        market::HasDataTable table;
        table.fill(1);
        market::fillHasDataTable(&counting, table);
        // kCodeSpace minus the two codes that are never asked: 9999 and the empty slot.
        QCOMPARE(calls, quor::kCodeSpace - 2);
        QCOMPARE(emptyAsked, 0);
        QCOMPARE(int(table[9999]), 0);
        QCOMPARE(int(table[quor::kEmptyCode]), 0);
    }

    void codesWithLettersHaveData()
    {
        market::HasDataTable table;
        table.fill(7);
        market::fillHasDataTable(&lettersOnly, table);
        QCOMPARE(int(table[7203]), 0);
        QCOMPARE(int(table[quor::kEmptyCode]), 0);
        QCOMPARE(int(table[quor::parseIssueCode("130A").code]), 1);
        // The last index of the code space belongs to a code with letters, so the loop reaches the
        // very end of the space.
        QCOMPARE(int(table[quor::kCodeSpace - 1]), 1); // "9Y99", the last one
        int withData = 0;
        for (uint8_t entry : table)
            withData += entry;
        // The sum over the whole table equals the number of letter codes, so every code with
        // letters was set and nothing else was.
        QCOMPARE(withData, quor::kLetterCodes);
    }
};

QTEST_GUILESS_MAIN(TestHasDataFill)
#include "tst_HasDataFill.moc"
