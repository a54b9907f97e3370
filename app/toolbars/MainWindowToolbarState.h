// The toolbar part of QMainWindow::saveState()/restoreState(). The main window
// offers no public call to put a toolbar at a position within a row or to float
// it at a given place, but it restores exactly that from its own state record;
// so the frame's docks read their real layout from that record and set a layout
// by writing one.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace toolbars {

struct StateToolbar {
    QString name;
    bool shown = true;
    bool vertical = false;   // orientation, kept for floating toolbars
    int pos = 0;             // position along the row, pixels
    int size = -1;           // length the row gives it; -1 = its own size
    bool floating = false;
    QRect floatRect;
};

// Qt's dock area numbers of a toolbar row.
enum class StateArea { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct StateLine {
    StateArea area = StateArea::Top;
    std::vector<StateToolbar> toolbars;
};

struct MainWindowToolbarState {
    QByteArray head;          // everything before the toolbar part, kept as it was
    std::vector<StateLine> lines;
};

// Empty when the record has no toolbar part that reads to its end.
std::optional<MainWindowToolbarState> parseToolbarState(const QByteArray& saved);
QByteArray composeToolbarState(const MainWindowToolbarState& state);

} // namespace toolbars
