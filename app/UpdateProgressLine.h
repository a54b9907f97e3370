// One progress line of `velkora-update --progress-lines`:
//   progress <daysDone> <daysTotal> <requests> <waitingS>
// Any other line is the run's own text (the summary, a message).
#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace app {

struct UpdateProgressLine {
    int daysDone = 0;
    int daysTotal = 0;
    int64_t requests = 0;
    int waitingS = 0; // seconds left waiting for the service's limit; 0 when not waiting

    // The line without its line break; empty when it is not a progress line.
    static std::optional<UpdateProgressLine> parse(QByteArrayView line);
};

} // namespace app
