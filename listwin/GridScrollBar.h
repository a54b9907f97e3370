#pragma once

#include <QRect>
#include <QScrollBar>

namespace listwin {

// The list grid's vertical scroll bar. A moving list changes the value every
// frame, but over a market of rows the slider moves a pixel only every few
// rows; a value change that leaves the painted slider where it is asks no
// repaint, so a moving list does not repaint its scroll bar on every frame.
class GridScrollBar : public QScrollBar {
public:
    explicit GridScrollBar(QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect sliderRect() const;

    QRect paintedSlider_; // where the last paint drew the slider; none before the first
};

} // namespace listwin
