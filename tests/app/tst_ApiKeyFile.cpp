// The API key as the program stores it for the updater: the updater reads
// back exactly the key typed, the file and its folder are the owner's alone,
// a key of the wrong shape is never stored, and the dialog that asks for it
// never shows it.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "ApiKey.h"
#include "app/ApiKeyDialog.h"
#include "app/ApiKeyFile.h"

// Registers Purpose with Qt's metatype system, which QTest::addColumn needs before a data column
// can carry that enum type.
Q_DECLARE_METATYPE(app::ApiKeyDialog::Purpose)

namespace {

// Gives the permission bits, including the setuid, setgid and sticky bits kept by the 07777 mask,
// of the entry itself. lstat does not follow a symbolic link. A failed lstat, such as on a path
// that does not exist, gives -1, so a comparison with 0700 or 0600 fails instead of passing by
// accident.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// True only when lstat succeeds and the entry is a symbolic link. A path that does not exist gives
// false.
bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// Every test function shares the single temporary directory dir_. init empties the config folder
// inside it before each function and each data row, so no key carries over from one to the next.
class TestApiKeyFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The folder that XDG_CONFIG_HOME points at during the tests. The key file is expected under
    // Velkora inside it.
    QString config() const { return dir_.path() + "/config"; }
    QString keyFile() const { return config() + "/Velkora/jquants-api-key"; }

private slots:
    // Runs before every test function and data row. Deleting the config folder means no key file
    // exists, and unsetting JQUANTS_API_KEY means apiKeyConfigured can only be true because of a
    // stored file.
    void init()
    {
        QDir(config()).removeRecursively();
        qputenv("XDG_CONFIG_HOME", config().toLocal8Bit());
        qunsetenv("JQUANTS_API_KEY");
    }

    // The program looks where the updater looks, whatever XDG_CONFIG_HOME holds.
    void samePathAsTheUpdater_data()
    {
        QTest::addColumn<QByteArray>("xdg"); // "-": unset
        QTest::newRow("absolute") << QByteArray("/somewhere/config");
        QTest::newRow("relative") << QByteArray("config");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("unset") << QByteArray("-");
    }
    // Only checks that the program and the updater give the same path for each value. It does not
    // check which path that is, so the relative, empty and unset rows pass whatever the two agree
    // on.
    void samePathAsTheUpdater()
    {
        QFETCH(QByteArray, xdg);
        if (xdg == "-")
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
        QCOMPARE(app::apiKeyFilePath(), QString::fromStdString(update::keyFilePath()));
    }

    void storedKeyReadsBack_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("as typed") << QByteArray("Zq7-abc_123.xyz") << QByteArray("Zq7-abc_123.xyz");
        // Blanks at either end are dropped: two leading spaces plus a trailing tab and newline
        // turn into "Zq7abc".
        QTest::newRow("blanks around") << QByteArray("  Zq7abc\t\n") << QByteArray("Zq7abc");
        // Together with the 4097-character row below, this marks 4096 characters as the longest
        // key that is accepted.
        QTest::newRow("the longest") << QByteArray(4096, 'k') << QByteArray(4096, 'k');
    }
    void storedKeyReadsBack()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, key);
        QVERIFY(app::apiKeyLooksValid(typed));
        // Nothing is configured yet because init removed the config folder and unset the
        // environment key.
        QVERIFY(!app::apiKeyConfigured());
        QString error;
        QVERIFY2(app::storeApiKey(typed, error), qPrintable(error));
        QVERIFY(app::apiKeyConfigured());
        // Folders the program makes are the owner's alone, as is the file.
        QCOMPARE(modeOf(config()), 0700);
        QCOMPARE(modeOf(config() + "/Velkora"), 0700);
        QCOMPARE(modeOf(keyFile()), 0600);
        update::ApiKey read;
        std::string why;
        // Reads the key back through the updater's own loader. This checks what the updater gets,
        // not just what the program wrote.
        QVERIFY2(update::loadApiKey(read, why), why.c_str());
        QCOMPARE(QByteArray::fromStdString(read.value), key);
        QCOMPARE(QString::fromStdString(read.place), keyFile());
        // The only entry left in the folder, hidden ones included, is the key file, so no other
        // file stays behind after a write.
        QCOMPARE(QDir(config() + "/Velkora").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"jquants-api-key"});
    }

    void wrongShapeNeverStored_data()
    {
        QTest::addColumn<QByteArray>("typed");
        // A null QByteArray, which counts as empty after trimming.
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("only blanks") << QByteArray(" \t\n");
        QTest::newRow("two words") << QByteArray("Zq7one Zq7two");
        QTest::newRow("two lines") << QByteArray("Zq7one\nZq7two");
        QTest::newRow("not ASCII") << QByteArray("Zq7キー");
        QTest::newRow("a control character") << QByteArray("Zq7\x01one");
        // One character over the 4096 that the row above accepts.
        QTest::newRow("too long") << QByteArray(4097, 'k');
    }
    void wrongShapeNeverStored()
    {
        QFETCH(QByteArray, typed);
        QVERIFY(!app::apiKeyLooksValid(typed));
        QString error;
        QVERIFY(!app::storeApiKey(typed, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(typed.trimmed().isEmpty() || !error.contains(QString::fromUtf8(typed.trimmed())));
        // A refused key must not even create the config folder.
        QVERIFY(!QFileInfo::exists(config()));
    }

    // A new key takes the old one's place; a link there is replaced, not
    // followed, so the file it points to stays as it is.
    void replacesWhatStandsThere_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a key file") << false;
        QTest::newRow("a link") << true;
    }
    void replacesWhatStandsThere()
    {
        QFETCH(bool, link);
        QVERIFY(QDir().mkpath(config() + "/Velkora"));
        QFile::setPermissions(config() + "/Velkora", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                          | QFileDevice::ExeGroup);
        const QString elsewhere = dir_.path() + "/elsewhere";
        QFile old(link ? elsewhere : keyFile());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old-key\n");
        old.close();
        QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (link)
            QVERIFY(QFile::link(elsewhere, keyFile()));
        QString error;
        QVERIFY2(app::storeApiKey("new-key", error), qPrintable(error));
        QVERIFY(!isLink(keyFile()));
        QCOMPARE(modeOf(keyFile()), 0600);
        update::ApiKey read;
        std::string why;
        QVERIFY2(update::loadApiKey(read, why), why.c_str());
        QCOMPARE(read.value, std::string("new-key"));
        if (link) {
            QFile target(elsewhere);
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), QByteArray("old-key\n"));
        }
        QCOMPARE(modeOf(config() + "/Velkora"), 0750); // a folder of the user's own is left as it is
    }

    // An empty JQUANTS_API_KEY does not count as a key. Any non-empty value does, even with no key
    // file present.
    void keyFromTheEnvironmentCounts()
    {
        QVERIFY(!app::apiKeyConfigured());
        qputenv("JQUANTS_API_KEY", "");
        QVERIFY(!app::apiKeyConfigured());
        qputenv("JQUANTS_API_KEY", "Zq7-env");
        QVERIFY(app::apiKeyConfigured());
    }

    void dialogHidesTheKey_data()
    {
        QTest::addColumn<app::ApiKeyDialog::Purpose>("purpose");
        QTest::newRow("first use") << app::ApiKeyDialog::Purpose::FirstUse;
        QTest::newRow("replace") << app::ApiKeyDialog::Purpose::Replace;
    }
    void dialogHidesTheKey()
    {
        QFETCH(app::ApiKeyDialog::Purpose, purpose);
        QString error;
        QVERIFY(app::storeApiKey("Zq7-stored", error));
        app::ApiKeyDialog dialog(purpose);
        // The widgets are found by object name: "KeyEdit", "ButtonBox" and "PlanBox". Renaming any
        // of them breaks this test with a null pointer.
        auto* edit = dialog.findChild<QLineEdit*>("KeyEdit");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>("ButtonBox")->button(QDialogButtonBox::Ok);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(edit->text().isEmpty()); // a stored key is never read back into it
        QVERIFY(!ok->isEnabled());
        // The text contains a space, which makes it a two-word key of the wrong shape, so OK stays
        // disabled.
        QTest::keyClicks(edit, "Zq7 two");
        QVERIFY(!ok->isEnabled());
        edit->clear();
        QTest::keyClicks(edit, "Zq7-typed");
        QVERIFY(ok->isEnabled());
        auto* plans = dialog.findChild<QComboBox*>("PlanBox");
        QStringList names;
        // Gathers the item data, meaning the plan identifiers, and not the labels that are shown.
        for (int i = 0; i < plans->count(); ++i)
            names << plans->itemData(i).toString();
        QCOMPARE(names, (QStringList{"free", "light", "standard", "premium"}));
        QVERIFY(plans->itemText(0).contains(QStringLiteral("1 分に 5 回")));
        // Index 2 in the order checked above is "standard".
        plans->setCurrentIndex(2);
        QCOMPARE(dialog.plan(), QStringLiteral("standard"));
        // takeKey hands back the typed key and empties the edit, so the key is no longer held in
        // the widget.
        QCOMPARE(dialog.takeKey(), QByteArray("Zq7-typed"));
        QVERIFY(edit->text().isEmpty());
    }
};

QTEST_MAIN(TestApiKeyFile)
#include "tst_ApiKeyFile.moc"
