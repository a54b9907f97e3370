/*
 * Stores the frame's bounds and then the settings record at the close, each through its own load
 * of the registry library, and reports failures in plain message boxes without stopping the close.
 */
#include "app/SettingsClose.h"

#include "platform/PlainMessageBox.h"
#include "suite/SuiteLibrary.h"

namespace app {

namespace {

const char* const kLibraryMissing = "PQUORREG.DLLのオープンに失敗しました";
const char* const kWriteMissing = "QuorRegWriteIntegerが見つからない";
const char* const kWriteFailed = "キーに対応するデータ値の書き込みに失敗しましたQuorRegWriteInteger";

void plain(const char* utf8) { platform::plainMessage(QString::fromUtf8(utf8)); }

} // namespace

// Example: a maximised frame at (0,0), 1920x1080 outside with a 1920x1040 client, stores left 0,
// top 0, height 1080, width 1920; WindowBounds takes height before width.
WindowBounds boundsAtClose(const QRect& frame, const QSize& client, bool maximised, bool positionKnown,
                           const QPoint& lastKnownPosition)
{
    const QSize size = maximised ? frame.size() : client;
    const QPoint position = positionKnown ? frame.topLeft() : lastKnownPosition;
    return WindowBounds{position.x(), position.y(), size.height(), size.width()};
}

void writeSettingsAtClose(const WindowBounds& bounds, AppSettings& settings, bool recordWasRead)
{
    {
        suite::SuiteLibrary registry("PQUORREG.DLL");
        if (!registry.isLoaded()) {
            plain(kLibraryMissing);
            return;
        }
        const auto write = registry.resolve<quor::QuorRegWriteIntegerProc>("QuorRegWriteInteger");
        if (!write) {
            // A missing write procedure skips only the bounds, but a bounds write that fails
            // returns here, so the record is then not written either.
            plain(kWriteMissing); // the record is still written below
        } else if (!writeWindowBounds(write, bounds)) {
            plain(kWriteFailed);
            return;
        }
    }
    if (!recordWasRead)
        return;

    suite::SuiteLibrary registry("PQUORREG.DLL");
    if (!registry.isLoaded()) {
        plain(kLibraryMissing);
        return;
    }
    const auto write = registry.resolve<quor::QuorRegWriteIntegerProc>("QuorRegWriteInteger");
    if (!write) {
        plain(kWriteMissing);
        return;
    }
    // writeSettings returns true on failure, so true means a write whose result is checked failed.
    if (writeSettings(write, settings))
        plain(kWriteFailed);
}

} // namespace app
