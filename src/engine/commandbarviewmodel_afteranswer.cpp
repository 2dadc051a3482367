// What follows a stored answer: suggested to-dos, follow-up questions, the notification and
// reading it aloud and saving it as a note.

#include "commandbarviewmodel.h"

#include "graphemes.h"
#include "headercredential.h"
#include "knowledgebasenotegenerator.h"
#include "knowledgestore.h"
#include "labs.h"
#include "logging.h"
#include "settingsstore.h"
#include "speechservice.h"
#include "threadstore.h"
#include "todostore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Handles what follows a finished answer. The two start methods clear the old suggestions and hand
// the new answer to the suggestions collaborator, and follow-up questions are then stored in the
// message they belong to. Reading aloud and saving a note both require a bar that is done and a
// chat with an answer. Saving has two halves: a synchronous check that copies what the note needs,
// and a coroutine that may outlive the view model and so guards each wait.
constexpr qsizetype notificationBodyCharacters = 200;
// The turns a note is made from.
constexpr qsizetype noteMessages = 6;
constexpr std::chrono::seconds noteStatusShown{4};

// Spaces and tabs only; a line break counts as text.
bool isBlankSuggestion(const QString &text)
{
    // An empty string passes too, since all_of over nothing is true; " \t" is blank, "\n" is not.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

}  // namespace

void CommandBarViewModel::startTodoExtraction(const QString &question, const QString &answer)
{
    // Cleared before the request, so to-dos from the previous answer cannot be added while the new
    // ones are being worked out.
    setSuggestedTodos({});
    m_suggestions.extractTodos(question, answer);
}

void CommandBarViewModel::startFollowUps(const QString &question, const QString &answer, const QUuid &messageId)
{
    // The row stays closed until storeFollowUps opens it; the message id goes along so the
    // questions can be tied to their answer.
    setShowFollowUps(false);
    setFollowUpSelectedIndex(0);
    m_suggestions.generateFollowUps(question, answer, messageId);
}

void CommandBarViewModel::storeFollowUps(const QStringList &questions, const QUuid &messageId)
{
    // The thread is a local copy, so the change reaches the store only through save().
    if (std::optional<ChatThread> thread = m_stores.threads.activeThread()) {
        for (StoredMessage &message : thread->messages) {
            // Matched by id rather than by position, because the answer need not be the last
            // message by now; without a match nothing is saved.
            if (message.id != messageId)
                continue;
            message.followUpSuggestions = questions;
            m_stores.threads.save(*thread);
            break;
        }
    }
    // The selection is reset before the row opens, so it starts at the first question.
    setFollowUpSelectedIndex(0);
    setShowFollowUps(true);
}

void CommandBarViewModel::addSuggestedTodos()
{
    // Stored once per accepted item, as the to-do list stores every change.
    for (const QString &text : std::as_const(m_suggestedTodos)) {
        if (isBlankSuggestion(text))
            continue;
        // setTodos takes the whole list, so the current one is read afresh on each pass; otherwise
        // a second suggestion would overwrite the first.
        m_stores.todos.setTodos(m_stores.todos.todos() + QList<Todo>{Todo{QUuid::createUuid(), text, false}});
    }
    // Cleared only after the loop, which walks this very list; a second call then adds nothing.
    setSuggestedTodos({});
}

void CommandBarViewModel::postCompletionNotification(const QString &answer)
{
    // One character beyond the limit is enough to tell whether to cut, without counting a long
    // answer to its end. With 200 characters the answer goes out whole; with 201 the body is the
    // first 200 and an ellipsis.
    const QString head = Graphemes::left(answer, notificationBodyCharacters + 1);
    const QString body = Graphemes::count(head) > notificationBodyCharacters
        ? Graphemes::left(head, notificationBodyCharacters) + QStringLiteral("\u2026")
        : answer;
    Q_EMIT completionNotificationRequested(QStringLiteral("Velnora"), body, answer);
}

bool CommandBarViewModel::isApplicationActive() const
{
    // A check supplied with the services takes precedence over Qt's own state.
    if (m_services.isApplicationActive)
        return m_services.isApplicationActive();
    // The cast gives null without a GUI application, which then counts as not active.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void CommandBarViewModel::speakLastResponse()
{
    const std::optional<QString> answer = lastAssistantText();
    if (m_state.kind() != BarState::Kind::Done || !answer)
        return;
    SpeechService &speech = *m_services.speech;
    // A call during a reading only stops it; it takes another call to start again.
    if (speech.isSpeaking()) {
        speech.stop();
        return;
    }
    const QString key = m_stores.settings.openAIApiKey();
    speech.stop();
    speech.setOpenAIKey(key);
    // Marked as speaking before a voice is started, so a further call takes the stop branch above.
    speech.setIsSpeaking(true);
    if (key.isEmpty()) {
        speech.speakWithSystemVoice(*answer);
    } else if (!HeaderCredential::bytes(key)) {
        // Never put into a header: the answer is read with the voice that needs no key.
        qCWarning(apiLogger, "%s The system voice reads the answer.",
                  qPrintable(HeaderCredential::refusal(QStringLiteral("OpenAI API key"))));
        speech.speakWithSystemVoice(*answer);
    } else {
        speech.speakWithOpenAI(*answer, key, QStringLiteral("nova"));
    }
}

bool CommandBarViewModel::canSaveAnswerToKB() const
{
    // Looser than saveAnswerToKB, which also wants the last turn to be an answer and not an open
    // question.
    return m_state.kind() == BarState::Kind::Done && m_stores.knowledge.activeKB() && lastAssistantText();
}

void CommandBarViewModel::saveAnswerToKB()
{
    if (m_state.kind() != BarState::Kind::Done)
        return;
    const std::optional<KnowledgeBase> base = m_stores.knowledge.activeKB();
    const std::optional<ChatThread> thread = m_stores.threads.activeThread();
    if (!base || !thread || !lastAssistantText())
        return;
    QList<StoredMessage> messages;
    // Filtered before the limit is applied, so messages of other roles do not use up places among
    // the six.
    for (const StoredMessage &message : thread->messages) {
        if (message.role == StoredMessage::Role::User || message.role == StoredMessage::Role::Assistant)
            messages.append(message);
    }
    // Keeps the newest turns: with nine, sliced(3) leaves indexes 3 to 8.
    if (messages.size() > noteMessages)
        messages = messages.sliced(messages.size() - noteMessages);
    // A question still waiting for its answer is not a note's end.
    if (messages.isEmpty() || messages.last().role != StoredMessage::Role::Assistant)
        return;
    // The arguments are copies, so later changes to the chat or the chosen model do not affect
    // this note. The task is not awaited; a QCoro task runs on after its handle is dropped.
    saveNote(messages, *base, m_services.makeService(), m_stores.settings.currentModel());
}

QCoro::Task<> CommandBarViewModel::saveNote(QList<StoredMessage> messages, KnowledgeBase base, AIServicePtr service,
                                            QString model)
{
    // Taken before the first wait; members may be touched after it only once this pointer proves
    // still set.
    QPointer<CommandBarViewModel> self(this);
    // Read before the wait, so the note carries the time the save was asked for, in UTC.
    const QString date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const std::optional<KnowledgeBaseNoteGenerator::Note> note
        = co_await KnowledgeBaseNoteGenerator::generate(messages, base.name, service);
    if (!self)
        co_return;
    QString status;
    if (!note) {
        status = QStringLiteral("Could not save to ") + base.name;
    } else {
        // Into the base this save began with, whichever is active by now.
        const KnowledgeStore::SaveNoteResult saved = m_stores.knowledge.saveNote(
            base.id, note->title, note->slug, note->body, QStringLiteral("chats"),
            KnowledgeStore::FrontMatter{{QStringLiteral("date"), date},
                                        {QStringLiteral("source"), QStringLiteral("velnora-chat")},
                                        {QStringLiteral("model"), model}});
        // The error is read only when there is no path, so a result must hold one or the other.
        // The arg() call with several values fills all places in one pass, so a "%2" inside a
        // title stays as it is.
        status = saved.path ? QStringLiteral("Saved \"%1\" to %2/chats/%3")
                                  .arg(note->title, base.name, QFileInfo(*saved.path).fileName())
                            : QStringLiteral("Save failed: ") + saved.error->localizedDescription();
    }
    KnowledgeStore &knowledge = m_stores.knowledge;
    knowledge.setWikiUpdateStatus(status);
    // This save's line goes after its time, whatever the line says by then.
    const std::shared_ptr<Clock> clock = m_answer.clock();
    // The view model may be gone after the sleep, so the clock is held by a shared pointer, the
    // store by a guarded one, and nothing below uses a member.
    QPointer<KnowledgeStore> store(&knowledge);
    co_await clock->sleep(noteStatusShown, CancelToken());
    if (store)
        store->setWikiUpdateStatus(std::nullopt);
}
