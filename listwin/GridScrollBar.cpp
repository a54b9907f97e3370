#include "GridScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace listwin {

GridScrollBar::GridScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

QRect GridScrollBar::sliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void GridScrollBar::sliderChange(SliderChange change)
{
    // A style whose bars fade in on a change (transient bars) must see each one.
    if (change == SliderValueChange && paintedSlider_.isValid() && !isSliderDown() &&
        !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) && sliderRect() == paintedSlider_)
        return;
    QScrollBar::sliderChange(change);
}

void GridScrollBar::paintEvent(QPaintEvent* event)
{
    paintedSlider_ = sliderRect();
    QScrollBar::paintEvent(event);
}

} // namespace listwin
