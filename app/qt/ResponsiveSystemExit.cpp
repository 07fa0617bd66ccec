#include "ResponsiveSystemExit.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <thread>

namespace vesperon::qt {

ExitOutcome ResponsiveSystemExit::RequestSystemExit(ExitFlags flags, Authorization authorization) {
    if (authorization == Authorization::AsAllowed) return system_.RequestSystemExit(flags, authorization);
    ExitOutcome outcome;
    std::atomic<bool> answered = false;
    QEventLoop waiting;
    // The request's thread touches nothing of Qt's but the queued quit,
    // which the loop takes even when it comes before the loop turns.
    std::thread request([this, flags, authorization, &outcome, &answered, &waiting] {
        outcome = system_.RequestSystemExit(flags, authorization);
        answered = true;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    // Not answered: the loop ended because the program does (or it had
    // already, and the loop did not turn at all). The request is given up
    // rather than waited for, and its thread returns at once.
    if (!answered) withdraw_();
    request.join();
    return outcome;
}

} // namespace vesperon::qt
