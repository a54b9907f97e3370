/*
 * Checks that plain messages reach an installed handler in the order they are sent, and that the
 * message title follows the one set, falling back to the application name once it is set to empty.
 */
#include "platform/PlainMessageBox.h"

#include <QStringList>
#include <QTest>

class TestPlainMessageBox : public QObject {
    Q_OBJECT
private slots:
    void aHandlerReceivesEveryText()
    {
        QStringList seen;
        platform::setPlainMessageHandler([&](const QString& text) { seen << text; });
        platform::plainMessage(QString::fromUtf8("PQUORREG.DLLのオープンに失敗しました"));
        platform::plainMessage("GetWindowName");
        // Clears the handler before comparing, so no later message writes to the local list after
        // it goes out of scope.
        platform::setPlainMessageHandler({});
        QCOMPARE(seen, QStringList({QString::fromUtf8("PQUORREG.DLLのオープンに失敗しました"), "GetWindowName"}));
    }

    void theTitleIsTheOneSet()
    {
        QCOMPARE(platform::plainMessageTitle(), QCoreApplication::applicationName());
        platform::setPlainMessageTitle(QString::fromUtf8("株価一覧 Velkora 1"));
        QCOMPARE(platform::plainMessageTitle(), QString::fromUtf8("株価一覧 Velkora 1"));
        // Setting an empty title brings back the same default seen before any title was set.
        platform::setPlainMessageTitle({});
        QCOMPARE(platform::plainMessageTitle(), QCoreApplication::applicationName());
    }
};

QTEST_MAIN(TestPlainMessageBox)
#include "tst_plainmessagebox.moc"
