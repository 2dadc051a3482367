// Starting or switching chats, which stops the answer first: an answer belongs to the chat it
// was asked in.

#include "commandbarviewmodel.h"

#include "threadstore.h"

namespace {

// The counts stored with the chat's last answer; none when it has none or the answer was not
// counted (a stopped one).
std::optional<TokenUsage> tokenUsageOfLastAnswer(const std::optional<ChatThread> &thread)
{
    if (!thread)
        return std::nullopt;
    for (auto message = thread->messages.crbegin(); message != thread->messages.crend(); ++message) {
        if (!message->toolCalls.isEmpty() || !message->toolResults.isEmpty())
            continue;
        if (message->role != StoredMessage::Role::Assistant
            || (message->inputTokens <= 0 && message->outputTokens <= 0))
            return std::nullopt;
        return TokenUsage{message->inputTokens, message->outputTokens};
    }
    return std::nullopt;
}

}  // namespace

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
    // The token counts are those of the chat on screen: another chat shows its own last answer's.
    const std::optional<QUuid> shown = active ? std::optional<QUuid>(active->id) : std::nullopt;
    if (shown != m_tokenUsageChat) {
        m_tokenUsageChat = shown;
        setLastTokenUsage(tokenUsageOfLastAnswer(active));
    }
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
