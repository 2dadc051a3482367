#pragma once

#include "clock.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

// A clock whose time moves only when every sleeper is waiting: it then jumps to the earliest
// deadline and wakes that sleeper. Sleeps that overlap thus take the time of the longest, not
// the sum. While held, time stands until advance().
class VirtualClock : public QObject, public Clock {
    Q_OBJECT
public:
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token) override;

    // Every duration asked for, in order.
    const QList<std::chrono::milliseconds> &requests() const
    {
        return m_requests;
    }
    std::chrono::milliseconds now() const
    {
        return m_now;
    }
    qsizetype sleeping() const
    {
        return qsizetype(m_sleepers.size());
    }

    void setHeld(bool held)
    {
        m_held = held;
    }
    // Wakes the sleeper with the earliest deadline.
    void advance();

Q_SIGNALS:
    void sleepRequested();

private:
    struct Sleeper {
        std::chrono::milliseconds deadline;
        std::coroutine_handle<> handle;
    };
    struct Awaiter {
        std::shared_ptr<Sleeper> sleeper;
        bool await_ready() const noexcept
        {
            return false;
        }
        void await_suspend(std::coroutine_handle<> handle)
        {
            sleeper->handle = handle;
        }
        void await_resume() const noexcept {}
    };
    void wake(const std::shared_ptr<Sleeper> &sleeper);

    QList<std::chrono::milliseconds> m_requests;
    std::chrono::milliseconds m_now{0};
    std::vector<std::shared_ptr<Sleeper>> m_sleepers;
    bool m_held = false;
};
