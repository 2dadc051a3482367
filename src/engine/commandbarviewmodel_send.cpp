// Sending a question: storing it, building the history and the tool list, starting the answer.

#include "commandbarviewmodel.h"

#include "chathistory.h"
#include "historycompaction.h"
#include "knowledgestore.h"
#include "settingsstore.h"
#include "threadstore.h"
#include "toolcatalogue.h"

#include <QStringList>

void CommandBarViewModel::send(const QString &question, const QList<FileAttachment> &attachments, QueryMode mode)
{
    if (m_streamTask)
        m_streamTask->cancel();
    m_streamChatId.reset();
    // The question belongs to the chat on screen. A switch still loading is given up, or it
    // would stop this answer and show a chat without the question.
    if (m_switchingTo) {
        m_switchingTo.reset();
        m_threadStore.setActiveThread(m_threadStore.activeThread());
    }
    setShowFollowUps(false);
    if (m_followUpTask)
        m_followUpTask->cancel();

    const std::optional<QString> context = m_contextText;
    StoredMessage stored = StoredMessage::make(StoredMessage::Role::User, question);
    for (const FileAttachment &attachment : attachments)
        stored.attachmentNames.append(attachment.filename);
    stored.contextText = context;
    m_threadStore.append(stored);
    if (context)
        setContextText(std::nullopt);

    const AIServicePtr service = m_services.makeService();
    QList<ChatMessage> messages{ChatMessage::system(buildSystemPrompt(question, mode))};
    const std::optional<ChatThread> &thread = m_threadStore.activeThread();
    if (!thread) {
        messages.append(ChatMessage::user(question, attachments));
    } else {
        const auto replay = service->replaysToolStructure() ? ChatHistory::ToolReplay::Structured
                                                            : ChatHistory::ToolReplay::Flattened;
        messages.append(ChatHistory::build(thread->messages, stored.id, attachments, replay));
    }

    const QList<SearchIndex::Source> sources = m_knowledgeStore.searchSources();
    const QList<AIToolDefinition> tools = offeredTools(sources);
    messages = HistoryCompaction::compact(messages);

    setSuggestedTodos({});
    setLastTokenUsage(std::nullopt);
    setIsStreaming(true);

    const CancelToken token;
    m_streamTask = token;
    if (thread)
        m_streamChatId = thread->id;
    runAgentLoop(std::move(messages), service, tools, sources, token);
}

QList<AIToolDefinition> CommandBarViewModel::offeredTools(const QList<SearchIndex::Source> &sources) const
{
    QList<AIToolDefinition> tools;
    const bool todos = isFeatureEnabled(Labs::Feature::todos);
    for (const AIToolDefinition &tool : coreToolDefinitions()) {
        if (tool.name != QLatin1String("create_todo") || todos)
            tools.append(tool);
    }
    if (!sources.isEmpty()) {
        QStringList names;
        for (const SearchIndex::Source &source : sources)
            names.append(source.name);
        tools.append(knowledgeToolDefinitions(names));
    }
    if (isFrappeConfigured())
        tools.append(frappeToolDefinitions(m_settingsStore.frappeBaseURL()));
    if (!m_settingsStore.notionApiKey().isEmpty())
        tools.append(notionToolDefinitions());
    if (isAirtableConfigured())
        tools.append(airtableToolDefinitions());
    if (isLinearConfigured())
        tools.append(linearToolDefinitions());
    if (isFeatureEnabled(Labs::Feature::customTools) && m_services.customToolDefinitions)
        tools.append(m_services.customToolDefinitions());
    return tools;
}
