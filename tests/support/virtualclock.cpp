/*
 * Suspends coroutines on simulated time: sleep() puts a sleeper in m_sleepers, and advance() or a
 * cancellation removes and resumes it through wake().
 */
#include "virtualclock.h"

#include <QTimer>
#include <algorithm>

QCoro::Task<> VirtualClock::sleep(std::chrono::milliseconds duration, CancelToken token)
{
    m_requests.append(duration);
    Q_EMIT sleepRequested();
    if (token.isCancelled())
        co_return;
    auto sleeper = std::make_shared<Sleeper>(Sleeper{m_now + duration, {}});
    m_sleepers.push_back(sleeper);
    // Posted rather than called, so that the coroutine is not resumed inside the token's callback,
    // nor before co_await has stored its handle.
    const auto cutShort = [this, sleeper] { QTimer::singleShot(0, this, [this, sleeper] { wake(sleeper); }); };
    const CancelToken::Registration registration = token.onCancel(cutShort);
    // Going through the event loop lets other coroutines that are ready start their sleeps before
    // time jumps.
    if (!m_held)
        QTimer::singleShot(0, this, [this] { advance(); });
    Awaiter awaiter{sleeper};  // named: g++ 12 destroys a braced temporary of co_await twice
    co_await awaiter;
}

void VirtualClock::advance()
{
    if (m_sleepers.empty())
        return;
    const auto earliest = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                           [](const auto &a, const auto &b) { return a->deadline < b->deadline; });
    const std::shared_ptr<Sleeper> sleeper = *earliest;
    m_now = std::max(m_now, sleeper->deadline);
    wake(sleeper);
}

void VirtualClock::wake(const std::shared_ptr<Sleeper> &sleeper)
{
    const auto found = std::find(m_sleepers.begin(), m_sleepers.end(), sleeper);
    if (found == m_sleepers.end())
        return;  // woken already
    // Erased before resuming, since the coroutine may sleep again at once and change m_sleepers.
    m_sleepers.erase(found);
    sleeper->handle.resume();
}
