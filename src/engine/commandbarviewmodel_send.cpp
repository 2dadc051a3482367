// Sending a question and stopping its answer: storing the question, building the history, then
// the answer run; what the bar shows of the run's outcome.

#include "commandbarviewmodel.h"

#include "chathistory.h"
#include "historycompaction.h"
#include "knowledgestore.h"
#include "speechservice.h"
#include "threadstore.h"

#include <utility>

// The order matters: the earlier answer is stopped before the new question is appended, and the
// question is stored before the history is built from the chat.
void CommandBarViewModel::send(const QString &question, const QList<FileAttachment> &attachments, QueryMode mode)
{
    beginQuestion();
    // A copy, because the member is cleared below once the context has been stored with the
    // question. The context thus goes with one question only.
    const std::optional<QString> context = m_contextText;
    StoredMessage stored = StoredMessage::make(StoredMessage::Role::User, question);
    for (const FileAttachment &attachment : attachments)
        stored.attachmentNames.append(attachment.filename);
    stored.contextText = context;
    m_stores.threads.append(stored);
    if (context)
        setContextText(std::nullopt);
    answerStored(stored, attachments, mode);
}

void CommandBarViewModel::beginQuestion()
{
    stopAnswer();
    // The question belongs to the chat on screen. A switch still loading is given up, or it
    // would stop this answer and show a chat without the question.
    m_chats.keepActive();
    setShowFollowUps(false);
}

// Expects the question to be in the chat already, since the history is built around its id.
void CommandBarViewModel::answerStored(const StoredMessage &stored, const QList<FileAttachment> &attachments,
                                       QueryMode mode)
{
    const QString &question = stored.content;
    const AIServicePtr service = m_services.makeService();
    QList<ChatMessage> messages{ChatMessage::system(buildSystemPrompt(question, mode))};
    const std::optional<ChatThread> &thread = m_stores.threads.activeThread();
    if (!thread) {
        // Without an active chat there is no history to replay, so the model gets the system
        // prompt and the question alone.
        messages.append(ChatMessage::user(question, attachments));
    } else {
        const auto replay = service->replaysToolStructure() ? ChatHistory::ToolReplay::Structured
                                                            : ChatHistory::ToolReplay::Flattened;
        messages.append(ChatHistory::build(thread->messages, stored.id, attachments, replay));
    }

    // One list serves both the choice of tools and the answer run, so both work from the same
    // sources.
    const QList<SearchIndex::Source> sources = m_stores.knowledge.searchSources();
    const QList<AIToolDefinition> tools = m_prompt.offeredTools(sources);
    messages = HistoryCompaction::compact(messages);

    setSuggestedTodos({});
    setLastTokenUsage(std::nullopt);
    setIsStreaming(true);
    m_answer.start(std::move(messages), service, tools, sources);
}

void CommandBarViewModel::stopAnswer()
{
    m_answer.stop();
    m_suggestions.cancelFollowUps();
}

// Does nothing when no answer is running, so callers need not check first, and an error shown in
// the bar survives the call.
void CommandBarViewModel::stopGeneration()
{
    if (!m_isStreaming)
        return;
    stopAnswer();
    setIsStreaming(false);
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
}

// Unlike stopGeneration it does not ask whether an answer is running: dictation, speech and open
// views are reset in any case.
void CommandBarViewModel::stopAll()
{
    stopAnswer();
    m_suggestions.cancelAll();
    setShowFollowUps(false);
    setIsStreaming(false);
    m_isInBackground = false;
    setSuggestedTodos({});
    if (m_services.stopDictation)
        m_services.stopDictation();
    m_services.speech->stop();
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
    setShowTodos(false);
    setShowThreads(false);
    setActiveMode(QueryMode::normal);
}

// Streaming ends before the error is shown, and the background flag is dropped so that it cannot
// carry over to the next answer.
void CommandBarViewModel::answerFailed(const QString &message)
{
    setIsStreaming(false);
    m_isInBackground = false;
    setState(BarState::error(message));
}

void CommandBarViewModel::answered(const QString &question, const QString &answer, const QUuid &messageId)
{
    startTodoExtraction(question, answer);
    setIsStreaming(false);
    // An answer sent to the background is announced even when the application is active. The flag
    // is cleared at once, so it counts for one answer.
    if (!isApplicationActive() || m_isInBackground) {
        m_isInBackground = false;
        postCompletionNotification(answer);
    }
    setState(BarState::done());
    m_stores.knowledge.updateWiki(question, answer, m_stores.settings);
    startFollowUps(question, answer, messageId);
}
