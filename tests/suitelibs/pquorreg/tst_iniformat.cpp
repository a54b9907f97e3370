#include "suitelibs/pquorreg/IniFormat.h"

#include <QTest>

using namespace quorreg;

class TestIniFormat : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsAwkwardText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "MilliSecPerRow" << "1";
        QTest::newRow("empty name and text") << "" << "";
        QTest::newRow("backslashes") << "Path" << "C:\\QUOR\\DATA\\";
        QTest::newRow("line breaks") << "Multi" << "one\ntwo\r\nthree";
        QTest::newRow("equals and brackets in name") << "a=b[c];d" << "x=y";
        QTest::newRow("value looks like a header") << "Head" << "[Other\\Key]";
        QTest::newRow("japanese") << QString::fromUtf8("見出し") << QString::fromUtf8("株価一覧 ～ テスト");
        QTest::newRow("trailing blanks") << "Blank" << "  padded  ";
    }
    void roundTripKeepsAwkwardText()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        RegistryData data;
        RegistryKey& key = data[foldName("Software\\Velkora\\Kabuka")];
        key.path = "Software\\Velkora\\Kabuka";
        key.values.insert(foldName(name), {name, text});
        const RegistryData back = parseIni(writeIni(data));
        QCOMPARE(back.size(), 1);
        const RegistryKey& k = back.first();
        QCOMPARE(k.path, QString("Software\\Velkora\\Kabuka"));
        QCOMPARE(k.values.size(), 1);
        QCOMPARE(k.values.first().name, name);
        QCOMPARE(k.values.first().text, text);
    }

    void groupHeaderIsTheFullKeyPath()
    {
        RegistryData data;
        data[foldName("Software\\Velkora\\Common")] = {"Software\\Velkora\\Common", {{"automousepos", {"AutoMousePos", "1"}}}};
        const QByteArray ini = writeIni(data);
        QVERIFY2(ini.contains("[Software\\Velkora\\Common]\nAutoMousePos=1\n"), ini.constData());
    }

    void damagedLinesAreSkipped()
    {
        const QByteArray ini = "orphan=before any key\n"
                               "[Software\\A]\n"
                               "good=1\n"
                               "no equals sign\n"
                               "dangling=ends with \\\n"
                               "[broken header\n"
                               "lost=after broken header\n"
                               "[Software\\B]\r\n"
                               "; a comment\n"
                               "other=2\r\n";
        const RegistryData data = parseIni(ini);
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.value(foldName("Software\\A")).values.size(), 1);
        QCOMPARE(data.value(foldName("Software\\A")).values.value("good").text, QString("1"));
        QCOMPARE(data.value(foldName("Software\\B")).values.value("other").text, QString("2"));
    }

    void keyPathsAreNormalised_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Software\\Velkora" << "Software\\Velkora";
        QTest::newRow("outer and doubled backslashes") << "\\Software\\\\Velkora\\" << "Software\\Velkora";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only backslashes") << "\\\\" << "";
        QTest::newRow("bracket") << "Soft]ware" << "";
        QTest::newRow("line break") << "Soft\nware" << "";
    }
    void keyPathsAreNormalised()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(normalizeKeyPath(path), expected);
    }
};

QTEST_GUILESS_MAIN(TestIniFormat)
#include "tst_iniformat.moc"
