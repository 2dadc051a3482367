/*
 * Keeps one lane per base: enqueue starts drain when the lane is idle, and drain then takes the
 * lane's runs one by one until none wait.
 */
#include "wikirunqueue.h"

#include <QPointer>

WikiRunQueue::WikiRunQueue(QObject *parent) : QObject(parent) {}

WikiRunQueue::~WikiRunQueue()
{
    for (const Lane &lane : std::as_const(m_lanes))
        lane.token.cancel();
}

void WikiRunQueue::enqueue(const QUuid &base, Run run)
{
    Lane &lane = m_lanes[base];
    lane.waiting.append({std::move(run), lane.token});
    if (!lane.running)
        drain(base);
}

void WikiRunQueue::cancel(const QUuid &base)
{
    const auto lane = m_lanes.find(base);
    if (lane == m_lanes.end())
        return;
    lane->token.cancel();
    // Waiting runs keep the cancelled token they were queued with; later ones get this new one.
    lane->token = CancelToken();
}

QCoro::Task<> WikiRunQueue::drain(QUuid base)
{
    // The queue may be deleted while a run is awaited, so no member is touched before this is
    // checked.
    const QPointer<WikiRunQueue> self(this);
    m_lanes[base].running = true;
    for (;;) {
        // Looked up anew each time, since a base added during the wait can move the hash's
        // entries.
        Lane &lane = m_lanes[base];
        if (lane.waiting.isEmpty()) {
            lane.running = false;
            co_return;
        }
        const auto [run, token] = lane.waiting.takeFirst();
        co_await run(token);
        if (!self)
            co_return;
    }
}
