// Qt's own texts after the programs' start-up translation step: Japanese,
// whatever the locale the user runs under.
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

#include "platform/QtTranslations.h"

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void qtTextsAreJapanese()
    {
        // Forces an English default locale, so the test shows that the translation step picks
        // Japanese whatever the locale is.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
        if (!QFile::exists(file))
            QSKIP("Qt's Japanese translation (qt6-translations-l10n) is not installed");
        // Before installing, the lookup returns the source text, which shows no Japanese catalogue
        // is active yet.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

        // Once this returns true, both direct lookups and the texts Qt itself puts on widgets,
        // such as a dialog's standard buttons, come out in Japanese.
        QVERIFY(platform::installQtTranslations(*QCoreApplication::instance()));

        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        // A file dialog string checks a part of the catalogue beyond the buttons.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("アドレス:"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
