// An up-down button pair attached to a number edit: it keeps a position
// between a minimum and a maximum (16-bit, no wrap-around), shows it in the
// edit, and takes its position from the edit's text when asked.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace print {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* edit) { buddy_ = edit; }
    QLineEdit* buddy() const { return buddy_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setRange(int minimum, int maximum);
    // The edit's number within the range when it holds one, else the last position.
    int position() const;
    // Clamped to the range; the edit shows it.
    void setPosition(int position);

private:
    void step(int delta);

    QPointer<QLineEdit> buddy_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

} // namespace print
