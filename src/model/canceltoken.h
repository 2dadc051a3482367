#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QNetworkReply;
struct CancelTokenState;

// Cooperative cancellation of one piece of long work (an answer, a follow-up generation). Copies
// share one state. The work checks isCancelled() after each wait; waits that can end early
// register a callback. Used on the GUI thread.
class CancelToken {
public:
    // Keeps a callback registered; unregisters it when destroyed.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration()
        {
            reset();
        }
        void reset();

    private:
        friend class CancelToken;
        Registration(std::weak_ptr<CancelTokenState> state, quint64 id);
        std::weak_ptr<CancelTokenState> m_state;
        quint64 m_id = 0;
    };

    CancelToken();

    // Cancels once; the registered callbacks run now, in registration order.
    void cancel() const;
    bool isCancelled() const;

    // Runs `callback` on cancellation, or at once when already cancelled.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;
    // Aborts the reply on cancellation while the registration lives.
    [[nodiscard]] Registration abortOnCancel(QNetworkReply *reply) const;

    friend bool operator==(const CancelToken &a, const CancelToken &b)
    {
        return a.m_state == b.m_state;
    }

private:
    std::shared_ptr<CancelTokenState> m_state;
};
