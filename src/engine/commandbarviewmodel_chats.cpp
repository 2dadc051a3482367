// Starting or switching chats, which stops the answer first: an answer belongs to the chat it
// was asked in.

#include "commandbarviewmodel.h"

#include "threadstore.h"

void CommandBarViewModel::startNewChat(bool temporary)
{
    stopGeneration();
    m_chats.startNew(temporary);
    setState(BarState::empty());
    setInputText(QString());
    setContextText(std::nullopt);
    // Files still being read were meant for the chat before.
    m_attachments.clear();
    setActiveMode(QueryMode::normal);
    setShowFollowUps(false);
    m_suggestions.cancelFollowUps();
}

void CommandBarViewModel::switchToThread(const QUuid &id)
{
    stopGeneration();
    m_suggestions.cancelFollowUps();
    m_chats.open(id);
}

void CommandBarViewModel::openThread(int position)
{
    const std::optional<QUuid> id = m_chats.entryAt(position);
    if (!id)
        return;
    setShowSwitcher(false);
    switchToThread(*id);
}

void CommandBarViewModel::cycleThread(int step)
{
    const std::optional<QUuid> id = m_chats.neighbour(step);
    if (!id)
        return;
    setShowSwitcher(false);
    switchToThread(*id);
}

void CommandBarViewModel::activeThreadChanged()
{
    const std::optional<ChatThread> &active = m_stores.threads.activeThread();
    const std::optional<QUuid> answering = m_answer.chatId();
    // Whoever changed the chat, the answer of another chat stops here.
    if (m_isStreaming && answering && (!active || active->id != *answering))
        stopGeneration();
    if (m_chats.arrived())
        restoreSwitchedChat();
}

void CommandBarViewModel::restoreSwitchedChat()
{
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
    m_suggestions.cancelFollowUps();
    setFollowUpSelectedIndex(0);
    setShowFollowUps(!followUpSuggestions().isEmpty());
}
