/*
 * Moves the active chat and the active knowledge base together. open() notes the wanted id and
 * starts the load; arrived(), called when the active chat changes, matches that id, clears it and
 * restores the chat's base. startNew() and keepActive() clear the id to give up an opening. Once
 * bound, a change of base is written back to whichever chat is active, so the chat must be
 * switched before the base.
 */
#include "chatswitcher.h"

#include "knowledgestore.h"
#include "threadstore.h"

ChatSwitcher::ChatSwitcher(ThreadStore &threads, KnowledgeStore &knowledge, QObject *parent)
    : QObject(parent), m_threads(threads), m_knowledge(knowledge)
{}

void ChatSwitcher::startNew(bool temporary)
{
    // Cleared first, so that an arrived() call prompted by the changes below finds no opening to
    // complete.
    m_switchingTo.reset();
    m_threads.setActiveThread(std::nullopt);
    ChatThread thread = ChatThread::make();
    thread.isTemporary = temporary;
    m_threads.setActiveThread(thread);
    // The base is cleared last because a bound switcher stores the change in the active chat. Done
    // earlier, it would erase the choice of the chat being left.
    m_knowledge.setActiveKBId(std::nullopt);
}

std::optional<QUuid> ChatSwitcher::entryAt(int position) const
{
    const QList<ThreadIndexEntry> &index = m_threads.index();
    if (position < 1 || position > index.size())
        return std::nullopt;
    return index.at(position - 1).id;
}

std::optional<QUuid> ChatSwitcher::neighbour(int step) const
{
    const QList<ThreadIndexEntry> &index = m_threads.index();
    if (index.isEmpty())
        return std::nullopt;
    const std::optional<ChatThread> &active = m_threads.activeThread();
    qsizetype current = 0;
    for (qsizetype i = 0; active && i < index.size(); ++i) {
        if (index.at(i).id == active->id) {
            current = i;
            break;
        }
    }
    const qsizetype count = index.size();
    // In C++ the remainder of a negative number is not positive, so the count is added before the
    // second remainder. With five chats, going -1 from place 0 gives -1, then 4, the last chat.
    const qsizetype target = ((current + step) % count + count) % count;
    return index.at(target).id;
}

void ChatSwitcher::open(const QUuid &id)
{
    m_switchingTo = id;
    m_threads.loadThread(id);
}

bool ChatSwitcher::keepActive()
{
    if (!m_switchingTo)
        return false;
    m_switchingTo.reset();
    m_threads.setActiveThread(m_threads.activeThread());
    return true;
}

bool ChatSwitcher::arrived()
{
    const std::optional<ChatThread> &active = m_threads.activeThread();
    // Changes to some other chat while the load is running leave the opening in place.
    if (!m_switchingTo || !active || active->id != *m_switchingTo)
        return false;
    m_switchingTo.reset();
    // Copied out first: setting the base can run activeKnowledgeBaseChanged(), which saves the
    // very chat that `active` may refer to.
    const std::optional<QUuid> base = active->activeKBId;
    m_knowledge.setActiveKBId(base);
    return true;
}

void ChatSwitcher::bindActiveKnowledgeBase(QList<QMetaObject::Connection> &connections)
{
    // The change signal skips the value current now, as it should; the receiver context drops
    // the connection with the switcher.
    connections.append(connect(&m_knowledge, &KnowledgeStore::activeKBIdChanged, this,
                               [this] { activeKnowledgeBaseChanged(m_knowledge.activeKBId()); }));
}

void ChatSwitcher::activeKnowledgeBaseChanged(std::optional<QUuid> id)
{
    // Works on a copy, which reaches the store through save(). Without an active chat the choice
    // is not recorded.
    std::optional<ChatThread> thread = m_threads.activeThread();
    if (!thread)
        return;
    thread->activeKBId = id;
    m_threads.save(*thread);
}
