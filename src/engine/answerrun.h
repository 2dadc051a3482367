#pragma once

#include "aiservice.h"
#include "aitooldefinition.h"
#include "barstate.h"
#include "canceltoken.h"
#include "chatmessage.h"
#include "clock.h"
#include "searchindex.h"
#include "tokenusage.h"
#include "toolexecutor.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>

class KnowledgeStore;
class ThreadStore;

// The answer to one question at a time: model calls, each tried again after a wait where the
// failure allows it, and tool batches, each call going to the tool runner only when its tool was
// offered, until the model answers; then the answer is stored. Every record goes to the chat the
// question was asked in. It tells its progress by signals and knows nothing of the bar that
// shows it. Lives on the GUI thread.
class AnswerRun : public QObject {
    Q_OBJECT
public:
    // The stores must outlive the run; `clock` and `tools` are required.
    AnswerRun(ThreadStore &threads, KnowledgeStore &knowledge, std::shared_ptr<Clock> clock,
              std::shared_ptr<ToolExecutor> tools, QObject *parent = nullptr);
    ~AnswerRun() override;

    // Starts answering `messages` in the active chat, offering `tools`. Stop the run before.
    void start(QList<ChatMessage> messages, AIServicePtr service, QList<AIToolDefinition> tools,
               QList<SearchIndex::Source> sources);
    // Stops the answer under way, if any; it publishes nothing more. The text streamed so far is
    // stored in the answer's chat as its answer, marked as stopped. The chat is forgotten before
    // the answer is cancelled, so what the cancelled answer still writes to its chat does not
    // look like a switch away from it.
    void stop();
    // The chat of the last answer started; none when it was asked without a chat or was stopped.
    std::optional<QUuid> chatId() const
    {
        return m_chatId;
    }

    // The clock of the run's waits, for the other waits of the bar.
    std::shared_ptr<Clock> clock() const
    {
        return m_clock;
    }

    // Runs one tool call the model asked for.
    QCoro::Task<QString> executeTool(QString name, QString inputJSON);
    static QString toolCallSignature(const AIToolCall &call);

Q_SIGNALS:
    // The bar's loading state: empty, a tool's label, a retry's status or the answer so far.
    void progressed(const BarState &state);
    void tokenUsageChanged(const TokenUsage &usage);
    // The question ends with this message instead of an answer.
    void failed(const QString &message);
    // The answer is stored in its chat as `messageId`.
    void answered(const QString &question, const QString &answer, const QUuid &messageId);

private:
    // One model call's outcome, when its stream could not be read to the end.
    enum class StreamFailure { Retry, Ended };

    QCoro::Task<> loop(QList<ChatMessage> messages, AIServicePtr service, QList<AIToolDefinition> tools,
                       QList<SearchIndex::Source> sources, CancelToken token);
    // Decides whether the model call is tried again, after a wait, or the question ends here.
    QCoro::Task<StreamFailure> handleStreamError(std::exception_ptr error, int attempt, CancelToken token);
    // Runs a call only when its tool was offered for this question; any other name is unknown.
    QCoro::Task<QString> executeOfferedTool(AIToolCall call, QSet<QString> offeredNames);

    ThreadStore &m_threads;
    KnowledgeStore &m_knowledge;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ToolExecutor> m_tools;
    std::optional<CancelToken> m_task;
    std::optional<QUuid> m_chatId;
    // The answer text of the model call under way, kept if the question is stopped.
    struct Streamed {
        QString text;
        QString model;
    };
    std::optional<Streamed> m_streamed;
};
