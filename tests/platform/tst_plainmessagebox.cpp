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
        platform::setPlainMessageHandler({});
        QCOMPARE(seen, QStringList({QString::fromUtf8("PQUORREG.DLLのオープンに失敗しました"), "GetWindowName"}));
    }
};

QTEST_MAIN(TestPlainMessageBox)
#include "tst_plainmessagebox.moc"
