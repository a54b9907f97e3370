/*
 * Registers a message endpoint under the class and window name given, and sends every message it
 * gets to handleMessage. For a valid chart request, showChart loads the issue from the source and
 * shows either the bars or a status message. It places the window over the list frame on its first
 * showing only, then restores, raises and activates it and emits chartShown.
 */
#include "chart/ChartReceiver.h"

#include <QGuiApplication>
#include <QScreen>

#include "chart/ChartPlacement.h"
#include "platform/WindowMessages.h"

namespace chart {

ChartReceiver::ChartReceiver(std::unique_ptr<ChartSource> source, const QString& menuWindowName, QObject* parent)
    : QObject(parent), source_(std::move(source)), window_(new ChartWindow)
{
    endpoint_ = std::make_unique<platform::MessageEndpoint>(
        QStringLiteral("TForm1"), menuWindowName,
        [this](uint32_t message, uint64_t wParam, int64_t lParam) { return handleMessage(message, wParam, lParam); });
}

ChartReceiver::~ChartReceiver()
{
    endpoint_.reset(); // no request may arrive while the window goes
    delete window_.data(); // top-level, so not a child of anything
}

bool ChartReceiver::isListening() const { return endpoint_->isListening(); }

int64_t ChartReceiver::handleMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    const std::optional<ChartRequest> request = decodeChartRequest(message, wParam, lParam);
    if (!request)
        return 0;
    showChart(*request);
    return 1;
}

void ChartReceiver::showChart(const ChartRequest& request)
{
    // If the window has been destroyed, the QPointer is null. A new window is made and placed
    // again as on a first showing.
    if (!window_) {
        window_ = new ChartWindow;
        placed_ = false;
    }
    LoadResult loaded = source_->load(request.code, request.barPeriod);
    if (loaded.status == LoadStatus::Loaded) {
        window_->showIssue(std::move(loaded.issue));
    } else {
        // A request for code 0 gets an empty title.
        const QString title = request.code == 0 ? QString() : codeTitle(request.code);
        window_->showMessage(title, loadMessage(loaded.status, request.code, request.barPeriod));
    }
    if (!placed_) {
        placed_ = true;
        QList<QRect> screens;
        // The primary screen goes first, as chartWindowGeometry expects.
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            screens << primary->availableGeometry();
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen != QGuiApplication::primaryScreen())
                screens << screen->availableGeometry();
        // The window's current size is taken as the wanted client size. An empty result, when
        // there is no screen, leaves the geometry to Qt.
        if (const QRect place = chartWindowGeometry(listFrame_, decoration_, window_->size(), screens); !place.isEmpty())
            window_->setGeometry(place);
    }
    // Only the minimized bit is cleared, so a maximized window stays maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    emit chartShown();
}

void ChartReceiver::setListFrame(const std::optional<QRect>& listFrame, const QMargins& decoration)
{
    listFrame_ = listFrame;
    decoration_ = decoration;
}

} // namespace chart
