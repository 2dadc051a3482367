/*
 * Runs a card's connection test as a coroutine and turns its outcome into a status and message,
 * announced together by one signal.
 */
#include "connectorcard.h"

#include <QPointer>

ConnectorCard::ConnectorCard(QStringList prompts, Behaviour behaviour, QObject *parent)
    : QObject(parent), m_prompts(std::move(prompts)), m_behaviour(std::move(behaviour))
{
    m_configured = m_behaviour.configured();
}

void ConnectorCard::run()
{
    if (m_status == Status::Running)
        return;
    m_behaviour.commitFields();
    // Set before the probe starts, because a probe that finishes without suspending sets the final
    // status inside runProbe().
    m_status = Status::Running;
    m_message.clear();
    Q_EMIT statusChanged();
    runProbe();
}

QCoro::Task<> ConnectorCard::runProbe()
{
    QPointer<ConnectorCard> self(this);
    const ConnectionTestResult result = co_await m_behaviour.probe();
    // The card may be deleted during the wait, after which no member may be touched.
    if (!self)
        co_return;
    m_status = result.isSuccess() ? Status::Ok : Status::Fail;
    m_message = result.message;
    Q_EMIT statusChanged();
}

void ConnectorCard::configurationChanged()
{
    const bool configured = m_behaviour.configured();
    if (configured == m_configured)
        return;
    m_configured = configured;
    Q_EMIT configuredChanged();
}
