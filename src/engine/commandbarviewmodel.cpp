#include "commandbarviewmodel.h"

#include "knowledgestore.h"
#include "pastekeyfilter.h"
#include "settingsstore.h"
#include "threadstore.h"
#include "tooldispatcher.h"

#include <QPointer>

namespace {

std::optional<QString> lastContent(const std::optional<ChatThread> &thread, StoredMessage::Role role)
{
    if (!thread)
        return std::nullopt;
    for (auto message = thread->messages.crbegin(); message != thread->messages.crend(); ++message) {
        if (message->role == role)
            return message->content;
    }
    return std::nullopt;
}

}  // namespace

CommandBarViewModel::CommandBarViewModel(SettingsStore &settingsStore, ThreadStore &threadStore,
                                         MemoryStore &memoryStore, KnowledgeStore &knowledgeStore,
                                         SkillStore &skillStore, TodoStore &todoStore, Labs &labs,
                                         CommandBarServices services, QObject *parent)
    : QObject(parent),
      m_settingsStore(settingsStore),
      m_threadStore(threadStore),
      m_memoryStore(memoryStore),
      m_knowledgeStore(knowledgeStore),
      m_skillStore(skillStore),
      m_todoStore(todoStore),
      m_labs(labs),
      m_services(std::move(services))
{
    Q_ASSERT(m_services.makeService);
    if (!m_services.clock)
        m_services.clock = std::make_shared<TimerClock>();
    if (!m_services.tools) {
        if (!m_services.builtinTools.knowledge)
            m_services.builtinTools.knowledge = &m_knowledgeStore;
        m_services.tools
            = std::make_shared<ToolDispatcher>(m_settingsStore, m_todoStore, m_memoryStore, m_services.builtinTools);
    }

    QPointer<CommandBarViewModel> self(this);
    m_pasteMonitor = new PasteKeyFilter([self] { return self && self->handlePaste(); }, this);
    connect(&m_threadStore, &ThreadStore::activeThreadChanged, this, &CommandBarViewModel::activeThreadChanged);
    connect(this, &CommandBarViewModel::activeModeChanged, this, &CommandBarViewModel::placeholderChanged);
    connect(&m_threadStore, &ThreadStore::activeThreadChanged, this, &CommandBarViewModel::placeholderChanged);
    connect(&m_knowledgeStore, &KnowledgeStore::activeKBIdChanged, this, &CommandBarViewModel::placeholderChanged);
    connect(&m_knowledgeStore, &KnowledgeStore::basesChanged, this, &CommandBarViewModel::placeholderChanged);
}

CommandBarViewModel::~CommandBarViewModel()
{
    // What a cancelled answer still writes to its chat must not call back into a view model
    // being destroyed.
    disconnect(&m_threadStore, nullptr, this, nullptr);
    // Suspended work resumes later, finds its token cancelled and touches nothing of ours.
    for (const auto *task : {&m_streamTask, &m_followUpTask, &m_todoExtractionTask, &m_noteQuestionsTask}) {
        if (*task)
            (*task)->cancel();
    }
}

void CommandBarViewModel::setState(const BarState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void CommandBarViewModel::setInputText(const QString &text)
{
    if (m_inputText == text)
        return;
    m_inputText = text;
    Q_EMIT inputTextChanged();
}

void CommandBarViewModel::setContextText(std::optional<QString> text)
{
    if (m_contextText == text)
        return;
    m_contextText = std::move(text);
    Q_EMIT contextTextChanged();
}

void CommandBarViewModel::setShowTodos(bool show)
{
    if (m_showTodos == show)
        return;
    m_showTodos = show;
    Q_EMIT showTodosChanged();
}

void CommandBarViewModel::setAttachments(const QList<FileAttachment> &attachments)
{
    m_attachments = attachments;
    Q_EMIT attachmentsChanged();
}

void CommandBarViewModel::setShowThreads(bool show)
{
    if (m_showThreads == show)
        return;
    m_showThreads = show;
    Q_EMIT showThreadsChanged();
}

void CommandBarViewModel::setIsPinned(bool pinned)
{
    if (m_isPinned == pinned)
        return;
    m_isPinned = pinned;
    Q_EMIT isPinnedChanged();
}

void CommandBarViewModel::setPreviewCitation(std::optional<Citation> citation)
{
    m_previewCitation = std::move(citation);
    Q_EMIT previewCitationChanged();
}

void CommandBarViewModel::setShowSwitcher(bool show)
{
    if (m_showSwitcher == show)
        return;
    m_showSwitcher = show;
    Q_EMIT showSwitcherChanged();
}

void CommandBarViewModel::setDesiredPanelHeight(double height)
{
    if (m_desiredPanelHeight == height)
        return;
    m_desiredPanelHeight = height;
    Q_EMIT desiredPanelHeightChanged();
}

void CommandBarViewModel::setIsPanelVisible(bool visible)
{
    if (m_isPanelVisible == visible)
        return;
    m_isPanelVisible = visible;
    Q_EMIT isPanelVisibleChanged();
}

void CommandBarViewModel::setIsStreaming(bool streaming)
{
    if (m_isStreaming == streaming)
        return;
    m_isStreaming = streaming;
    Q_EMIT isStreamingChanged();
}

void CommandBarViewModel::setSuggestedTodos(const QStringList &todos)
{
    if (m_suggestedTodos == todos)
        return;
    m_suggestedTodos = todos;
    Q_EMIT suggestedTodosChanged();
}

void CommandBarViewModel::setLastTokenUsage(std::optional<TokenUsage> usage)
{
    if (m_lastTokenUsage == usage)
        return;
    m_lastTokenUsage = usage;
    Q_EMIT lastTokenUsageChanged();
}

void CommandBarViewModel::setShowFollowUps(bool show)
{
    if (m_showFollowUps == show)
        return;
    m_showFollowUps = show;
    Q_EMIT showFollowUpsChanged();
}

void CommandBarViewModel::setFollowUpSelectedIndex(int index)
{
    if (m_followUpSelectedIndex == index)
        return;
    m_followUpSelectedIndex = index;
    Q_EMIT followUpSelectedIndexChanged();
}

void CommandBarViewModel::setActiveMode(QueryMode mode)
{
    if (m_activeMode == mode)
        return;
    m_activeMode = mode;
    Q_EMIT activeModeChanged();
}

void CommandBarViewModel::setShowCheatSheet(bool show)
{
    if (m_showCheatSheet == show)
        return;
    m_showCheatSheet = show;
    Q_EMIT showCheatSheetChanged();
}

void CommandBarViewModel::setContext(const QString &text)
{
    setContextText(text);
    if (m_state.kind() == BarState::Kind::Empty || m_state.kind() == BarState::Kind::WithContext)
        setState(BarState::withContext(text));
}

void CommandBarViewModel::takeDictationTranscript(const QString &transcript)
{
    if (!transcript.isEmpty())
        setInputText(transcript);
}

QStringList CommandBarViewModel::followUpSuggestions() const
{
    const std::optional<ChatThread> &thread = m_threadStore.activeThread();
    if (!thread)
        return {};
    for (auto message = thread->messages.crbegin(); message != thread->messages.crend(); ++message) {
        if (message->role == StoredMessage::Role::Assistant)
            return message->followUpSuggestions.value_or(QStringList());
    }
    return {};
}

QString CommandBarViewModel::slashQuery() const
{
    if (!m_inputText.startsWith(QLatin1Char('/')))
        return {};
    return m_inputText.mid(1).toLower();
}

std::optional<QString> CommandBarViewModel::lastAssistantText() const
{
    return lastContent(m_threadStore.activeThread(), StoredMessage::Role::Assistant);
}

std::optional<QString> CommandBarViewModel::lastUserText() const
{
    return lastContent(m_threadStore.activeThread(), StoredMessage::Role::User);
}

bool CommandBarViewModel::activeThreadHasAnswer() const
{
    return lastAssistantText().has_value();
}

bool CommandBarViewModel::isFrappeConfigured() const
{
    return isFeatureEnabled(Labs::Feature::connectors) && !m_settingsStore.frappeBaseURL().isEmpty()
        && !m_settingsStore.frappeApiKey().isEmpty() && !m_settingsStore.frappeApiSecret().isEmpty();
}

bool CommandBarViewModel::isAirtableConfigured() const
{
    return isFeatureEnabled(Labs::Feature::connectors) && !m_settingsStore.airtableApiKey().isEmpty();
}

bool CommandBarViewModel::isLinearConfigured() const
{
    return isFeatureEnabled(Labs::Feature::connectors) && !m_settingsStore.linearApiKey().isEmpty();
}

QObject *CommandBarViewModel::pasteMonitor() const
{
    return m_pasteMonitor;
}
