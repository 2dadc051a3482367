/*
 * Derives the header's title and flags from the store's active thread on each read, keeping no
 * copy. A change of store or of active thread emits activeThreadChanged, which refreshes them all.
 */
#include "chatheaderstate.h"

#include "objectbinding.h"
#include "threadstore.h"

namespace {
// renameText() compares with this text too, so a chat whose own title is exactly this also starts
// with an empty field.
const QString untitled = QStringLiteral("New AI chat");
}

ChatHeaderState::ChatHeaderState(QObject *parent) : QObject(parent) {}

ThreadStore *ChatHeaderState::threadStore() const
{
    return m_threadStore;
}

void ChatHeaderState::setThreadStore(ThreadStore *store)
{
    if (!rebind(m_threadStore, store, this, [this](ThreadStore *threads) {
            connect(threads, &ThreadStore::activeThreadChanged, this, &ChatHeaderState::activeThreadChanged);
        }))
        return;
    Q_EMIT threadStoreChanged();
    Q_EMIT activeThreadChanged();
}

QString ChatHeaderState::displayTitle() const
{
    if (!hasActiveThread())
        return untitled;
    const QString &title = m_threadStore->activeThread()->title;
    return title.isEmpty() || title == ChatThread::newChatTitle() ? untitled : title;
}

bool ChatHeaderState::hasActiveThread() const
{
    // The other methods check this before they dereference activeThread().
    return m_threadStore && m_threadStore->activeThread();
}

bool ChatHeaderState::isTemporary() const
{
    return hasActiveThread() && m_threadStore->activeThread()->isTemporary;
}

QString ChatHeaderState::renameText() const
{
    const QString shown = displayTitle();
    return shown == untitled ? QString() : shown;
}

bool ChatHeaderState::commitRename(const QString &text)
{
    if (!hasActiveThread())
        return false;
    const QString title = text.trimmed();
    // Compared with the stored title, not the shown one, so typing "New AI chat" for an untitled
    // chat does rename it.
    const ChatThread &active = *m_threadStore->activeThread();
    if (title.isEmpty() || title == active.title)
        return false;
    m_threadStore->rename(active.id, title);
    return true;
}
