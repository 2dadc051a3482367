/*
 * Binds to the chat active at construction and refreshes a copy of it after each append made
 * through the store, so that a later append can extend that copy once another chat is active.
 */
#include "answerchat.h"

#include "threadstore.h"

#include <algorithm>

AnswerChat::AnswerChat(ThreadStore &store) : m_store(store)
{
    remember();
    if (m_lastWritten)
        m_id = m_lastWritten->id;
}

bool AnswerChat::isActive() const
{
    const std::optional<ChatThread> &active = m_store.activeThread();
    return active && active->id == m_id;
}

void AnswerChat::remember()
{
    m_lastWritten = m_store.activeThread();
}

void AnswerChat::append(const StoredMessage &message)
{
    if (isActive()) {
        m_store.append(message);
        remember();
        return;
    }
    // A chat deleted meanwhile stays deleted.
    const QList<ThreadIndexEntry> &index = m_store.index();
    const bool listed
        = std::any_of(index.cbegin(), index.cend(), [this](const ThreadIndexEntry &entry) { return entry.id == m_id; });
    // The copy is empty when no chat was active at construction; such records are dropped.
    if (!m_lastWritten || !listed)
        return;
    m_lastWritten->messages.append(message);
    m_lastWritten->updatedAt = QDateTime::currentDateTimeUtc();
    m_store.save(*m_lastWritten);
}
