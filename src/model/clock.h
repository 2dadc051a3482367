#pragma once

#include "canceltoken.h"

#include <QCoroTask>
#include <chrono>

// The waits of long work (a retry's back-off, the time a status line stays). Behind an interface
// so tests run them on a virtual clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Resumes after `duration`, or soon after `token` is cancelled, whichever comes first.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token) = 0;
};

// Real time on the GUI thread's event loop.
class TimerClock : public Clock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token) override;
};
