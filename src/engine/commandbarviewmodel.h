#pragma once

#include "answerrun.h"
#include "answersuggestions.h"
#include "attachmentqueue.h"
#include "barstate.h"
#include "canceltoken.h"
#include "chatmessage.h"
#include "chatswitcher.h"
#include "commandbarservices.h"
#include "commandbarstores.h"
#include "fileattachment.h"
#include "grounding.h"
#include "knowledgebase.h"
#include "notequestions.h"
#include "platformsuggestion.h"
#include "promptbuilder.h"
#include "querymode.h"
#include "slashcommand.h"
#include "storedmessage.h"
#include "tokenusage.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

class PasteKeyFilter;
class QImage;
class QMimeData;

// The command bar's state and operations: the one entrance of the conversation engine. The panel
// creates one and keeps it for the life of the process; every view of the panel binds to its
// properties and calls its operations. Lives on the GUI thread.
//
// It publishes the state and decides what the input does; the work is done by collaborators with
// one job each: the prompt builder (system prompt and offered tools), the answer run (model
// calls, retries, tool batches and dispatch), the answer's suggestions (to-dos and follow-up
// questions), the attachment queue (picked, dropped and pasted files) and the chat switcher
// (which chat is active, its knowledge base, and the chats around it). Its own operations
// are spread over files by concern: state (this file's .cpp), submitting the input, sending and
// stopping, chat switching and the work after an answer.
class CommandBarViewModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("speechservice.h")
    Q_PROPERTY(BarState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(std::optional<QString> contextText READ contextText NOTIFY contextTextChanged)
    Q_PROPERTY(bool showTodos READ showTodos WRITE setShowTodos NOTIFY showTodosChanged)
    Q_PROPERTY(QList<FileAttachment> attachments READ attachments NOTIFY attachmentsChanged)
    Q_PROPERTY(bool showThreads READ showThreads WRITE setShowThreads NOTIFY showThreadsChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setIsPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(std::optional<Citation> previewCitation READ previewCitation WRITE setPreviewCitation NOTIFY
                   previewCitationChanged)
    Q_PROPERTY(bool showSwitcher READ showSwitcher WRITE setShowSwitcher NOTIFY showSwitcherChanged)
    Q_PROPERTY(QStringList noteQuestions READ noteQuestions NOTIFY noteQuestionsChanged)
    Q_PROPERTY(
        double desiredPanelHeight READ desiredPanelHeight WRITE setDesiredPanelHeight NOTIFY desiredPanelHeightChanged)
    Q_PROPERTY(bool isPanelVisible READ isPanelVisible WRITE setIsPanelVisible NOTIFY isPanelVisibleChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QStringList suggestedTodos READ suggestedTodos NOTIFY suggestedTodosChanged)
    Q_PROPERTY(std::optional<TokenUsage> lastTokenUsage READ lastTokenUsage NOTIFY lastTokenUsageChanged)
    Q_PROPERTY(bool showFollowUps READ showFollowUps WRITE setShowFollowUps NOTIFY showFollowUpsChanged)
    Q_PROPERTY(int followUpSelectedIndex READ followUpSelectedIndex WRITE setFollowUpSelectedIndex NOTIFY
                   followUpSelectedIndexChanged)
    Q_PROPERTY(QueryModes::QueryMode activeMode READ activeMode WRITE setActiveMode NOTIFY activeModeChanged)
    Q_PROPERTY(bool showCheatSheet READ showCheatSheet WRITE setShowCheatSheet NOTIFY showCheatSheetChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
    // Whether the last answer can be read aloud, saved to the knowledge base, and have its
    // suggested to-dos added; the action row offers each only while it is on.
    Q_PROPERTY(bool canSpeak READ canSpeak NOTIFY actionAvailabilityChanged)
    Q_PROPERTY(bool canSaveAnswerToKB READ canSaveAnswerToKB NOTIFY actionAvailabilityChanged)
    Q_PROPERTY(bool canAddTodos READ canAddTodos NOTIFY actionAvailabilityChanged)
    Q_PROPERTY(SpeechService *speechService READ speechService CONSTANT)

public:
    using QueryMode = ::QueryMode;

    // The stores must outlive the view model. `services.makeService` must be set.
    CommandBarViewModel(CommandBarStores stores, CommandBarServices services, QObject *parent = nullptr);
    ~CommandBarViewModel() override;

    // Published state.
    BarState state() const
    {
        return m_state;
    }
    QString inputText() const
    {
        return m_inputText;
    }
    void setInputText(const QString &text);
    std::optional<QString> contextText() const
    {
        return m_contextText;
    }
    bool showTodos() const
    {
        return m_showTodos;
    }
    void setShowTodos(bool show);
    QList<FileAttachment> attachments() const
    {
        return m_attachments.pending();
    }
    bool showThreads() const
    {
        return m_showThreads;
    }
    void setShowThreads(bool show);
    bool isPinned() const
    {
        return m_isPinned;
    }
    void setIsPinned(bool pinned);
    std::optional<Citation> previewCitation() const
    {
        return m_previewCitation;
    }
    void setPreviewCitation(std::optional<Citation> citation);
    bool showSwitcher() const
    {
        return m_showSwitcher;
    }
    void setShowSwitcher(bool show);
    QStringList noteQuestions() const
    {
        return m_noteQuestions.questions();
    }
    // Takes the starter questions about the notes from today's cache, or has them written; the
    // empty chat asks each time it comes on screen.
    Q_INVOKABLE void loadNoteQuestions()
    {
        m_noteQuestions.load();
    }
    double desiredPanelHeight() const
    {
        return m_desiredPanelHeight;
    }
    void setDesiredPanelHeight(double height);
    bool isPanelVisible() const
    {
        return m_isPanelVisible;
    }
    void setIsPanelVisible(bool visible);
    bool isStreaming() const
    {
        return m_isStreaming;
    }
    QStringList suggestedTodos() const
    {
        return m_suggestedTodos;
    }
    std::optional<TokenUsage> lastTokenUsage() const
    {
        return m_lastTokenUsage;
    }
    bool showFollowUps() const
    {
        return m_showFollowUps;
    }
    void setShowFollowUps(bool show);
    int followUpSelectedIndex() const
    {
        return m_followUpSelectedIndex;
    }
    void setFollowUpSelectedIndex(int index);
    QueryMode activeMode() const
    {
        return m_activeMode;
    }
    void setActiveMode(QueryMode mode);
    bool showCheatSheet() const
    {
        return m_showCheatSheet;
    }
    void setShowCheatSheet(bool show);

    // The view model always has a speech service.
    bool canSpeak() const
    {
        return true;
    }
    // The bar is done, a knowledge base is active and the chat holds an answer.
    bool canSaveAnswerToKB() const;
    // Turns the chat's last turns into a note in the active knowledge base's folder "chats", with
    // the date, the source and the model in its front matter; returns at once. The outcome shows
    // in the knowledge store's status line for four seconds. Nothing happens unless the chat's last
    // question has its answer.
    Q_INVOKABLE void saveAnswerToKB();
    bool canAddTodos() const
    {
        return true;
    }

    // The panel was hidden while an answer streamed; the panel sets it, the answer clears it.
    bool isInBackground() const
    {
        return m_isInBackground;
    }
    void setIsInBackground(bool inBackground)
    {
        m_isInBackground = inBackground;
    }

    // Takes in a captured selection or file text for the next question.
    Q_INVOKABLE void setContext(const QString &text);
    // Drops the captured context: a bar that showed it becomes empty; loading, error and done
    // stay as they are.
    void clearContext();
    // The follow-up questions stored with the active chat's last answer.
    QStringList followUpSuggestions() const;
    // The input after a leading "/", lower-cased; empty when the input does not start with "/".
    QString slashQuery() const;
    // The active chat's last answer; none without a chat or an answer.
    std::optional<QString> lastAssistantText() const;
    // The active chat's last question; none without a chat or a question.
    std::optional<QString> lastUserText() const;
    // The business connectors with credentials, while the connectors feature is on. Notion needs
    // only its key, so it has no flag.
    bool isFrappeConfigured() const
    {
        return m_prompt.connectors().isFrappeConfigured();
    }
    bool isAirtableConfigured() const
    {
        return m_prompt.connectors().isAirtableConfigured();
    }
    bool isLinearConfigured() const
    {
        return m_prompt.connectors().isLinearConfigured();
    }
    // One starter-prompt card per connector that is set up; Notion counts with its key alone,
    // whether the connectors feature is on or not.
    QList<PlatformSuggestion> configuredPlatforms() const;
    // The existing file behind a citation, as `CitedFile::locate` places it; none when it cannot
    // be placed or leads out of its base.
    std::optional<QUrl> fileURL(const Citation &citation) const;

    // Asks one question: stores it in the active chat and starts its answer, stopping the
    // previous one first.
    void send(const QString &question, const QList<FileAttachment> &attachments, QueryMode mode);
    // The system message for a question.
    QString buildSystemPrompt(const QString &question, QueryMode mode) const
    {
        return m_prompt.systemPrompt(question, mode);
    }
    // Runs one tool call the model asked for.
    QCoro::Task<QString> executeTool(QString name, QString inputJSON)
    {
        return m_answer.executeTool(std::move(name), std::move(inputJSON));
    }
    static QString toolCallSignature(const AIToolCall &call)
    {
        return AnswerRun::toolCallSignature(call);
    }

    // Stops the answer being produced; the bar shows the chat as it stands.
    Q_INVOKABLE void stopGeneration();
    // Sends the active chat's last question again, without attachments, in the normal mode. A
    // question still without an answer (refused, stopped) is asked again as it is stored; after
    // an answer, the question is asked anew.
    Q_INVOKABLE void retryLast();
    // Puts the last question into an empty input; false, changing nothing, when the input holds
    // text or there is no question to recall.
    Q_INVOKABLE bool recallLastQuery();
    // Settles everything for a hidden panel: the answer and the work after it stop, dictation and
    // speech stop, the optional rows close and the mode returns to normal.
    void stopAll();
    // Reads the last answer aloud once the bar is done, or stops the reading under way: with the
    // OpenAI voice "nova" when an OpenAI key is set, else with the system voice.
    Q_INVOKABLE void speakLastResponse();
    SpeechService *speechService() const
    {
        return m_services.speech.get();
    }
    // A fresh chat; a running answer stops first, in the chat it belongs to.
    Q_INVOKABLE void startNewChat(bool temporary);
    // Opens a saved chat; a running answer stops first, in the chat it belongs to.
    void switchToThread(const QUuid &id);
    // Opens the chat at a 1-based place in the chat list and closes the switcher; nothing for a
    // place outside the list.
    Q_INVOKABLE void openThread(int position);
    // Opens the chat `step` places from the active one in the chat list, wrapping around at both
    // ends; a chat that is not in the list counts as the first. Nothing without stored chats.
    Q_INVOKABLE void cycleThread(int step);
    // The suggested to-dos go at the end of the to-do list, each but the blank ones as it was
    // suggested; the suggestions are gone then.
    Q_INVOKABLE void addSuggestedTodos();
    // With a finished answer in the active chat: asks the shell to put it on the clipboard, hide the
    // panel and paste it into the application used before. Otherwise nothing.
    Q_INVOKABLE void closePanelAndPaste();

    // Handles what the input holds: a local command, a command that asks the model, a query-mode
    // command, or a plain question sent with the pending attachments.
    Q_INVOKABLE void submit();
    // A note of the assistant's own in the active chat, without asking the model.
    void appendLocalAssistantMessage(const QString &note);
    // The workflow's next step: exploring or brainstorming to planning, planning to verifying.
    Q_INVOKABLE void handOffToNextMode();

    // The empty input's hint, by mode, knowledge base and chat.
    QString placeholder() const;
    // The working modes' system prompts, each followed by the memories.
    QString planningPrompt() const
    {
        return m_prompt.planningPrompt();
    }
    QString brainstormingPrompt() const
    {
        return m_prompt.brainstormingPrompt();
    }
    QString explorePrompt() const
    {
        return m_prompt.explorePrompt();
    }
    QString verifyPrompt() const
    {
        return m_prompt.verifyPrompt();
    }
    // The records of the connected systems a question points at; none without one.
    std::optional<QString> recordReferenceSection(const QString &question) const
    {
        return m_prompt.recordReferenceSection(question);
    }
    // The stores the view model works on, for the views that show them.
    const CommandBarStores &stores() const
    {
        return m_stores;
    }
    // The connectors the palette offers commands for.
    QSet<SlashCommand::PlatformHint> enabledPlatforms() const
    {
        return m_prompt.connectors().platforms();
    }

    // The attach button: an image becomes a pending attachment, a text file the context.
    Q_INVOKABLE void pickAttachment()
    {
        m_attachments.pick();
    }
    // A dropped or pasted file: an image becomes a pending attachment, a text file goes into the
    // input. Files are read off the GUI thread and taken in the order they were given.
    Q_INVOKABLE void addAttachment(const QUrl &url)
    {
        m_attachments.add(url);
    }
    // Takes a pending attachment back; an unknown id changes nothing.
    void removeAttachment(const QUuid &id)
    {
        m_attachments.remove(id);
    }
    // Takes a paste from the clipboard as attachments; false leaves it to the input field.
    bool handlePaste()
    {
        return m_attachments.paste();
    }
    // The same for given clipboard contents: up to five file URLs, else an image.
    bool handlePaste(const QMimeData *data)
    {
        return m_attachments.paste(data);
    }
    // A pasted image becomes a PNG attachment.
    void addPastedImage(const QImage &image)
    {
        m_attachments.addPastedImage(image);
    }
    // Stores each later change of the active knowledge base in the active chat. The connection
    // goes into the caller's list.
    void bindActiveKnowledgeBase(QList<QMetaObject::Connection> &connections)
    {
        m_chats.bindActiveKnowledgeBase(connections);
    }
    // The Ctrl+V watcher for the panel window; the view model owns it.
    QObject *pasteMonitor() const;

public Q_SLOTS:
    // Dictation's recognised text replaces the input; empty texts are ignored. Connect the
    // recorder's transcript with a queued connection.
    void takeDictationTranscript(const QString &transcript);

Q_SIGNALS:
    void stateChanged();
    void inputTextChanged();
    void contextTextChanged();
    void showTodosChanged();
    void attachmentsChanged();
    void showThreadsChanged();
    void isPinnedChanged();
    void previewCitationChanged();
    void showSwitcherChanged();
    void noteQuestionsChanged();
    void desiredPanelHeightChanged();
    void isPanelVisibleChanged();
    void isStreamingChanged();
    void suggestedTodosChanged();
    void lastTokenUsageChanged();
    void showFollowUpsChanged();
    void followUpSelectedIndexChanged();
    void activeModeChanged();
    void showCheatSheetChanged();
    void placeholderChanged();
    void actionAvailabilityChanged();

    // A file could not be attached, for a reason worth telling the user.
    void attachmentRefused(const QString &message);

    // An answer finished while the user looked away; the shell posts it as a desktop
    // notification of the "VELNORA_RESPONSE" category.
    void completionNotificationRequested(const QString &title, const QString &body, const QString &responseText);
    // From closePanelAndPaste(): the answer to put on the clipboard and paste elsewhere.
    void closePanelAndPasteRequested(const QString &answer);
    // Reading an answer aloud went otherwise than asked: the voice fell back, or nothing could
    // be heard. Never holds a key.
    void speechFailed(const QString &reason);

private:
    void setState(const BarState &state);
    void setContextText(std::optional<QString> text);
    void setIsStreaming(bool streaming);
    void setSuggestedTodos(const QStringList &todos);
    void setLastTokenUsage(std::optional<TokenUsage> usage);

    bool activeThreadHasAnswer() const;

    // Stops the answer and the follow-ups under way; the bar is left as it is.
    void stopAnswer();
    void answerFailed(const QString &message);
    void answered(const QString &question, const QString &answer, const QUuid &messageId);
    // Stops what runs for the question before and keeps the chat on screen for the next one.
    void beginQuestion();
    // Starts the answer to `question`, already stored in the active chat.
    void answerStored(const StoredMessage &question, const QList<FileAttachment> &attachments, QueryMode mode);
    void takeAttachedText(const QString &block, bool intoInput);

    void startTodoExtraction(const QString &question, const QString &answer);
    void startFollowUps(const QString &question, const QString &answer, const QUuid &messageId);
    void storeFollowUps(const QStringList &questions, const QUuid &messageId);
    void postCompletionNotification(const QString &answer);
    QCoro::Task<> saveNote(QList<StoredMessage> messages, KnowledgeBase base, AIServicePtr service, QString model);
    bool isApplicationActive() const;

    void activeThreadChanged();
    void restoreSwitchedChat();

    CommandBarStores m_stores;
    CommandBarServices m_services;
    PromptBuilder m_prompt;
    AnswerRun m_answer;
    AnswerSuggestions m_suggestions;
    AttachmentQueue m_attachments;
    ChatSwitcher m_chats;
    NoteQuestions m_noteQuestions;

    BarState m_state = BarState::empty();
    QString m_inputText;
    std::optional<QString> m_contextText;
    bool m_showTodos = false;
    bool m_showThreads = false;
    bool m_isPinned = false;
    std::optional<Citation> m_previewCitation;
    bool m_showSwitcher = false;
    double m_desiredPanelHeight = 520;
    bool m_isPanelVisible = false;
    bool m_isStreaming = false;
    bool m_isInBackground = false;
    QStringList m_suggestedTodos;
    std::optional<TokenUsage> m_lastTokenUsage;
    // The chat whose counts m_lastTokenUsage holds.
    std::optional<QUuid> m_tokenUsageChat;
    bool m_showFollowUps = false;
    int m_followUpSelectedIndex = 0;
    PasteKeyFilter *m_pasteMonitor = nullptr;
    QueryMode m_activeMode = QueryMode::normal;
    bool m_showCheatSheet = false;
};
