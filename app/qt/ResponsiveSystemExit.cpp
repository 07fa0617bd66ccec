#include "ResponsiveSystemExit.h"

#include <QEventLoop>
#include <QMetaObject>

#include <thread>

namespace vesperon::qt {

ExitOutcome ResponsiveSystemExit::RequestSystemExit(ExitFlags flags, Authorization authorization) {
    if (authorization == Authorization::AsAllowed) return system_.RequestSystemExit(flags, authorization);
    ExitOutcome outcome;
    QEventLoop waiting;
    // The request's thread touches nothing of Qt's but the queued quit,
    // which the loop takes even when it comes before the loop turns.
    std::thread request([this, flags, authorization, &outcome, &waiting] {
        outcome = system_.RequestSystemExit(flags, authorization);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    request.join();
    return outcome;
}

} // namespace vesperon::qt
