/*
 * Keeps the cancelled flag and the pending callbacks in one state that token copies share. A
 * Registration holds that state only weakly, so it can outlive the tokens, and removes its
 * callback by id when reset, destroyed or assigned over.
 */
#include "canceltoken.h"

#include <QNetworkReply>
#include <QPointer>
#include <map>

struct CancelTokenState {
    bool cancelled = false;
    quint64 nextId = 1;
    // Ids only grow and the map is sorted by them, which gives registration order; they start at 1
    // because 0 marks an empty Registration.
    std::map<quint64, std::function<void()>> callbacks;
};

CancelToken::Registration::Registration(std::weak_ptr<CancelTokenState> state, quint64 id)
    : m_state(std::move(state)), m_id(id)
{}

CancelToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{}

CancelToken::Registration &CancelToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void CancelToken::Registration::reset()
{
    if (const auto state = m_state.lock(); state && m_id != 0)
        state->callbacks.erase(m_id);
    m_state.reset();
    m_id = 0;
}

CancelToken::CancelToken() : m_state(std::make_shared<CancelTokenState>()) {}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    // Set before the callbacks run, so one that calls cancel() again returns at once instead of
    // starting a second run.
    m_state->cancelled = true;
    // A callback may register or unregister others: run a detached copy.
    const auto callbacks = std::exchange(m_state->callbacks, {});
    for (const auto &[id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return Registration(m_state, id);
}

CancelToken::Registration CancelToken::abortOnCancel(QNetworkReply *reply) const
{
    // The guard turns null if the reply is deleted first; a finished reply is left alone.
    QPointer<QNetworkReply> guarded(reply);
    return onCancel([guarded] {
        if (guarded && guarded->isRunning())
            guarded->abort();
    });
}
