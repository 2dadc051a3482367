#include "commandbarviewmodel.h"

#include <utility>

void CommandBarViewModel::clearContext()
{
    setContextText(std::nullopt);
    if (m_state.kind() == BarState::Kind::WithContext)
        setState(BarState::empty());
}

void CommandBarViewModel::stopAll()
{
    const std::optional<CancelToken> task = std::exchange(m_streamTask, std::nullopt);
    m_streamChatId.reset();
    if (task)
        task->cancel();
    if (m_followUpTask)
        m_followUpTask->cancel();
    if (m_todoExtractionTask)
        m_todoExtractionTask->cancel();
    setShowFollowUps(false);
    setIsStreaming(false);
    m_isInBackground = false;
    setSuggestedTodos({});
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
    setShowTodos(false);
    setShowThreads(false);
    setActiveMode(QueryMode::normal);
}
