// Tight toolbar metrics: a narrow grip, no spacing between buttons and a
// one-pixel frame, so that the frame's four toolbars fit side by side in the
// width the stored default layouts expect (the fourth starts below 300 pixels).
#pragma once

#include <QProxyStyle>

namespace toolbars {

class CompactToolbarStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kHandleExtent = 7;
    static constexpr int kFrameWidth = 1;

    CompactToolbarStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace toolbars
