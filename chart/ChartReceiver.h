// The receiving side of the chart request: registers as the suite's menu
// window (class "TForm1", the menu's window name) and answers each chart
// request by showing the issue in one chart window, reused and brought to the
// front each time. The window is made at the start and stays hidden until the
// first request, so that the first chart comes as fast as the next ones.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "chart/ChartRequest.h"
#include "chart/ChartSource.h"
#include "chart/ChartWindow.h"

namespace platform {
class MessageEndpoint;
}

namespace chart {

class ChartReceiver : public QObject {
    Q_OBJECT
public:
    ChartReceiver(std::unique_ptr<ChartSource> source, const QString& menuWindowName, QObject* parent = nullptr);
    ~ChartReceiver() override;

    bool isListening() const;
    ChartWindow* window() const { return window_; }

    // A message to the menu window: 1 when it was a chart request and the
    // window shows its answer, 0 when it was ignored.
    int64_t handleMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    void showChart(const ChartRequest& request);
    // The list frame the window first comes up over (see chartWindowGeometry);
    // without one it comes up in the middle of the primary screen.
    void setListFrame(const std::optional<QRect>& listFrame, const QMargins& decoration);

signals:
    void chartShown();

private:
    std::unique_ptr<ChartSource> source_;
    QPointer<ChartWindow> window_;
    std::unique_ptr<platform::MessageEndpoint> endpoint_;
    std::optional<QRect> listFrame_;
    QMargins decoration_;
    bool placed_ = false; // later shows keep the place the user left it at
};

} // namespace chart
