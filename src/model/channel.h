#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

// An unbounded single-producer, single-consumer channel.
//
// The producer never blocks: send() queues the value and wakes a waiting consumer by posting to
// the consumer's thread, never by resuming it inline. The channel ends exactly once, normally or
// with an error. When the receiver goes away, later values are dropped and send() returns false,
// so a producer can run to its end with nobody listening.
namespace channel {

template <typename T>
class State {
public:
    QMutex mutex;
    std::deque<T> queue;
    bool ended = false;
    bool receiverGone = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::unique_ptr<QObject> wakeTarget;  // lives on the consumer's thread
    std::size_t highWater = 0;
    std::size_t dropped = 0;

    // Called with the mutex held.
    void wakeLocked(const std::shared_ptr<State> &self)
    {
        if (!waiter || !wakeTarget)
            return;
        auto handle = std::exchange(waiter, nullptr);
        std::weak_ptr<State> weak = self;
        QMetaObject::invokeMethod(
            wakeTarget.get(),
            [weak, handle] {
                auto state = weak.lock();
                if (!state)
                    return;
                {
                    QMutexLocker lock(&state->mutex);
                    if (state->receiverGone)
                        return;
                }
                handle.resume();
            },
            Qt::QueuedConnection);
    }
};

template <typename T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<State<T>> state) : m_state(std::move(state)) {}
    Sender(Sender &&) noexcept = default;
    Sender &operator=(Sender &&other) noexcept
    {
        if (this != &other) {
            endUnexpectedly();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    Sender(const Sender &) = delete;
    Sender &operator=(const Sender &) = delete;
    ~Sender()
    {
        endUnexpectedly();
    }

    // Returns false when the value was dropped: the channel ended or nobody reads any more.
    bool send(T value)
    {
        if (!m_state)
            return false;
        QMutexLocker lock(&m_state->mutex);
        if (m_state->ended)
            return false;
        if (m_state->receiverGone) {
            ++m_state->dropped;
            return false;
        }
        m_state->queue.push_back(std::move(value));
        m_state->highWater = std::max(m_state->highWater, m_state->queue.size());
        m_state->wakeLocked(m_state);
        return true;
    }

    void finish()
    {
        end(nullptr);
    }
    void fail(std::exception_ptr error)
    {
        end(std::move(error));
    }
    template <typename E>
    void fail(E error)
    {
        end(std::make_exception_ptr(std::move(error)));
    }

    bool isEnded() const
    {
        if (!m_state)
            return true;
        QMutexLocker lock(&m_state->mutex);
        return m_state->ended;
    }
    // True once the receiver is gone: the producer may stop early if it wants to.
    bool receiverGone() const
    {
        if (!m_state)
            return true;
        QMutexLocker lock(&m_state->mutex);
        return m_state->receiverGone;
    }

private:
    void end(std::exception_ptr error)
    {
        if (!m_state)
            return;
        QMutexLocker lock(&m_state->mutex);
        if (m_state->ended)
            return;
        m_state->ended = true;
        m_state->error = std::move(error);
        m_state->wakeLocked(m_state);
    }
    // A producer that disappears without ending the channel must not look like a finished answer.
    void endUnexpectedly();

    std::shared_ptr<State<T>> m_state;
};

class ChannelAbandoned : public std::exception {
public:
    const char *what() const noexcept override
    {
        return "The response ended unexpectedly.";
    }
};

template <typename T>
void Sender<T>::endUnexpectedly()
{
    if (m_state && !isEnded())
        fail(ChannelAbandoned());
}

template <typename T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<State<T>> state) : m_state(std::move(state)) {}
    Receiver(Receiver &&) noexcept = default;
    Receiver &operator=(Receiver &&other) noexcept
    {
        if (this != &other) {
            stop();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    Receiver(const Receiver &) = delete;
    Receiver &operator=(const Receiver &) = delete;
    ~Receiver()
    {
        stop();
    }

    class NextAwaiter {
    public:
        explicit NextAwaiter(std::shared_ptr<State<T>> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept
        {
            return false;
        }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            if (!m_state)
                return false;
            QMutexLocker lock(&m_state->mutex);
            if (!m_state->queue.empty() || m_state->ended || m_state->receiverGone)
                return false;  // ready after all: don't suspend
            m_state->waiter = handle;
            return true;
        }
        std::optional<T> await_resume()
        {
            // One optional, returned by name on every path: g++ 12 mistakes the moves between
            // temporaries of a variant for reads of uninitialised members.
            std::optional<T> value;
            if (!m_state)
                return value;
            std::exception_ptr error;
            {
                QMutexLocker lock(&m_state->mutex);
                if (!m_state->queue.empty()) {
                    value.emplace(std::move(m_state->queue.front()));
                    m_state->queue.pop_front();
                    return value;
                }
                if (m_state->receiverGone)
                    return value;
                // Ended and drained: report the error once, then plain end.
                error = std::exchange(m_state->error, nullptr);
            }
            if (error)
                std::rethrow_exception(error);
            return value;
        }

    private:
        std::shared_ptr<State<T>> m_state;
    };

    // Yields the next value, nullopt at the normal end; throws the error the channel ended with.
    NextAwaiter next()
    {
        return NextAwaiter(m_state);
    }

    // Stops reading: the backlog is released and later values are dropped.
    void stop()
    {
        if (!m_state)
            return;
        std::unique_ptr<QObject> target;
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->receiverGone = true;
            m_state->waiter = nullptr;
            m_state->queue.clear();
            target = std::move(m_state->wakeTarget);
        }
        m_state.reset();
        // Deleting the target on its own thread also discards wake-ups already posted to it.
    }

    bool isActive() const
    {
        return m_state != nullptr;
    }
    std::size_t highWater() const
    {
        if (!m_state)
            return 0;
        QMutexLocker lock(&m_state->mutex);
        return m_state->highWater;
    }

private:
    std::shared_ptr<State<T>> m_state;
};

// Makes a channel whose consumer runs on the calling thread (it needs an event loop).
template <typename T>
std::pair<Sender<T>, Receiver<T>> make()
{
    auto state = std::make_shared<State<T>>();
    state->wakeTarget = std::make_unique<QObject>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace channel
