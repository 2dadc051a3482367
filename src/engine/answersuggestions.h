#pragma once

#include "aiservice.h"
#include "canceltoken.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

class Labs;
class ThreadStore;

// The suggestions that follow a stored answer without holding up the user: to-dos found in it
// (while the to-dos feature is on) and follow-up questions. Each runs as one model call of its
// own, on a client made when it starts, and a new one cancels the one before. A result belongs to
// the chat the answer was given in: it is told only while that chat is the active one. Lives on
// the GUI thread.
class AnswerSuggestions : public QObject {
    Q_OBJECT
public:
    // The stores must outlive this; `makeService` is required.
    AnswerSuggestions(ThreadStore &threads, Labs &labs, std::function<AIServicePtr()> makeService,
                      QObject *parent = nullptr);
    ~AnswerSuggestions() override;

    // Looks for to-dos in an answer of the active chat; nothing is asked while the feature is off.
    void extractTodos(const QString &question, const QString &answer);
    // Asks for follow-up questions to the answer stored as `messageId` in the active chat.
    void generateFollowUps(const QString &question, const QString &answer, const QUuid &messageId);
    void cancelFollowUps();
    // Cancels both; nothing under way tells its result any more.
    void cancelAll();

Q_SIGNALS:
    void todosFound(const QStringList &todos);
    // The chat whose answer the found to-dos were for is no longer the active one.
    void todosWithdrawn();
    void followUpsFound(const QStringList &questions, const QUuid &messageId);

private:
    QCoro::Task<> runTodoExtraction(QString question, QString answer, AIServicePtr service, CancelToken token);
    QCoro::Task<> runFollowUps(QString question, QString answer, QUuid messageId, AIServicePtr service,
                               CancelToken token);
    std::optional<QUuid> activeChatId() const;
    void activeThreadChanged();

    ThreadStore &m_threads;
    Labs &m_labs;
    std::function<AIServicePtr()> m_makeService;
    std::optional<CancelToken> m_todoTask;
    std::optional<CancelToken> m_followUpTask;
    // The chat each running task, and the to-dos last found, belong to.
    std::optional<QUuid> m_todoChat;
    std::optional<QUuid> m_followUpChat;
    std::optional<std::optional<QUuid>> m_foundTodosChat;
};
