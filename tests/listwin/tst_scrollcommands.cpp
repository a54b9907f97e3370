// The frame's scroll and step commands on a list window's state.
#include <QTest>
#include <cstdint>

#include "listwin/ScrollCommands.h"

using namespace listwin;

Q_DECLARE_METATYPE(listwin::ScrollCommand)

namespace {
// -1 = button left untouched
int opt(const std::optional<bool>& v)
{
    return v.has_value() ? int(*v) : -1;
}
} // namespace

class TstScrollCommands : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data()
    {
        QTest::addColumn<ScrollCommand>("command");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<bool>("timerBefore");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<bool>("timerAfter");
        QTest::addColumn<int>("forwardDown");   // 974
        QTest::addColumn<int>("backwardDown");  // 977
        QTest::addColumn<int>("chartEnabled");  // 978
        QTest::addColumn<int>("registration");  // 9710

        QTest::newRow("forward from stopped") << ScrollCommand::ForwardToggle << 0 << false << 1 << true << 1 << 0 << -1 << 0;
        QTest::newRow("forward from backward") << ScrollCommand::ForwardToggle << -1 << true << 1 << true << 1 << 0 << -1 << 0;
        QTest::newRow("forward stops forward") << ScrollCommand::ForwardToggle << 1 << true << 0 << false << 0 << 0 << 1 << 1;
        QTest::newRow("backward from stopped") << ScrollCommand::BackwardToggle << 0 << false << -1 << true << 0 << 1 << -1 << 0;
        QTest::newRow("backward from forward") << ScrollCommand::BackwardToggle << 1 << true << -1 << true << 0 << 1 << -1 << 0;
        QTest::newRow("backward stops backward") << ScrollCommand::BackwardToggle << -1 << true << 0 << false << 0 << 0 << 1 << 1;
        QTest::newRow("toggle on an unknown state") << ScrollCommand::ForwardToggle << 5 << true << 5 << true << -1 << -1 << -1 << -1;
        QTest::newRow("step keeps a running timer") << ScrollCommand::StepForward << 1 << true << 0 << true << 0 << 0 << 1 << 1;
        QTest::newRow("step keeps a stopped timer") << ScrollCommand::StepBack << -1 << false << 0 << false << 0 << 0 << 1 << 1;
    }
    void stateTable()
    {
        QFETCH(ScrollCommand, command);
        QFETCH(int, stateBefore);
        QFETCH(bool, timerBefore);
        ScrollView before{stateBefore, timerBefore, 50, 100};
        const ScrollOutcome out = applyScrollCommand(command, before, 10);
        QTEST(out.view.scrollState, "stateAfter");
        QTEST(out.view.timerOn, "timerAfter");
        QTEST(opt(out.forwardDown), "forwardDown");
        QTEST(opt(out.backwardDown), "backwardDown");
        QTEST(opt(out.chartEnabled), "chartEnabled");
        QTEST(opt(out.registrationEnabled), "registration");
    }

    void stepRows_data()
    {
        QTest::addColumn<ScrollCommand>("command");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        QTest::newRow("forward 10 from 95 of 100 rows") << ScrollCommand::StepForward << 95 << 100 << 10 << 99;
        QTest::newRow("forward 10 from 80") << ScrollCommand::StepForward << 80 << 100 << 10 << 90;
        QTest::newRow("forward 10 from 89 lands on the last") << ScrollCommand::StepForward << 89 << 100 << 10 << 99;
        QTest::newRow("back 10 from 5") << ScrollCommand::StepBack << 5 << 100 << 10 << 1;
        QTest::newRow("back 10 from 10 (zero)") << ScrollCommand::StepBack << 10 << 100 << 10 << 1;
        QTest::newRow("back 10 from 11") << ScrollCommand::StepBack << 11 << 100 << 10 << 1;
        QTest::newRow("back 10 from 30") << ScrollCommand::StepBack << 30 << 100 << 10 << 20;
        QTest::newRow("one data row") << ScrollCommand::StepForward << 1 << 2 << 10 << 1;
        QTest::newRow("negative step forward stays on data rows") << ScrollCommand::StepForward << 3 << 100 << -10 << 1;
        QTest::newRow("negative step back stays on data rows") << ScrollCommand::StepBack << 95 << 100 << -10 << 99;
        // A damaged store or a dialog text like "9e9" can give the largest steps.
        QTest::newRow("largest step forward") << ScrollCommand::StepForward << 5 << 100 << INT32_MAX << 99;
        QTest::newRow("largest step back") << ScrollCommand::StepBack << 95 << 100 << INT32_MAX << 1;
        QTest::newRow("lowest step forward") << ScrollCommand::StepForward << 95 << 100 << INT32_MIN << 1;
        QTest::newRow("lowest step back") << ScrollCommand::StepBack << 5 << 100 << INT32_MIN << 99;
    }
    void stepRows()
    {
        QFETCH(ScrollCommand, command);
        QFETCH(int, row);
        QFETCH(int, rowCount);
        QFETCH(int, step);
        const ScrollOutcome out = applyScrollCommand(command, ScrollView{1, true, row, rowCount}, step);
        QTEST(out.view.currentRow, "expected");
    }
};

QTEST_MAIN(TstScrollCommands)
#include "tst_scrollcommands.moc"
