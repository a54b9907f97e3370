// The command-line tools' text for a PQUORSTD code: its meaning, the store file
// where the code is about it, what to do, and the number.
#include <QSet>
#include <QtTest>

#include "quor/quorerrors.h"
#include "suite/StoreErrorText.h"

namespace {
// A store file path: texts for codes about the store file must contain it verbatim, and all others
// must leave it out.
const QString kStore = QStringLiteral("/home/u/.local/share/Velkora/market.db");
// The seventeen codes 101 to 117, each of which must have wording of its own.
const int kCodes[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117};
} // namespace

class TestStoreErrorText : public QObject {
    Q_OBJECT
private slots:
    void everyCodeHasItsOwnText()
    {
        QSet<QString> texts;
        for (int code : kCodes) {
            const QString text = suite::storeErrorText(code, kStore);
            // Every text carries its code in the form "(error N)".
            QVERIFY2(text.contains(QStringLiteral("(error %1)").arg(code)), qPrintable(text));
            // The path appears exactly when quor::isStoreFileError says the code concerns the
            // store file, so a path missing from a store text, or present in any other, fails
            // here.
            QCOMPARE(text.contains(kStore), quor::isStoreFileError(code));
            texts.insert(text);
        }
        // Seventeen distinct texts for seventeen codes: no two codes share wording.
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
        // A refused store is never described as damaged.
        QVERIFY(!suite::storeErrorText(quor::ErrDatabaseDenied, kStore).contains(QStringLiteral("damaged")));
    }

    // A server's store that cannot be read says which cause and what mends it,
    // each in words of its own.
    void serverCausesSayTheirRemedy_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("remedy");
        QTest::newRow("not reached") << int(quor::ErrNoDatabase) << "start the server or check the host, port";
        QTest::newRow("role or password refused") << int(quor::ErrDatabaseDenied) << "~/.pgpass";
        QTest::newRow("may not read") << int(quor::ErrStoreNotPermitted) << "GRANT SELECT";
        QTest::newRow("tables missing") << int(quor::ErrStoreIncomplete) << "restore the store";
    }
    void serverCausesSayTheirRemedy()
    {
        QFETCH(int, code);
        QFETCH(QString, remedy);
        // A server description stands where a file path would otherwise be, and the text must
        // repeat it.
        const QString server = QStringLiteral("PostgreSQL server db.example:5432, database velkora");
        const QString text = suite::storeErrorText(code, server);
        QVERIFY2(text.contains(server) && text.contains(remedy), qPrintable(text));
        // Each remedy belongs to one cause alone: for example, "~/.pgpass" must be absent from the
        // texts of the other three server causes.
        for (int other : {int(quor::ErrNoDatabase), int(quor::ErrDatabaseDenied), int(quor::ErrStoreNotPermitted),
                          int(quor::ErrStoreIncomplete)})
            if (other != code)
                QVERIFY2(!suite::storeErrorText(other, server).contains(remedy), qPrintable(text));
    }

    void refusedStoreConfNamesTheFileAndWhy()
    {
        const QString conf = QStringLiteral("/home/u/.local/share/Velkora/store.conf (not a regular file)");
        const QString text = suite::storeErrorText(quor::ErrStoreConfInvalid, conf);
        QVERIFY2(text.contains(conf) && text.contains(QStringLiteral("store.conf cannot be used")), qPrintable(text));
        // The store.conf text names that file and its reason, and never the market.db store.
        QVERIFY(!text.contains(QStringLiteral("market.db")));
    }

    void unknownCodeGivesTheNumber()
    {
        // 150 lies outside the known codes, yet its number still shows in the text.
        QVERIFY(suite::storeErrorText(150, kStore).contains(QStringLiteral("150")));
    }
};

QTEST_GUILESS_MAIN(TestStoreErrorText)
#include "tst_StoreErrorText.moc"
