/*
 * Holds the command bar's visible state and connects the helpers that do the work: the answer run,
 * suggestions, attachments, chat switching and note questions. Their signals arrive in slots here,
 * which change state through setters that signal only real changes, and the interface follows
 * those signals. Values such as the placeholder and the follow-ups are not stored but worked out
 * on request from the active chat, the mode and the knowledge base, so the constructor ties their
 * change signals to these sources.
 */
#include "commandbarviewmodel.h"

#include "citedfile.h"
#include "knowledgestore.h"
#include "logging.h"
#include "pastekeyfilter.h"
#include "settingsstore.h"
#include "speechservice.h"
#include "threadstore.h"
#include "tooldispatcher.h"

#include <QPointer>

namespace {

// Searches from the newest message back and stops at the first one of the role, even if its
// content is empty. No value means there is no chat or no such message, which callers can tell
// apart from an empty text.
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

// The built-in tools over the view model's stores; the knowledge tools search its bases unless
// told otherwise.
std::shared_ptr<ToolExecutor> builtinTools(const CommandBarStores &stores, ToolDispatcher::Services services)
{
    // `services` is a copy, so the default stays out of the caller's struct. The store is held by
    // reference in `stores`, so this is the address of the long-lived store itself and remains
    // valid after the parameter is gone.
    if (!services.knowledge)
        services.knowledge = &stores.knowledge;
    return std::make_shared<ToolDispatcher>(stores.settings, stores.todos, stores.memories, std::move(services));
}

}  // namespace

// The helpers are built from m_stores and m_services, so these two must be declared before them in
// the class: members are initialised in declaration order, whatever the order of this list.
CommandBarViewModel::CommandBarViewModel(CommandBarStores stores, CommandBarServices services, QObject *parent)
    : QObject(parent),
      m_stores(stores),
      m_services(std::move(services)),
      m_prompt(m_stores, m_services.schemaStore, m_services.now, m_services.customToolDefinitions),
      m_answer(m_stores.threads, m_stores.knowledge,
               m_services.clock ? m_services.clock : std::make_shared<TimerClock>(),
               m_services.tools ? m_services.tools : builtinTools(m_stores, m_services.builtinTools)),
      m_suggestions(m_stores.threads, m_stores.labs, m_services.makeService),
      m_attachments(m_services.pickFile, m_services.now),
      m_chats(m_stores.threads, m_stores.knowledge),
      m_noteQuestions(m_stores.knowledge, m_stores.settings.defaults(), m_services.makeService, m_services.now)
{
    Q_ASSERT(m_services.makeService);
    if (!m_services.speech)
        m_services.speech = std::make_shared<SpeechService>();
    // The speech service is shared and may outlive the view model. Passing `this` as the context
    // ends the connection with the view model.
    connect(m_services.speech.get(), &SpeechService::failed, this, [this](const QString &reason) {
        qCWarning(apiLogger, "%s", qPrintable(reason));
        Q_EMIT speechFailed(reason);
    });

    // The filter is a child and is deleted only in the QObject destructor, after the view model's
    // own members are gone. The guarded pointer lets its callback answer false once there is no
    // view model to ask.
    QPointer<CommandBarViewModel> self(this);
    m_pasteMonitor = new PasteKeyFilter([self] { return self && self->handlePaste(); }, this);
    connect(&m_answer, &AnswerRun::progressed, this, &CommandBarViewModel::setState);
    connect(&m_answer, &AnswerRun::tokenUsageChanged, this,
            [this](const TokenUsage &usage) { setLastTokenUsage(usage); });
    connect(&m_answer, &AnswerRun::failed, this, &CommandBarViewModel::answerFailed);
    connect(&m_answer, &AnswerRun::answered, this, &CommandBarViewModel::answered);
    connect(&m_suggestions, &AnswerSuggestions::todosFound, this, &CommandBarViewModel::setSuggestedTodos);
    connect(&m_suggestions, &AnswerSuggestions::todosWithdrawn, this, [this] { setSuggestedTodos({}); });
    connect(&m_suggestions, &AnswerSuggestions::followUpsFound, this, &CommandBarViewModel::storeFollowUps);
    connect(&m_noteQuestions, &NoteQuestions::questionsChanged, this, &CommandBarViewModel::noteQuestionsChanged);
    connect(&m_attachments, &AttachmentQueue::pendingChanged, this, &CommandBarViewModel::attachmentsChanged);
    connect(&m_attachments, &AttachmentQueue::textTaken, this, &CommandBarViewModel::takeAttachedText);
    connect(&m_attachments, &AttachmentQueue::refused, this, &CommandBarViewModel::attachmentRefused);
    // Qt runs directly connected slots in the order they were connected. The view model's own
    // handling of a new chat therefore comes before the placeholder and the action row are
    // announced as changed.
    connect(&m_stores.threads, &ThreadStore::activeThreadChanged, this, &CommandBarViewModel::activeThreadChanged);
    // placeholder() reads the mode, the active chat and the active base, so each source of those
    // must trigger its signal. A new input to that method needs a connection here as well.
    connect(this, &CommandBarViewModel::activeModeChanged, this, &CommandBarViewModel::placeholderChanged);
    connect(&m_stores.threads, &ThreadStore::activeThreadChanged, this, &CommandBarViewModel::placeholderChanged);
    connect(&m_stores.knowledge, &KnowledgeStore::activeKBIdChanged, this, &CommandBarViewModel::placeholderChanged);
    connect(&m_stores.knowledge, &KnowledgeStore::basesChanged, this, &CommandBarViewModel::placeholderChanged);
    // What the action row offers follows the bar, the chat and the active base.
    connect(this, &CommandBarViewModel::stateChanged, this, &CommandBarViewModel::actionAvailabilityChanged);
    connect(&m_stores.threads, &ThreadStore::activeThreadChanged, this,
            &CommandBarViewModel::actionAvailabilityChanged);
    connect(&m_stores.knowledge, &KnowledgeStore::activeKBIdChanged, this,
            &CommandBarViewModel::actionAvailabilityChanged);
    connect(&m_stores.knowledge, &KnowledgeStore::basesChanged, this, &CommandBarViewModel::actionAvailabilityChanged);
}

CommandBarViewModel::~CommandBarViewModel()
{
    // What a cancelled answer still writes to its chat must not call back into a view model
    // being destroyed.
    disconnect(&m_stores.threads, nullptr, this, nullptr);
    disconnect(&m_answer, nullptr, this, nullptr);
    disconnect(&m_suggestions, nullptr, this, nullptr);
    // Suspended work resumes later, finds its token cancelled and touches nothing of ours.
    m_answer.stop();
    m_suggestions.cancelAll();
}

// The comparison covers kind and text, so a loading state with a longer answer is a change, while
// the same status sent twice is not. Most setters below follow this pattern: compare, store, then
// signal, so a listener that reads back sees the new value.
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

// No context and an empty context are different values here, so going from one to the other does
// send the signal.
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

// Unlike its neighbours this setter does not compare, so choosing the same citation again still
// sends the signal.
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

// Also used with an empty list when suggestions are withdrawn; withdrawing when none are shown
// sends nothing.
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
    // The context is stored in any case, but the bar shows it only when it is idle. A running
    // answer, an error or a finished answer stays on screen instead of being replaced.
    if (m_state.kind() == BarState::Kind::Empty || m_state.kind() == BarState::Kind::WithContext)
        setState(BarState::withContext(text));
}

void CommandBarViewModel::takeDictationTranscript(const QString &transcript)
{
    // A transcript replaces the whole input. An empty one is ignored, so a dictation that caught
    // nothing does not wipe what was typed.
    if (!transcript.isEmpty())
        setInputText(transcript);
}

QStringList CommandBarViewModel::followUpSuggestions() const
{
    const std::optional<ChatThread> &thread = m_stores.threads.activeThread();
    if (!thread)
        return {};
    // Only the newest assistant message counts. If it has no suggestions the result is empty, so
    // those of an older answer do not come back.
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
    return lastContent(m_stores.threads.activeThread(), StoredMessage::Role::Assistant);
}

std::optional<QString> CommandBarViewModel::lastUserText() const
{
    return lastContent(m_stores.threads.activeThread(), StoredMessage::Role::User);
}

QList<PlatformSuggestion> CommandBarViewModel::configuredPlatforms() const
{
    // The four flags are matched by position and have the same type, so a swapped pair would still
    // compile and offer the wrong platform.
    return PlatformSuggestion::configured(isFrappeConfigured(), !m_stores.settings.notionApiKey().isEmpty(),
                                          isAirtableConfigured(), isLinearConfigured());
}

std::optional<QUrl> CommandBarViewModel::fileURL(const Citation &citation) const
{
    // Located anew on each call, so a file deleted since the answer is noticed. Missing, outside
    // and unknown files all give no URL.
    const CitedFile file = CitedFile::locate(citation, m_stores.knowledge.bases(), m_stores.knowledge.searchIndex(),
                                             m_stores.knowledge.searchSources());
    if (file.status != CitedFile::Status::Found)
        return std::nullopt;
    return QUrl::fromLocalFile(file.path);
}

bool CommandBarViewModel::activeThreadHasAnswer() const
{
    return lastAssistantText().has_value();
}

QObject *CommandBarViewModel::pasteMonitor() const
{
    return m_pasteMonitor;
}

void CommandBarViewModel::clearContext()
{
    setContextText(std::nullopt);
    // The counterpart of setContext(): the bar is emptied only if it was showing the context, so
    // clearing it during an answer leaves the loading state alone.
    if (m_state.kind() == BarState::Kind::WithContext)
        setState(BarState::empty());
}

void CommandBarViewModel::retryLast()
{
    const std::optional<QString> question = lastUserText();
    if (!question)
        return;
    // Takes a shown error or finished answer off the bar before the new attempt begins.
    setState(BarState::empty());
    // A question the model refused, or that was stopped before its answer, is already there.
    const StoredMessage last = m_stores.threads.activeThread()->messages.constLast();
    // After "question, answer" the question is sent again as a new one. If the chat ends with the
    // question itself, that stored message is answered in place, since sending it would put it in
    // the chat twice. `last` is a copy, so it stays valid if the chat changes in beginQuestion().
    // The list cannot be empty here, because lastUserText() found a question in it.
    if (last.role == StoredMessage::Role::User) {
        beginQuestion();
        answerStored(last, {}, QueryMode::normal);
        return;
    }
    send(*question, {}, QueryMode::normal);
}

bool CommandBarViewModel::recallLastQuery()
{
    // Text already typed is not overwritten; false tells the caller that nothing was recalled.
    if (!m_inputText.isEmpty())
        return false;
    const std::optional<QString> question = lastUserText();
    if (!question)
        return false;
    setInputText(*question);
    return true;
}

QString CommandBarViewModel::placeholder() const
{
    // A special mode decides the hint before anything else. Only the normal mode goes on to the
    // active base, then to whether the chat has messages; the hint about commands is for an empty
    // or absent chat.
    switch (m_activeMode) {
    case QueryMode::planning:
        return QStringLiteral("Describe what to plan…");
    case QueryMode::brainstorming:
        return QStringLiteral("What idea do you want to explore?");
    case QueryMode::explore:
        return QStringLiteral("What do you want to investigate?");
    case QueryMode::verify:
        return QStringLiteral("What to verify? (or send ↑ to review the plan above)");
    case QueryMode::normal:
        break;
    }
    if (const std::optional<KnowledgeBase> base = m_stores.knowledge.activeKB())
        return QStringLiteral("Ask about ") + base->name + QStringLiteral("…");
    const std::optional<ChatThread> &thread = m_stores.threads.activeThread();
    if (thread && !thread->messages.isEmpty())
        return QStringLiteral("Ask anything…");
    return QStringLiteral("Ask anything… or type / for commands");
}

void CommandBarViewModel::takeAttachedText(const QString &block, bool intoInput)
{
    // Picked text becomes the context and replaces an earlier one, while dropped or pasted text is
    // added to the input. With "Compare" typed, a file a.txt holding "x" gives "Compare", a blank
    // line, "[a.txt]" and "x", and a second file follows in the same way.
    if (!intoInput)
        setContext(block);
    else if (m_inputText.isEmpty())
        setInputText(block);
    else
        setInputText(m_inputText + QStringLiteral("\n\n") + block);
}
