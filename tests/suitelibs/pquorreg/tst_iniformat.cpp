/*
 * Unit tests for IniDocument and normalizeKeyPath. Each case builds a document with setValue,
 * removeKey or parse, then checks value, keyPaths or the bytes from serialize. Together the cases
 * require that bytes a change does not touch come back exactly, that key paths and value names
 * match in any letter case, and that a changed value keeps its line and its stored spelling. They
 * also require that malformed lines stay in the text but are never read as values.
 */
#include "suitelibs/pquorreg/IniFormat.h"

#include <QTest>

using namespace quorreg;

namespace {

// The key path shared by most cases, in the spelling the edited group is expected to carry.
const QString kKey = QStringLiteral("Software\\Velkora\\Kabuka");

} // namespace

class TestIniFormat : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsAwkwardText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "MilliSecPerRow" << "1";
        // An empty name with empty text must still read back as a present value, not as
        // std::nullopt.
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
        IniDocument doc;
        // The document starts empty, so each row is a real change and setValue reports true.
        QVERIFY(doc.setValue(kKey, name, text));
        // Serialising and parsing again must give the one group, the exact text and identical
        // bytes, so whatever serialize does to backslashes, line breaks, '=' and brackets, parse
        // has to undo it.
        const IniDocument back = IniDocument::parse(doc.serialize());
        QCOMPARE(back.keyPaths(), QStringList{kKey});
        QCOMPARE(back.value(kKey, name), std::optional<QString>(text));
        QCOMPARE(back.serialize(), doc.serialize());
    }

    void groupHeaderIsTheFullKeyPath()
    {
        IniDocument doc;
        doc.setValue("Software\\Velkora\\Common", "AutoMousePos", "1");
        const QByteArray ini = doc.serialize();
        // The header is the whole backslash path in brackets, followed directly by the name=value
        // line with LF line ends.
        QVERIFY2(ini.contains("[Software\\Velkora\\Common]\nAutoMousePos=1\n"), ini.constData());
    }

    void damagedLinesAreNotRead()
    {
        // One line of each kind parse cannot use: a value before any header, a line without '=', a
        // value ending in a lone backslash, a header missing its bracket together with the line
        // after it, and a comment, mixed with CRLF ends.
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
        const IniDocument doc = IniDocument::parse(ini);
        // The broken header opens no group, so only the two well-formed headers become key paths
        // and 'lost' belongs to neither of them.
        QCOMPARE(doc.keyPaths(), QStringList({"Software\\A", "Software\\B"}));
        QCOMPARE(doc.value("Software\\A", "good"), std::optional<QString>("1"));
        QCOMPARE(doc.value("Software\\A", "dangling"), std::nullopt);
        QCOMPARE(doc.value("Software\\B", "other"), std::optional<QString>("2"));
        QCOMPARE(doc.value("Software\\B", "lost"), std::nullopt);
        // Unchanged, the document is the file byte for byte.
        QCOMPARE(doc.serialize(), ini);
    }

    // Another tool's lines survive our changes byte for byte and in place.
    void changesKeepWhatTheyDoNotTouch_data()
    {
        QTest::addColumn<QByteArray>("kept"); // lines before our key's group
        const QByteArray cp932Title = QByteArray("Title=") + QByteArray("\x93\xfa\x96\x7b"); // 日本 in CP932
        // A value in another encoding must be written back as the same bytes.
        QTest::newRow("CP932 value") << QByteArray("[Software\\Velkora\\Tool5]\n" + cp932Title + "\n\n");
        // The unclosed header opens no group, so Keep and MarKetNo belong to no group and have to
        // stay where they are.
        QTest::newRow("header without its bracket")
            << QByteArray("[Software\\Velkora\\Tool5\nKeep=1\nMarKetNo=3\n\n");
        QTest::newRow("comments, odd lines, CRLF")
            << QByteArray("; written by hand\r\n[Software\\Other]\r\nnot a value\r\nx=\\\n\n");
        QTest::newRow("lines before any group") << QByteArray("stray=1\n\n");
    }
    void changesKeepWhatTheyDoNotTouch()
    {
        QFETCH(QByteArray, kept);
        const QByteArray ours = "[Software\\Velkora\\Kabuka]\nStep=1\n";
        // Our group is parsed after the kept lines, so out.startsWith(kept) shows that every edit
        // landed inside or after our group.
        IniDocument doc = IniDocument::parse(kept + ours);
        QVERIFY(doc.setValue(kKey, "Step", "5"));
        QVERIFY(doc.setValue(kKey, "DWM", "2"));
        // This key path is not yet in the file, so a new group is made for it, and it must be
        // placed after the kept bytes.
        QVERIFY(doc.setValue("Software\\Velkora\\Kabuka\\Default\\Toolbar971", "Rev", "1"));
        const QByteArray out = doc.serialize();
        QVERIFY2(out.startsWith(kept), out.constData());
        // Step is changed in place, and the new name DWM follows it directly inside the same
        // group.
        QVERIFY2(out.contains("[Software\\Velkora\\Kabuka]\nStep=5\nDWM=2\n"), out.constData());
        // And after a removal of a key of ours.
        QVERIFY(doc.removeKey("Software\\Velkora\\Kabuka\\Default"));
        QVERIFY(doc.serialize().startsWith(kept));
    }

    void aChangedValueKeepsItsPlaceAndSpelling()
    {
        // The file spells the header and the name in lower case, while the calls use mixed case.
        IniDocument doc = IniDocument::parse("[software\\velkora\\kabuka]\nmarketno=3\nStep=2\n\n[Software\\X]\ny=1\n");
        // The match ignores case, and only the text after '=' is replaced, so the line keeps the
        // file's spelling 'marketno'.
        QVERIFY(doc.setValue(kKey, "MarKetNo", "4"));
        // A false result means nothing changed, so serialize still gives the bytes shown below.
        QVERIFY(!doc.setValue(kKey, "Step", "2")); // unchanged
        QCOMPARE(doc.serialize(), QByteArray("[software\\velkora\\kabuka]\nmarketno=4\nStep=2\n\n[Software\\X]\ny=1\n"));
    }

    void theLastOfTwoValuesCountsAndChanges()
    {
        // Headers A and a name one group; the later line V=2 is what value returns.
        IniDocument doc = IniDocument::parse("[A]\nv=1\n[a]\nV=2\n");
        QCOMPARE(doc.value("A", "v"), std::optional<QString>("2"));
        // setValue edits that same last line, so v=1 in the first group stays as it was.
        QVERIFY(doc.setValue("A", "v", "3"));
        QCOMPARE(doc.serialize(), QByteArray("[A]\nv=1\n[a]\nV=3\n"));
    }

    void removeKeyTakesItsSubtreeOnly()
    {
        // K.Other only starts with K and is a sibling; '[K\\Sub' has no closing bracket, so it is
        // no header.
        IniDocument doc = IniDocument::parse("[K]\na=1\n[K\\Sub]\nb=2\n[K.Other]\nc=3\n[K\\Sub\n d=4\n");
        QVERIFY(doc.removeKey("k"));
        QCOMPARE(doc.serialize(), QByteArray("[K.Other]\nc=3\n[K\\Sub\n d=4\n"));
        // A second removal finds nothing and reports false.
        QVERIFY(!doc.removeKey("k"));
    }

    void keyPathsAreNormalised_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Software\\Velkora" << "Software\\Velkora";
        // Leading, trailing and doubled backslashes are dropped, so both spellings address the
        // same key.
        QTest::newRow("outer and doubled backslashes") << "\\Software\\\\Velkora\\" << "Software\\Velkora";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only backslashes") << "\\\\" << "";
        // A ']' or a line break could not be written inside a header, so such a path normalises to
        // the empty string.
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
