// Stopping an answer, and starting or switching chats, which stops it first: an answer belongs
// to the chat it was asked in. The active chat remembers the knowledge base chosen with it.

#include "commandbarviewmodel.h"

#include "knowledgestore.h"
#include "threadstore.h"

void CommandBarViewModel::stopGeneration()
{
    if (!m_isStreaming)
        return;
    // Forget the answer's chat before cancelling: what the cancelled answer still writes to
    // its chat must not look like a switch away from it.
    const std::optional<CancelToken> task = std::exchange(m_streamTask, std::nullopt);
    m_streamChatId.reset();
    if (task)
        task->cancel();
    if (m_followUpTask)
        m_followUpTask->cancel();
    setIsStreaming(false);
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
}

void CommandBarViewModel::startNewChat(bool temporary)
{
    stopGeneration();
    m_switchingTo.reset();
    m_threadStore.setActiveThread(std::nullopt);
    ChatThread thread = ChatThread::make();
    thread.isTemporary = temporary;
    m_threadStore.setActiveThread(thread);
    m_knowledgeStore.setActiveKBId(std::nullopt);
    setState(BarState::empty());
    setInputText(QString());
    setContextText(std::nullopt);
    setAttachments({});
    // Files still being read were meant for the chat before.
    m_queuedAttachments.clear();
    ++m_attachmentGeneration;
    setActiveMode(QueryMode::normal);
    setShowFollowUps(false);
    if (m_followUpTask)
        m_followUpTask->cancel();
}

void CommandBarViewModel::switchToThread(const QUuid &id)
{
    stopGeneration();
    m_switchingTo = id;
    m_threadStore.loadThread(id);
}

void CommandBarViewModel::activeThreadChanged()
{
    const std::optional<ChatThread> &active = m_threadStore.activeThread();
    // Whoever changed the chat, the answer of another chat stops here.
    if (m_isStreaming && m_streamChatId && (!active || active->id != *m_streamChatId))
        stopGeneration();
    if (m_switchingTo && active && active->id == *m_switchingTo) {
        m_switchingTo.reset();
        restoreSwitchedChat();
    }
}

void CommandBarViewModel::restoreSwitchedChat()
{
    m_knowledgeStore.setActiveKBId(m_threadStore.activeThread()->activeKBId);
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
    if (m_followUpTask)
        m_followUpTask->cancel();
    setFollowUpSelectedIndex(0);
    setShowFollowUps(!followUpSuggestions().isEmpty());
}

void CommandBarViewModel::bindActiveKnowledgeBase(QList<QMetaObject::Connection> &connections)
{
    // The change signal skips the value current now, as it should; the receiver context drops
    // the connection with the view model.
    connections.append(connect(&m_knowledgeStore, &KnowledgeStore::activeKBIdChanged, this,
                               [this] { activeKnowledgeBaseChanged(m_knowledgeStore.activeKBId()); }));
}

void CommandBarViewModel::activeKnowledgeBaseChanged(std::optional<QUuid> id)
{
    std::optional<ChatThread> thread = m_threadStore.activeThread();
    if (!thread)
        return;
    thread->activeKBId = id;
    m_threadStore.save(*thread);
}
