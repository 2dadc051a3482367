/*
 * Buffers a field's edits in front of a store. setText() restarts a single-shot timer whose
 * running state is the pending flag; its timeout, an explicit commit() or the destructor hands the
 * text over.
 */
#include "deferredcredential.h"

DeferredCredential::DeferredCredential(std::function<QString()> stored, std::function<void(const QString &)> store,
                                       QObject *parent)
    : QObject(parent), m_stored(std::move(stored)), m_store(std::move(store))
{
    m_text = m_committed = m_stored();
    m_pause.setSingleShot(true);
    m_pause.setInterval(defaultPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &DeferredCredential::commit);
}

DeferredCredential::~DeferredCredential()
{
    // This may call the store function, so whatever that captures must still be alive when this
    // object is destroyed.
    if (m_pause.isActive())
        commit();
}

void DeferredCredential::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    const bool wasPending = isPending();
    m_pause.start();
    if (!wasPending)
        Q_EMIT pendingChanged();
}

void DeferredCredential::commit()
{
    const bool wasPending = isPending();
    m_pause.stop();
    if (m_text != m_committed) {
        // Set before the store is called: should that lead back into storedValueChanged(), the
        // comparison there must see the new text, or a typed trailing space would vanish from the
        // field.
        m_committed = m_text;
        m_store(m_text);
    }
    if (wasPending)
        Q_EMIT pendingChanged();
}

void DeferredCredential::storedValueChanged()
{
    if (isPending())
        return;
    const QString stored = m_stored();
    // The store keeps what was typed trimmed: the field keeps showing it as typed.
    if (stored == m_committed.trimmed())
        return;
    m_text = m_committed = stored;
    Q_EMIT textChanged();
}
