/*
 * Fakes a worker that ends itself on the next event-loop turn unless hold() was called first.
 * finish() emits ended() at most once.
 */
#include "listwin/WorkerStandIn.h"

#include <QTimer>

namespace listwin {

WorkerStandIn::WorkerStandIn(QObject* parent) : QObject(parent)
{
    QTimer::singleShot(0, this, [this] {
        if (!held_)
            finish();
    });
}

void WorkerStandIn::finish()
{
    if (!running_)
        return;
    running_ = false;
    emit ended();
}

} // namespace listwin
