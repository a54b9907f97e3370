// The speed and step dialog as a widget: its controls, its opening state from
// the settings, the handlers, and OK and cancel driven through its slots (no
// modal wait).
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "listwin/TForm2.h"

using listwin::TForm2;

namespace {

// Only these three fields are set. The rest of the settings keep their defaults.
app::AppSettings settingsWith(int32_t ms, bool speedSw, int32_t step)
{
    app::AppSettings s;
    s.MilliSecPerRow = ms;
    s.SpeedSw = speedSw;
    s.Step = step;
    return s;
}

// findChild returns null when no child of type W has this object name.
template <class W>
W* control(TForm2& dialog, const char* name)
{
    return dialog.findChild<W*>(QString::fromLatin1(name));
}

} // namespace

class TstTForm2 : public QObject {
    Q_OBJECT
private slots:
    // Reads only properties set at construction, so the dialog is never shown.
    void controls()
    {
        app::AppSettings s = settingsWith(1, false, 1);
        // An empty timer provider is passed, since this test never reaches OK.
        TForm2 dialog(s, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("株価一覧の設定変更"));
        QCOMPARE(dialog.size(), QSize(441, 249));
        QCOMPARE(dialog.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(dialog.font().pixelSize(), 12);
        QCOMPARE(control<QGroupBox>(dialog, "GroupBox1")->title(), QStringLiteral("表示速度"));
        QCOMPARE(control<QGroupBox>(dialog, "GroupBox2")->title(), QStringLiteral("表示ステップ"));
        QCOMPARE(control<QRadioButton>(dialog, "RadioButton1")->text(), QStringLiteral("パソコンの性能の範囲内で"));
        QCOMPARE(control<QRadioButton>(dialog, "RadioButton2")->text(), QStringLiteral("指定した速度で表示する"));
        const std::pair<const char*, const char*> labels[] = {
            {"Label1", "最も速く表示する"},
            {"Label2", "秒／１行"},
            {"Label3", "（パソコンの性能により指定時間"},
            {"Label4", "より遅くなる場合があります）"},
            {"Label5", "移動幅を指定してください"},
            {"Label6", "行毎に移動"},
        };
        for (const auto& [name, text] : labels)
            QCOMPARE(control<QLabel>(dialog, name)->text(), QString::fromUtf8(text));
        // Label1 sits below RadioButton1, and Label3 below Edit1.
        QVERIFY(control<QLabel>(dialog, "Label1")->y() > control<QRadioButton>(dialog, "RadioButton1")->y());
        QVERIFY(control<QLabel>(dialog, "Label3")->y() > control<QLineEdit>(dialog, "Edit1")->y());
        for (const char* edit : {"Edit1", "Edit2"}) {
            QLineEdit* e = control<QLineEdit>(dialog, edit);
            QCOMPARE(e->font().family(), QStringLiteral("ＭＳ ゴシック"));
            QCOMPARE(e->font().pixelSize(), 13);
            // Input methods are off for both edits, so only direct key presses reach them.
            QVERIFY(!e->testAttribute(Qt::WA_InputMethodEnabled));
        }
        auto* ok = control<QPushButton>(dialog, "BitBtn1");
        auto* cancel = control<QPushButton>(dialog, "BitBtn2");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->toolTip(), QStringLiteral("今後上記の内容で表示する様に設定"));
        QCOMPARE(cancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        QCOMPARE(cancel->toolTip(), QStringLiteral("この処理を中止して画面を閉じる"));
    }

    // Edit1 shows the milliseconds as seconds with three decimals: 1500 gives "1.500", and 1234567
    // gives "1234.567", eight characters. Edit2 shows the step as it is.
    void openingState_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("speedSw");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::newRow("fastest") << 1 << false << 1 << "0.001" << "1";
        QTest::newRow("given speed") << 1500 << true << 10 << "1.500" << "10";
        QTest::newRow("stored values wider than the edits") << 1234567 << true << 12345 << "1234.567" << "12345";
    }
    void openingState()
    {
        QFETCH(int, ms);
        QFETCH(bool, speedSw);
        QFETCH(int, step);
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        app::AppSettings s = settingsWith(ms, speedSw, step);
        TForm2 dialog(s, {});
        // The dialog keeps the opening values; OK falls back to them when an edit holds no number.
        QCOMPARE(dialog.InitialMilliSecPerRow, ms);
        QCOMPARE(dialog.InitialStep, step);
        QLineEdit* e1 = control<QLineEdit>(dialog, "Edit1");
        QLineEdit* e2 = control<QLineEdit>(dialog, "Edit2");
        QCOMPARE(e1->text(), edit1); // shown whole, even beyond what may be typed
        QCOMPARE(e2->text(), edit2);
        QCOMPARE(e1->toolTip(), edit1 + QStringLiteral("秒に１行移動"));
        QCOMPARE(e2->toolTip(), edit2 + QStringLiteral("行毎に移動"));
        // RadioButton2 is checked exactly when SpeedSw is set, and only then is Edit1 enabled.
        QCOMPARE(control<QRadioButton>(dialog, "RadioButton2")->isChecked(), speedSw);
        QCOMPARE(control<QRadioButton>(dialog, "RadioButton1")->isChecked(), !speedSw);
        QCOMPARE(e1->isEnabled(), speedSw);
    }

    void radioButtonsSwitchEdit1()
    {
        app::AppSettings s = settingsWith(1, false, 1);
        TForm2 dialog(s, {});
        QLineEdit* e1 = control<QLineEdit>(dialog, "Edit1");
        // The radio buttons switch Edit1 on and off after opening as well, not only at
        // construction.
        control<QRadioButton>(dialog, "RadioButton2")->click();
        QVERIFY(e1->isEnabled());
        control<QRadioButton>(dialog, "RadioButton1")->click();
        QVERIFY(!e1->isEnabled());
    }

    // Typing stops at 6 and 3 characters; the hints follow the texts.
    void typingLimitsAndHints()
    {
        app::AppSettings s = settingsWith(500, true, 1);
        TForm2 dialog(s, {});
        // The dialog is shown and exposed so that the simulated key presses reach the focused
        // edits.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* e1 = control<QLineEdit>(dialog, "Edit1");
        QLineEdit* e2 = control<QLineEdit>(dialog, "Edit2");
        e1->clear();
        // Eight characters are typed, and only the first six are kept.
        QTest::keyClicks(e1, "12.34567");
        QCOMPARE(e1->text(), QStringLiteral("12.345"));
        QCOMPARE(e1->toolTip(), QStringLiteral("12.345秒に１行移動"));
        e2->clear();
        // Of five digits, Edit2 keeps three.
        QTest::keyClicks(e2, "12345");
        QCOMPARE(e2->text(), QStringLiteral("123"));
        QCOMPARE(e2->toolTip(), QStringLiteral("123行毎に移動"));
    }

    // A wider stored value can be shortened by typing, not lengthened.
    void widerTextCanOnlyShrink()
    {
        app::AppSettings s = settingsWith(1, true, 12345);
        TForm2 dialog(s, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* e2 = control<QLineEdit>(dialog, "Edit2");
        e2->setFocus();
        e2->end(false);
        // The text already holds five characters, beyond Edit2's limit of three, so the added
        // digit is refused. Backspace still shortens it.
        QTest::keyClick(e2, Qt::Key_6);
        QCOMPARE(e2->text(), QStringLiteral("12345"));
        QTest::keyClick(e2, Qt::Key_Backspace);
        QCOMPARE(e2->text(), QStringLiteral("1234"));
    }

    void clickOnEdit2SelectsItsText()
    {
        app::AppSettings s = settingsWith(1, false, 25);
        TForm2 dialog(s, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* e2 = control<QLineEdit>(dialog, "Edit2");
        QTest::mouseClick(e2, Qt::LeftButton);
        // QTRY_COMPARE processes events while it retries, so a selection made after the click
        // event has been handled is still seen.
        QTRY_COMPARE(e2->selectedText(), QStringLiteral("25"));
    }

    // Each row picks a radio button and sets both edits, then checks the settings, the timer
    // interval and the edit texts after OK.
    void ok_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("speedSw");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("edit1After");
        QTest::addColumn<QString>("edit2After");
        // Opened with 40 ms, given speed, step 7.
        QTest::newRow("half a second, step 10") << true << "0.5" << "10" << 500 << true << 10 << "0.5" << "10";
        // "0.0004" is 0.4 ms, which is stored as 1, the lowest value. Edit1 keeps the typed text.
        QTest::newRow("minimum speed") << true << "0.0004" << "7" << 1 << true << 7 << "0.0004" << "7";
        QTest::newRow("two seconds") << true << "2" << "7" << 2000 << true << 7 << "2" << "7";
        // With RadioButton1 checked, OK stores 1 ms and SpeedSw false whatever Edit1 holds.
        QTest::newRow("fastest") << false << "9" << "7" << 1 << false << 7 << "9" << "7";
        // Neither text is a number, so the opening 40 ms and step 7 are kept. Edit1 is rewritten
        // as "0.040" and Edit2 as "7".
        QTest::newRow("letters fall back") << true << "a.b" << "x" << 40 << true << 7 << "0.040" << "7";
        // 2.5 gives 2 and 3.5 gives 4: halves round to the even neighbour. Edit2 keeps "2.5" as
        // typed.
        QTest::newRow("step 2.5") << true << "0.04" << "2.5" << 40 << true << 2 << "0.04" << "2.5";
        QTest::newRow("step 3.5") << true << "0.04" << "3.5" << 40 << true << 4 << "0.04" << "3.5";
        // A negative step is stored as it is.
        QTest::newRow("step -5") << true << "0.04" << "-5" << 40 << true << -5 << "0.04" << "-5";
    }
    void ok()
    {
        QFETCH(bool, given);
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        QFETCH(int, ms);
        QFETCH(bool, speedSw);
        QFETCH(int, step);
        QFETCH(QString, edit1After);
        QFETCH(QString, edit2After);
        app::AppSettings s = settingsWith(40, true, 7);
        QTimer activeTimer;
        activeTimer.setInterval(40);
        // The provider hands OK this timer as the active list's timer, and OK sets its interval
        // from the stored speed.
        TForm2 dialog(s, [&activeTimer] { return &activeTimer; });
        (given ? control<QRadioButton>(dialog, "RadioButton2") : control<QRadioButton>(dialog, "RadioButton1"))
            ->setChecked(true);
        control<QLineEdit>(dialog, "Edit1")->setText(edit1);
        control<QLineEdit>(dialog, "Edit2")->setText(edit2);
        // The slot is called directly: result() becomes Accepted without exec's modal loop.
        dialog.BitBtn1Click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(s.MilliSecPerRow, ms);
        QCOMPARE(s.SpeedSw, speedSw);
        QCOMPARE(s.Step, step);
        QCOMPARE(activeTimer.interval(), ms);
        QCOMPARE(control<QLineEdit>(dialog, "Edit1")->text(), edit1After);
        QCOMPARE(control<QLineEdit>(dialog, "Edit2")->text(), edit2After);
    }

    // A store damaged to MilliSecPerRow 0: falling back to it at OK must not
    // give the active list a 0 ms (busy) timer.
    void zeroStoredSpeedGivesOneMillisecondTimer_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("0") << 0;
        QTest::newRow("-20") << -20;
    }
    void zeroStoredSpeedGivesOneMillisecondTimer()
    {
        QFETCH(int, stored);
        // A stored 0 or -20 comes back through Edit1's fallback. The setting keeps that value
        // unchanged, while the timer gets 1 ms.
        app::AppSettings s = settingsWith(stored, true, 7);
        QTimer activeTimer;
        activeTimer.setInterval(40);
        TForm2 dialog(s, [&activeTimer] { return &activeTimer; });
        control<QRadioButton>(dialog, "RadioButton2")->setChecked(true);
        control<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("x")); // no number: the opening value
        dialog.BitBtn1Click();
        QCOMPARE(s.MilliSecPerRow, stored);
        QCOMPARE(activeTimer.interval(), 1);
    }

    void okButtonRunsTheOkStep()
    {
        app::AppSettings s = settingsWith(40, true, 7);
        TForm2 dialog(s, {});
        control<QLineEdit>(dialog, "Edit2")->setText("9");
        // A real click on the OK button reaches the same step: the step is read from Edit2 and
        // stored.
        control<QPushButton>(dialog, "BitBtn1")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(s.Step, 9);
    }

    // A stored step of five digits: OK stores 1000 and shows the opening step.
    void longStepText()
    {
        app::AppSettings s = settingsWith(40, true, 12345);
        TForm2 dialog(s, {});
        // Both edits still hold their opening texts, so Edit2 holds "12345" when OK reads it.
        dialog.BitBtn1Click();
        QCOMPARE(s.Step, 1000);
        QCOMPARE(control<QLineEdit>(dialog, "Edit2")->text(), QStringLiteral("12345"));
    }

    // A stored speed wider than six characters is read whole, not cut off.
    void wideStoredSpeedIsKept()
    {
        app::AppSettings s = settingsWith(1234567, true, 1);
        TForm2 dialog(s, {});
        // Edit1 holds "1234.567", which is read back as 1234567 ms.
        dialog.BitBtn1Click();
        QCOMPARE(s.MilliSecPerRow, 1234567);
    }

    void cancelAndEscapeChangeNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    // Both paths reject the dialog and hide it. Changes made in the controls beforehand reach
    // neither the settings nor the timer.
    void cancelAndEscapeChangeNothing()
    {
        QFETCH(bool, escape);
        app::AppSettings s = settingsWith(40, true, 7);
        QTimer activeTimer;
        activeTimer.setInterval(40);
        TForm2 dialog(s, [&activeTimer] { return &activeTimer; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A changed radio button and step that must be discarded.
        control<QRadioButton>(dialog, "RadioButton1")->setChecked(true);
        control<QLineEdit>(dialog, "Edit2")->setText("99");
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            control<QPushButton>(dialog, "BitBtn2")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(s.MilliSecPerRow, 40);
        QVERIFY(s.SpeedSw);
        QCOMPARE(s.Step, 7);
        QCOMPARE(activeTimer.interval(), 40);
    }

    void noActiveListWindow()
    {
        app::AppSettings s = settingsWith(40, true, 7);
        // A provider that returns null stands for no active list window. OK still stores the
        // speed: "0.1" gives 100 ms.
        TForm2 dialog(s, [] { return static_cast<QTimer*>(nullptr); });
        control<QLineEdit>(dialog, "Edit1")->setText("0.1");
        dialog.BitBtn1Click();
        QCOMPARE(s.MilliSecPerRow, 100);
    }
};

// QTEST_MAIN with widgets creates a QApplication, which the dialogs need.
QTEST_MAIN(TstTForm2)
#include "tst_tform2.moc"
