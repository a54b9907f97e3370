/*
 * Two stacked arrow buttons, each repeating while held, step a number by one within a range kept
 * inside signed 16 bits. Each step first reads the number from the buddy edit when its text
 * parses, so typed text is picked up, then writes the clamped result back to the edit.
 */
#include "print/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace print {

namespace {
int to16(int v) { return std::clamp(v, -32768, 32767); }
} // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // With no focus policy, clicking a button never takes focus from the buddy edit.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setRange(int minimum, int maximum)
{
    min_ = to16(minimum);
    // A maximum below the minimum is raised to it, so setRange(50, 10) leaves only 50.
    max_ = std::max(min_, to16(maximum));
    // Only the stored position is re-clamped; the edit's text is not rewritten here.
    position_ = std::clamp(position_, min_, max_);
}

int UpDown::position() const
{
    if (buddy_) {
        bool ok = false;
        const qlonglong v = buddy_->text().toLongLong(&ok);
        if (ok)
            return int(std::clamp<qlonglong>(v, min_, max_));
    }
    return position_;
}

void UpDown::setPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    if (buddy_)
        buddy_->setText(QString::number(position_));
}

void UpDown::step(int delta)
{
    // A disabled edit blocks stepping entirely, auto-repeat included.
    if (buddy_ && !buddy_->isEnabled())
        return;
    setPosition(position() + delta);
}

} // namespace print
