// The command-line tools' text for a PQUORSTD code: its meaning, the store file
// where the code is about it, what to do, and the number.
#include <QSet>
#include <QtTest>

#include "quor/quorerrors.h"
#include "suite/StoreErrorText.h"

namespace {
const QString kStore = QStringLiteral("/home/u/.local/share/Velkora/market.db");
const int kCodes[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};
} // namespace

class TestStoreErrorText : public QObject {
    Q_OBJECT
private slots:
    void everyCodeHasItsOwnText()
    {
        QSet<QString> texts;
        for (int code : kCodes) {
            const QString text = suite::storeErrorText(code, kStore);
            QVERIFY2(text.contains(QStringLiteral("(error %1)").arg(code)), qPrintable(text));
            QCOMPARE(text.contains(kStore), quor::isStoreFileError(code));
            texts.insert(text);
        }
        QCOMPARE(texts.size(), int(std::size(kCodes)));
    }

    void damageSaysTheWayBack_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("damaged") << int(quor::ErrDatabaseDamaged);
        QTest::newRow("damaged in a part") << int(quor::ErrDatabasePartDamaged);
    }
    void damageSaysTheWayBack()
    {
        QFETCH(int, code);
        const QString text = suite::storeErrorText(code, kStore);
        QVERIFY2(text.contains(QStringLiteral("damaged")) && text.contains(QStringLiteral("velkora-import")),
                 qPrintable(text));
        QVERIFY(!suite::storeErrorText(quor::ErrDatabaseDenied, kStore).contains(QStringLiteral("damaged")));
    }

    void unknownCodeGivesTheNumber()
    {
        QVERIFY(suite::storeErrorText(150, kStore).contains(QStringLiteral("150")));
    }
};

QTEST_GUILESS_MAIN(TestStoreErrorText)
#include "tst_StoreErrorText.moc"
