/*
 * Runs up to two model requests after an answer, one for to-dos and one for follow-up questions.
 * Each start cancels its predecessor, notes the active chat and launches a coroutine with its own
 * token. When the reply arrives, the coroutine emits it only if the token is still live, the list
 * is not empty and the noted chat is still active. Found to-dos stay tied to their chat, and a
 * switch away withdraws them.
 */
#include "answersuggestions.h"

#include "followupquestions.h"
#include "labs.h"
#include "threadstore.h"
#include "todoextraction.h"

namespace {

void cancel(std::optional<CancelToken> &task)
{
    // The slot is emptied before the cancellation, so code that reacts to it finds no task there.
    if (const std::optional<CancelToken> running = std::exchange(task, std::nullopt))
        running->cancel();
}

}  // namespace

AnswerSuggestions::AnswerSuggestions(ThreadStore &threads, Labs &labs, std::function<AIServicePtr()> makeService,
                                     QObject *parent)
    : QObject(parent), m_threads(threads), m_labs(labs), m_makeService(std::move(makeService))
{
    connect(&m_threads, &ThreadStore::activeThreadChanged, this, &AnswerSuggestions::activeThreadChanged);
}

AnswerSuggestions::~AnswerSuggestions()
{
    // Suspended work resumes later, finds its token cancelled and touches nothing of ours.
    cancelAll();
}

void AnswerSuggestions::extractTodos(const QString &question, const QString &answer)
{
    cancel(m_todoTask);
    m_foundTodosChat.reset();
    if (!m_labs.isEnabled(Labs::Feature::todos))
        return;
    // Made now: a settings change while the request runs does not reach it.
    AIServicePtr service = m_makeService();
    const CancelToken token;
    m_todoTask = token;
    m_todoChat = activeChatId();
    runTodoExtraction(question, answer, std::move(service), token);
}

void AnswerSuggestions::generateFollowUps(const QString &question, const QString &answer, const QUuid &messageId)
{
    cancel(m_followUpTask);
    AIServicePtr service = m_makeService();
    const CancelToken token;
    m_followUpTask = token;
    m_followUpChat = activeChatId();
    runFollowUps(question, answer, messageId, std::move(service), token);
}

void AnswerSuggestions::cancelFollowUps()
{
    cancel(m_followUpTask);
}

void AnswerSuggestions::cancelAll()
{
    cancel(m_todoTask);
    cancel(m_followUpTask);
    m_foundTodosChat.reset();
}

QCoro::Task<> AnswerSuggestions::runTodoExtraction(QString question, QString answer, AIServicePtr service,
                                                   CancelToken token)
{
    const QStringList todos = co_await ::extractTodos(std::move(question), std::move(answer), std::move(service));
    // The token must be tested first: after destruction it is cancelled, and the short circuit
    // keeps the members from being read.
    if (token.isCancelled() || todos.isEmpty() || activeChatId() != m_todoChat)
        co_return;
    m_todoTask.reset();
    // The outer optional says that to-dos were found, the inner one in which chat. Found without a
    // chat, they leave the outer set and the inner empty, so activating a chat later still
    // withdraws them.
    m_foundTodosChat = m_todoChat;
    Q_EMIT todosFound(todos);
}

QCoro::Task<> AnswerSuggestions::runFollowUps(QString question, QString answer, QUuid messageId, AIServicePtr service,
                                              CancelToken token)
{
    const QStringList questions
        = co_await generateFollowUpQuestions(std::move(question), std::move(answer), std::move(service));
    if (token.isCancelled() || questions.isEmpty() || activeChatId() != m_followUpChat)
        co_return;
    m_followUpTask.reset();
    Q_EMIT followUpsFound(questions, messageId);
}

std::optional<QUuid> AnswerSuggestions::activeChatId() const
{
    const std::optional<ChatThread> &active = m_threads.activeThread();
    return active ? std::optional<QUuid>(active->id) : std::nullopt;
}

void AnswerSuggestions::activeThreadChanged()
{
    if (!m_foundTodosChat || *m_foundTodosChat == activeChatId())
        return;
    // Cleared before the signal, so further switches emit nothing until new to-dos are found.
    m_foundTodosChat.reset();
    Q_EMIT todosWithdrawn();
}
