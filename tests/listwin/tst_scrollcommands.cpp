// The frame's scroll and step commands on a list window's state.
#include <QTest>
#include <cstdint>
#include <limits>

#include "listwin/ScrollCommands.h"

using namespace listwin;

// Registering ScrollCommand as a metatype is what lets it serve as a QTest data column type for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(listwin::ScrollCommand)

namespace {
// -1 = button left untouched
int opt(const std::optional<bool>& v)
{
    // Folding the optional into an int lets QTEST compare it against a plain int column: a set
    // false gives 0 and a set true gives 1.
    return v.has_value() ? int(*v) : -1;
}
} // namespace

// Each _data slot builds a table of rows, and its partner slot fetches each row, runs one pure
// function from ScrollCommands.h on a ScrollView and compares every field of the outcome.
class TstScrollCommands : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data()
    {
        QTest::addColumn<ScrollCommand>("command");
        // The scroll states used across the rows are 1 for forward, -1 for backward and 0 for
        // stopped.
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<bool>("timerBefore");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<bool>("timerAfter");
        // These four int columns use opt's encoding, so -1 means the outcome must leave that
        // control unset.
        QTest::addColumn<int>("forwardDown");   // 974
        QTest::addColumn<int>("backwardDown");  // 977
        QTest::addColumn<int>("chartEnabled");  // 978
        QTest::addColumn<int>("registration");  // 9710

        // Forward from stopped: state 0 becomes 1, the timer starts, forward is pressed, backward
        // is released, the chart is left alone and registration is disabled.
        QTest::newRow("forward from stopped") << ScrollCommand::ForwardToggle << 0 << false << 1 << true << 1 << 0 << -1 << 0;
        QTest::newRow("forward from backward") << ScrollCommand::ForwardToggle << -1 << true << 1 << true << 1 << 0 << -1 << 0;
        // Pressing the running direction's toggle again stops it: state 0, timer off, both buttons
        // up, and chart and registration enabled again.
        QTest::newRow("forward stops forward") << ScrollCommand::ForwardToggle << 1 << true << 0 << false << 0 << 0 << 1 << 1;
        QTest::newRow("backward from stopped") << ScrollCommand::BackwardToggle << 0 << false << -1 << true << 0 << 1 << -1 << 0;
        QTest::newRow("backward from forward") << ScrollCommand::BackwardToggle << 1 << true << -1 << true << 0 << 1 << -1 << 0;
        QTest::newRow("backward stops backward") << ScrollCommand::BackwardToggle << -1 << true << 0 << false << 0 << 0 << 1 << 1;
        // State 5 is none of -1, 0 or 1, so nothing changes and every control is left unset.
        QTest::newRow("toggle on an unknown state") << ScrollCommand::ForwardToggle << 5 << true << 5 << true << -1 << -1 << -1 << -1;
        // A step stops scrolling (state 0) but leaves timerOn as it found it, running here and
        // stopped in the next row.
        QTest::newRow("step keeps a running timer") << ScrollCommand::StepForward << 1 << true << 0 << true << 0 << 0 << 1 << 1;
        QTest::newRow("step keeps a stopped timer") << ScrollCommand::StepBack << -1 << false << 0 << false << 0 << 0 << 1 << 1;
    }
    void stateTable()
    {
        QFETCH(ScrollCommand, command);
        QFETCH(int, stateBefore);
        QFETCH(bool, timerBefore);
        // The fields are scrollState, timerOn, currentRow and rowCount; row 50 of 100 and a step
        // of 10 play no part in this table's checks.
        ScrollView before{stateBefore, timerBefore, 50, 100};
        const ScrollOutcome out = applyScrollCommand(command, before, 10);
        QTEST(out.view.scrollState, "stateAfter");
        QTEST(out.view.timerOn, "timerAfter");
        QTEST(opt(out.forwardDown), "forwardDown");
        QTEST(opt(out.backwardDown), "backwardDown");
        QTEST(opt(out.chartEnabled), "chartEnabled");
        QTEST(opt(out.registrationEnabled), "registration");
    }

    // Data rows are 1..rowCount-1, with row 0 the header, so every expected row lies in that
    // range.
    void stepRows_data()
    {
        QTest::addColumn<ScrollCommand>("command");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        // 95 + 10 = 105 is past the last data row of a 100-row list and lands on 99.
        QTest::newRow("forward 10 from 95 of 100 rows") << ScrollCommand::StepForward << 95 << 100 << 10 << 99;
        QTest::newRow("forward 10 from 80") << ScrollCommand::StepForward << 80 << 100 << 10 << 90;
        QTest::newRow("forward 10 from 89 lands on the last") << ScrollCommand::StepForward << 89 << 100 << 10 << 99;
        // 5 - 10 = -5 and 10 - 10 = 0 both land on 1, because row 0 is the header.
        QTest::newRow("back 10 from 5") << ScrollCommand::StepBack << 5 << 100 << 10 << 1;
        QTest::newRow("back 10 from 10 (zero)") << ScrollCommand::StepBack << 10 << 100 << 10 << 1;
        QTest::newRow("back 10 from 11") << ScrollCommand::StepBack << 11 << 100 << 10 << 1;
        QTest::newRow("back 10 from 30") << ScrollCommand::StepBack << 30 << 100 << 10 << 20;
        // With rowCount 2, row 1 is the only data row, so any step stays there.
        QTest::newRow("one data row") << ScrollCommand::StepForward << 1 << 2 << 10 << 1;
        // A negative step reverses the direction: 3 + (-10) = -7, which lands on 1.
        QTest::newRow("negative step forward stays on data rows") << ScrollCommand::StepForward << 3 << 100 << -10 << 1;
        QTest::newRow("negative step back stays on data rows") << ScrollCommand::StepBack << 95 << 100 << -10 << 99;
        // A damaged store or a dialog text like "9e9" can give the largest steps.
        QTest::newRow("largest step forward") << ScrollCommand::StepForward << 5 << 100 << INT32_MAX << 99;
        QTest::newRow("largest step back") << ScrollCommand::StepBack << 95 << 100 << INT32_MAX << 1;
        // INT32_MIN forward moves back to 1, while INT32_MIN back must move forward to 99 even
        // though -INT32_MIN has no int value.
        QTest::newRow("lowest step forward") << ScrollCommand::StepForward << 95 << 100 << INT32_MIN << 1;
        QTest::newRow("lowest step back") << ScrollCommand::StepBack << 5 << 100 << INT32_MIN << 99;
    }
    void stepRows()
    {
        QFETCH(ScrollCommand, command);
        QFETCH(int, row);
        QFETCH(int, rowCount);
        QFETCH(int, step);
        // Only the row is checked here; the state and timer are fixed at forward and running.
        const ScrollOutcome out = applyScrollCommand(command, ScrollView{1, true, row, rowCount}, step);
        QTEST(out.view.currentRow, "expected");
    }

    // One timer tick, row by row of the state table (rows 1..rowCount-1).
    void timerTick_data()
    {
        QTest::addColumn<int>("state");
        // rows is how many rows the tick may move, already limited by what the worker has filled.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("rows"); // forward: no more than the filled rows ahead
        QTest::addColumn<bool>("workerRunning");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<bool>("timerAfter");
        QTest::addColumn<int>("rowAfter");
        QTest::addColumn<int>("forwardDown");
        QTest::addColumn<int>("backwardDown");
        QTest::addColumn<int>("chartEnabled");
        QTest::addColumn<int>("registration");

        // Forward with one row available moves 5 to 6 and leaves every control unset.
        QTest::newRow("forward onto a filled row") << 1 << 5 << 100 << 1 << true << 1 << true << 6 << -1 << -1 << -1 << -1;
        // With no row filled ahead the row stays put and scrolling goes on, waiting for the
        // worker.
        QTest::newRow("forward waits for the worker to fill") << 1 << 5 << 100 << 0 << true << 1 << true << 5 << -1 << -1 << -1 << -1;
        QTest::newRow("forward onto the last row") << 1 << 98 << 100 << 1 << false << 1 << true << 99 << -1 << -1 << -1 << -1;
        // On the last row the forward scroll keeps waiting while the worker may still add rows.
        QTest::newRow("forward on the last row, worker runs") << 1 << 99 << 100 << 0 << true << 1 << true << 99 << -1 << -1 << -1 << -1;
        // Only when the worker has ended does the forward end stop: state 0, timer off, forward
        // released, chart and registration enabled, backward untouched.
        QTest::newRow("forward on the last row, list complete") << 1 << 99 << 100 << 0 << false << 0 << false << 99 << 0 << -1 << 1 << 1;
        QTest::newRow("one data row, worker ended") << 1 << 1 << 2 << 0 << false << 0 << false << 1 << 0 << -1 << 1 << 1;
        // Backward ignores workerRunning: 50 moves to 49.
        QTest::newRow("backward one row") << -1 << 50 << 100 << 1 << true << -1 << true << 49 << -1 << -1 << -1 << -1;
        QTest::newRow("backward from 3") << -1 << 3 << 100 << 1 << false << -1 << true << 2 << -1 << -1 << -1 << -1;
        // Reaching row 1 backward stops the state at once but, unlike the forward end, leaves the
        // timer on.
        QTest::newRow("backward from 2 stops on 1, timer on") << -1 << 2 << 100 << 1 << false << 0 << true << 1 << -1 << 0 << 1 << 1;
        // Already on row 1, a backward tick stops even with no rows to move.
        QTest::newRow("backward on 1 stops") << -1 << 1 << 100 << 0 << true << 0 << true << 1 << -1 << 0 << 1 << 1;
        // Stopped ticks move nothing, whatever rows allows.
        QTest::newRow("stopped does nothing") << 0 << 5 << 100 << 3 << true << 0 << true << 5 << -1 << -1 << -1 << -1;
        // Catching up: several rows in one tick, the ends' rules as for one.
        QTest::newRow("forward three rows") << 1 << 5 << 100 << 3 << true << 1 << true << 8 << -1 << -1 << -1 << -1;
        // A catch-up landing on the last row does not stop this tick; the stop comes on a later
        // tick, as in the row for a complete list.
        QTest::newRow("forward catch-up lands on the last row, no stop yet") << 1 << 97 << 100 << 2 << false << 1 << true << 99 << -1 << -1 << -1 << -1;
        // 97 + 5 = 102 is held to 99.
        QTest::newRow("forward catch-up never past the last row") << 1 << 97 << 100 << 5 << false << 1 << true << 99 << -1 << -1 << -1 << -1;
        QTest::newRow("backward four rows") << -1 << 10 << 100 << 4 << true << -1 << true << 6 << -1 << -1 << -1 << -1;
        // 4 - 3 = 1 reaches row 1 and stops; 4 - 9 is held to 1 and stops the same way.
        QTest::newRow("backward catch-up onto row 1 stops") << -1 << 4 << 100 << 3 << true << 0 << true << 1 << -1 << 0 << 1 << 1;
        QTest::newRow("backward catch-up never past row 1") << -1 << 4 << 100 << 9 << true << 0 << true << 1 << -1 << 0 << 1 << 1;
    }

    void timerTick()
    {
        QFETCH(int, state);
        QFETCH(int, row);
        QFETCH(int, rowCount);
        QFETCH(int, rows);
        QFETCH(bool, workerRunning);
        // The view always enters with the timer on, so timerAfter false shows the tick turned it
        // off.
        const ScrollOutcome out = listwin::timerTick(ScrollView{state, true, row, rowCount}, rows, workerRunning);
        QTEST(out.view.scrollState, "stateAfter");
        QTEST(out.view.timerOn, "timerAfter");
        QTEST(out.view.currentRow, "rowAfter");
        QTEST(opt(out.forwardDown), "forwardDown");
        QTEST(opt(out.backwardDown), "backwardDown");
        QTEST(opt(out.chartEnabled), "chartEnabled");
        QTEST(opt(out.registrationEnabled), "registration");
    }

    // The rows a tick moves: those due since the last tick, one at least
    // (owed back when early), a screenful at most, no more than there are
    // to take.
    void tickPace_data()
    {
        // Times are in microseconds, the interval in milliseconds, so one row at 1 ms takes 1000
        // µs.
        QTest::addColumn<qint64>("elapsedUs");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<qint64>("carriedUs");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("carriedAfter");

        // 1000 µs at 1000 µs per row makes exactly one row with nothing left over.
        QTest::newRow("on time: one row") << qint64(1000) << 1 << qint64(0) << 20 << 100 << 1 << qint64(0);
        // 1300 µs gives one row and 300 µs carried to the next tick.
        QTest::newRow("a little late: one row, the rest carried") << qint64(1300) << 1 << qint64(0) << 20 << 100 << 1 << qint64(300);
        // 700 µs still moves one row, so the 300 µs short is carried as -300.
        QTest::newRow("early: one row as ever, owed back") << qint64(700) << 1 << qint64(0) << 20 << 100 << 1 << qint64(-300);
        QTest::newRow("late after an early one: the debt paid") << qint64(1300) << 1 << qint64(-300) << 20 << 100 << 1 << qint64(0);
        // -800 + 700 - 1000 = -1100, which is held at -1000, one interval owed at most.
        QTest::newRow("early twice: no more than a row owed") << qint64(700) << 1 << qint64(-800) << 20 << 100 << 1 << qint64(-1000);
        // A carry of -5000 is held to one interval: the result stays at -1000.
        QTest::newRow("a debt beyond a row is a row's") << qint64(1000) << 1 << qint64(-5000) << 20 << 100 << 1 << qint64(-1000);
        // 700 + 300 = 1000 makes exactly one row and clears the carry.
        QTest::newRow("early after a late one: the carry makes the row") << qint64(700) << 1 << qint64(300) << 20 << 100 << 1 << qint64(0);
        // 5500 µs is 5 whole rows with 500 µs carried.
        QTest::newRow("behind: the rows due") << qint64(5500) << 1 << qint64(0) << 20 << 100 << 5 << qint64(500);
        // 5500 + 600 = 6100 gives 6 rows and 100 µs carried.
        QTest::newRow("the carry completes a row") << qint64(5500) << 1 << qint64(600) << 20 << 100 << 6 << qint64(100);
        // 250 ms is 250000 µs per row: 600000 µs makes 2 rows and 100000 µs carried.
        QTest::newRow("250 ms per row") << qint64(600000) << 250 << qint64(0) << 20 << 100 << 2 << qint64(100000);
        // 20500 µs is 20 rows, exactly maxRows, so the 500 µs remainder is kept.
        QTest::newRow("just within the screenful keeps its carry") << qint64(20500) << 1 << qint64(0) << 20 << 100 << 20 << qint64(500);
        // 2000 rows due are capped at the 20 of maxRows, and the time beyond is dropped, not
        // carried.
        QTest::newRow("a stall moves a screenful, the rest dropped") << qint64(2000000) << 1 << qint64(0) << 20 << 100 << 20 << qint64(0);
        // Maximum elapsed plus a 999 µs carry cannot be summed in qint64; the expected outcome is
        // still a screenful with no carry.
        QTest::newRow("days suspended") << std::numeric_limits<qint64>::max() << 1 << qint64(999) << 20 << 100 << 20 << qint64(0);
        // withinRows caps at the 3 available rows and drops the carry, since the rows were not
        // moved.
        QTest::newRow("the worker not that far: its rows, nothing carried") << qint64(5500) << 1 << qint64(0) << 20 << 3 << 3 << qint64(0);
        // With nothing available no row moves, even though tickPace alone would give at least one.
        QTest::newRow("nothing filled ahead") << qint64(5500) << 1 << qint64(0) << 20 << 0 << 0 << qint64(0);
        QTest::newRow("as many available as due: carry kept") << qint64(5500) << 1 << qint64(0) << 20 << 5 << 5 << qint64(500);
        // INT32_MAX ms times 1000 only fits in 64 bits; the carry is the elapsed time minus one
        // interval, above the one-interval floor.
        QTest::newRow("largest interval") << qint64(1000) << INT32_MAX << qint64(0) << 20 << 100 << 1 << qint64(1000) - qint64(INT32_MAX) * 1000;
        // 3000 µs at the 1 ms read for 0 gives 3 rows.
        QTest::newRow("interval 0 reads as 1 ms") << qint64(3000) << 0 << qint64(0) << 20 << 100 << 3 << qint64(0);
        // -5000 - 1000 = -6000 is held at -1000 owed.
        QTest::newRow("a clock run back moves one row, owed") << qint64(-5000) << 1 << qint64(0) << 20 << 100 << 1 << qint64(-1000);
        // maxRows 0 still moves the one row every tick takes, with nothing carried.
        QTest::newRow("no screenful: one row") << qint64(5000) << 1 << qint64(0) << 0 << 100 << 1 << qint64(0);
        // A 5000 µs carry is first cut to 999, under one interval: 1000 + 999 gives one row and
        // leaves 999.
        QTest::newRow("a carry beyond a row is less than a row") << qint64(1000) << 1 << qint64(5000) << 20 << 100 << 1 << qint64(999);
    }
    void tickPace()
    {
        QFETCH(qint64, elapsedUs);
        QFETCH(int, intervalMs);
        QFETCH(qint64, carriedUs);
        QFETCH(int, maxRows);
        QFETCH(int, available);
        // The expectations are for tickPace followed by withinRows against the available rows.
        const TickPace pace = withinRows(listwin::tickPace(elapsedUs, intervalMs, carriedUs, maxRows), available);
        QTEST(pace.rows, "rows");
        // QTEST compares using the actual value's type, so the carry is cast to qint64 to match
        // the column.
        QTEST(qint64(pace.carriedUs), "carriedAfter");
    }

    void spaceKey_data()
    {
        QTest::addColumn<int>("state");
        // paused is the scroll state stored by an earlier pause, 0 when there is none.
        QTest::addColumn<int>("paused");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("pausedAfter");
        QTest::addColumn<int>("forwardDown");
        QTest::addColumn<int>("backwardDown");
        QTest::addColumn<int>("registration");
        // Pausing forward stops the scroll, stores 1, releases both buttons and enables
        // registration.
        QTest::newRow("pause forward") << 1 << 0 << 0 << 1 << 0 << 0 << 1;
        // A new pause overwrites the stored 1 with the current -1.
        QTest::newRow("pause backward over an old pause") << -1 << 1 << 0 << -1 << 0 << 0 << 1;
        // Resuming restores the stored direction, keeps it stored, presses its button and disables
        // registration.
        QTest::newRow("resume forward") << 0 << 1 << 1 << 1 << 1 << 0 << 0;
        QTest::newRow("resume backward") << 0 << -1 << -1 << -1 << 0 << 1 << 0;
        // Stopped with nothing stored, space leaves the state at 0 and both buttons unset, yet
        // still sets registration to enabled.
        QTest::newRow("never paused: stays stopped, buttons untouched") << 0 << 0 << 0 << 0 << -1 << -1 << 1;
    }
    void spaceKey()
    {
        QFETCH(int, state);
        QFETCH(int, paused);
        // Row 7 and a running timer are fixed inputs, checked below as passed through unchanged.
        const PauseOutcome out = listwin::spaceKey(ScrollView{state, true, 7, 100}, paused);
        QTEST(out.outcome.view.scrollState, "stateAfter");
        QTEST(out.pausedScrollState, "pausedAfter");
        QVERIFY(out.outcome.view.timerOn); // the timer is never touched
        QCOMPARE(out.outcome.view.currentRow, 7);
        QTEST(opt(out.outcome.forwardDown), "forwardDown");
        QTEST(opt(out.outcome.backwardDown), "backwardDown");
        QTEST(opt(out.outcome.registrationEnabled), "registration");
        // Every row of the table expects chartEnabled to be left unset by the space key.
        QVERIFY(!out.outcome.chartEnabled);
    }

    void filledRow_data()
    {
        // Blank padding before digits counts as filled; an empty, blank, lone-sign or
        // letter-bearing cell does not.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("filled");
        QTest::newRow("padded month") << QByteArray(" 3") << true;
        QTest::newRow("two digits") << QByteArray("12") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray("  ") << false;
        QTest::newRow("sign alone") << QByteArray("-") << false;
        QTest::newRow("not a number") << QByteArray("1a") << false;
    }
    void filledRow()
    {
        QFETCH(QByteArray, text);
        QTEST(readsAsWholeNumber(text), "filled");
    }
};

// QTEST_MAIN builds the application object and runs each private slot, calling each _data slot
// before its test.
QTEST_MAIN(TstScrollCommands)
#include "tst_scrollcommands.moc"
