/*
 * Waits on a single-shot timer that a cancellation can cut short.
 */
#include "clock.h"

#include <QCoroTimer>
#include <QTimer>

QCoro::Task<> TimerClock::sleep(std::chrono::milliseconds duration, CancelToken token)
{
    if (token.isCancelled())
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a back-off must not end early
    // Restarting at 0 lets the event loop fire the timer, so the wait ends the normal way.
    const auto cutShort = [&timer] { timer.start(0); };
    const CancelToken::Registration registration = token.onCancel(cutShort);
    timer.start(duration);
    co_await timer;
}
