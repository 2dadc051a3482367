#include "answerrun.h"

#include "answerchat.h"
#include "groundingtracker.h"
#include "knowledgestore.h"
#include "logging.h"
#include "modelturn.h"
#include "storedtoolcall.h"
#include "streamretrypolicy.h"
#include "threadstore.h"
#include "toolactivitylabel.h"
#include "toolbatch.h"
#include "tooldispatcher.h"
#include "toolresultcache.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent>
#include <limits>
#include <optional>

namespace {

// The grounding tracker as a question starts, and the unusual words of the question.
struct Prepared {
    std::optional<GroundingTracker> tracker;
    QStringList rareTerms;
};

// One tool call and its result, as grounding takes it in.
struct ToolRecord {
    QString name;
    QString inputJSON;
    QString output;
};

// Steps count the model calls of a question from 0: at most 20 calls.
constexpr int lastStep = 19;

const QString answerReminder = QStringLiteral("Answer my question now, using the tool results above.");
const QString stepLimitError = QStringLiteral("Reached maximum reasoning steps. Please try rephrasing.");
const QString emptyAnswerError
    = QStringLiteral("No response received. The model may need more context or try a different prompt.");

QString notesReminder(const QString &suffix)
{
    return QStringLiteral("You have not searched my notes yet.") + suffix
        + QStringLiteral(" Search them with kb_search, then answer.");
}

// An answer that talks about the user's notes without having looked into them.
bool mentionsNotes(const QString &answer)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(your|my|the|deine[nm]?|meine[nm]?|den|ihre[nm]?) "
                       "(notes|files|documents|knowledge base|notizen|unterlagen|dateien|dokumente[n]?)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(answer).hasMatch();
}

QString questionOf(const QList<ChatMessage> &messages)
{
    for (auto message = messages.crbegin(); message != messages.crend(); ++message) {
        if (message->role == ChatMessage::Role::User)
            return message->content;
    }
    return {};
}

StoredMessage toolResultRecord(const AIToolCall &call, const QString &output)
{
    StoredMessage record
        = StoredMessage::make(StoredMessage::Role::Assistant, QLatin1Char('[') + call.name + QLatin1Char(']'));
    record.toolResults.append(ToolResult{call.id, output, false});
    return record;
}

bool isWorthStoring(const Grounding &grounding)
{
    return !grounding.citations.isEmpty() || !grounding.unverifiedQuotes.isEmpty() || grounding.notFound;
}

}  // namespace

AnswerRun::AnswerRun(ThreadStore &threads, KnowledgeStore &knowledge, std::shared_ptr<Clock> clock,
                     std::shared_ptr<ToolExecutor> tools, QObject *parent)
    : QObject(parent), m_threads(threads), m_knowledge(knowledge), m_clock(std::move(clock)), m_tools(std::move(tools))
{
    // A question that ended has nothing left to keep when it is stopped later.
    connect(this, &AnswerRun::answered, this, [this] { m_streamed.reset(); });
    connect(this, &AnswerRun::failed, this, [this] { m_streamed.reset(); });
}

AnswerRun::~AnswerRun()
{
    // A suspended answer resumes later, finds its token cancelled and touches nothing of ours.
    stop();
}

void AnswerRun::start(QList<ChatMessage> messages, AIServicePtr service, QList<AIToolDefinition> tools,
                      QList<SearchIndex::Source> sources)
{
    const CancelToken token;
    m_task = token;
    const std::optional<ChatThread> &thread = m_threads.activeThread();
    m_chatId = thread ? std::optional<QUuid>(thread->id) : std::nullopt;
    loop(std::move(messages), std::move(service), std::move(tools), std::move(sources), token);
}

void AnswerRun::stop()
{
    const std::optional<CancelToken> task = std::exchange(m_task, std::nullopt);
    m_chatId.reset();
    // The answer keeps what was streamed of it as it is cancelled.
    if (task)
        task->cancel();
    m_streamed.reset();
}

QString AnswerRun::toolCallSignature(const AIToolCall &call)
{
    return ToolResultCache::signature(call);
}

QCoro::Task<QString> AnswerRun::executeTool(QString name, QString inputJSON)
{
    // Keep the runner alive for the call even if the run goes meanwhile.
    const std::shared_ptr<ToolExecutor> tools = m_tools;
    co_return co_await tools->execute(std::move(name), std::move(inputJSON));
}

QCoro::Task<QString> AnswerRun::executeOfferedTool(AIToolCall call, QSet<QString> offeredNames)
{
    // A model steered by a fetched page or a note must not reach a tool the user has not
    // switched on, such as the ERP writes or a user-defined tool that carries secrets.
    if (!offeredNames.contains(call.name))
        co_return ToolDispatcher::unknownToolText(call.name);
    co_return co_await executeTool(call.name, call.inputJSON);
}

QCoro::Task<AnswerRun::StreamFailure> AnswerRun::handleStreamError(std::exception_ptr error, int attempt,
                                                                   CancelToken token)
{
    const StreamRetryPolicy::Decision decision = StreamRetryPolicy::decide(error, attempt);
    if (!decision.wait) {
        Q_EMIT failed(decision.message);
        co_return StreamFailure::Ended;
    }
    qCCritical(apiLogger).noquote() << decision.logLine;
    Q_EMIT progressed(BarState::loading(decision.status));
    const std::shared_ptr<Clock> clock = m_clock;
    co_await clock->sleep(*decision.wait, token);
    // A question stopped during the wait sends nothing more.
    if (token.isCancelled())
        co_return StreamFailure::Ended;
    co_return StreamFailure::Retry;
}

QCoro::Task<> AnswerRun::loop(QList<ChatMessage> messages, AIServicePtr service, QList<AIToolDefinition> tools,
                              QList<SearchIndex::Source> sources, CancelToken token)
{
    const QString question = questionOf(messages);
    AnswerChat chat(m_threads);
    // The index may be writing a batch of a synchronisation meanwhile: its lookups wait for it off
    // the GUI thread.
    const auto prepare = [index = &m_knowledge.searchIndex(), sources, question,
                          inlined = m_knowledge.cachedInlinedPaths(), cuts = m_knowledge.cachedInlinedCuts()] {
        Prepared prepared{GroundingTracker(sources, *index), {}};
        for (const QString &path : inlined) {
            const auto cut = cuts.constFind(path);
            if (cut == cuts.cend()) {
                prepared.tracker->markSeen(path, {}, true);
                continue;
            }
            // Only the lines the prompt quotes were seen; the rest of the file was held back.
            QList<qint64> lines;
            for (qint64 line = 1; line <= *cut; ++line)
                lines.append(line);
            prepared.tracker->markSeen(path, lines, true, {{*cut + 1, std::numeric_limits<qint64>::max()}});
        }
        if (!sources.isEmpty())
            prepared.rareTerms = index->rareTerms(question, sources, 3);
        return prepared;
    };
    Q_EMIT progressed(BarState::loading());
    QFuture<Prepared> preparing = QtConcurrent::run(prepare);
    Prepared prepared = co_await preparing;
    if (token.isCancelled())
        co_return;
    GroundingTracker tracker = std::move(*prepared.tracker);
    const QStringList rareTerms = std::move(prepared.rareTerms);

    // What the user was reading stays in the chat it was asked in, also when another chat has
    // replaced it on screen: as the answer, marked as stopped.
    const auto keepStreamed = [this, &chat] {
        const std::optional<Streamed> streamed = std::exchange(m_streamed, std::nullopt);
        if (!streamed || streamed->text.trimmed().isEmpty())
            return;
        StoredMessage record = StoredMessage::make(StoredMessage::Role::Assistant, streamed->text);
        record.model = streamed->model;
        record.stopped = true;
        chat.append(record);
    };
    const CancelToken::Registration stopped = token.onCancel(keepStreamed);

    QList<ChatMessage> conversation = std::move(messages);
    ToolResultCache cache;
    QSet<QString> offeredNames;
    for (const AIToolDefinition &tool : std::as_const(tools))
        offeredNames.insert(tool.name);
    int step = 0;
    qint64 totalOutputTokens = 0;
    qint64 lastInputTokens = 0;
    bool toolsUsed = false;
    bool notesReminderSent = false;
    bool answerReminderSent = false;

    // The bar follows the answer as it grows, and the token counts as they come, counted as the
    // stored answer counts them: the input of the latest call, the output of every call.
    const QString model = service->modelName();
    const ModelTurn::Observer observe = [this, token, model, &lastInputTokens,
                                         &totalOutputTokens](const ModelTurn &turn, const AIServiceEvent &event) {
        if (std::holds_alternative<AIServiceEvents::TextDelta>(event)) {
            if (!token.isCancelled())
                m_streamed = Streamed{turn.text, model};
            Q_EMIT progressed(BarState::loading(turn.text));
        } else if (std::holds_alternative<AIServiceEvents::UsageUpdate>(event)
                   && (turn.inputTokens > 0 || turn.outputTokens > 0)) {
            Q_EMIT tokenUsageChanged(TokenUsage{turn.inputTokens > 0 ? turn.inputTokens : lastInputTokens,
                                                totalOutputTokens + turn.outputTokens});
        }
    };

    for (;;) {
        ModelTurn turn;
        m_streamed.reset();
        Q_EMIT progressed(BarState::loading());

        for (int attempt = 1;; ++attempt) {
            EventStream stream = service->stream(conversation, tools);
            turn = co_await ModelTurn::read(std::move(stream), token, observe);
            if (turn.cancelled)
                co_return;
            if (!turn.failure)
                break;
            const StreamFailure outcome = co_await handleStreamError(turn.failure, attempt, token);
            if (outcome == StreamFailure::Ended || token.isCancelled())
                co_return;
        }
        const QString &answer = turn.text;
        const QList<AIToolCall> &calls = turn.calls;
        const qint64 inputTokens = turn.inputTokens;
        const qint64 outputTokens = turn.outputTokens;

        if (inputTokens > 0)
            lastInputTokens = inputTokens;
        if (outputTokens > 0)
            totalOutputTokens += outputTokens;
        if (inputTokens > 0 || outputTokens > 0) {
            qCDebug(apiLogger).noquote() << QStringLiteral("Usage \u2014 in: %1 out: %2 (total out: %3)")
                                                .arg(inputTokens)
                                                .arg(outputTokens)
                                                .arg(totalOutputTokens);
        }

        if (!calls.isEmpty()) {
            // Its text is stored with the calls.
            m_streamed.reset();
            StoredMessage callRecord = StoredMessage::make(StoredMessage::Role::Assistant, answer);
            for (const AIToolCall &call : std::as_const(calls))
                callRecord.toolCalls.append(storedToolCall(call));
            chat.append(callRecord);
            conversation.append(ChatMessage::assistant(answer, calls));

            // A batch stopped half-way still answers each of its calls in the chat, so the
            // chat can be sent again.
            const auto recordCancelled = [&chat, &calls] {
                for (const AIToolCall &call : std::as_const(calls))
                    chat.append(toolResultRecord(call, QStringLiteral("[cancelled]")));
            };
            CancelToken::Registration unanswered = token.onCancel(recordCancelled);

            ToolBatch batch(calls, cache);
            const ToolBatch::Runner run
                = [this, &offeredNames](const AIToolCall &call) { return executeOfferedTool(call, offeredNames); };
            batch.start(run);
            if (batch.runningCount() >= 2) {
                Q_EMIT progressed(
                    BarState::loading(QStringLiteral("Running %1 tools\u2026").arg(batch.runningCount())));
            } else if (const std::optional<AIToolCall> only = batch.onlyRunningCall()) {
                Q_EMIT progressed(BarState::loading(toolActivityLabel(only->name, only->inputJSON)));
            }

            const bool finished = co_await batch.finish(token);
            if (!finished || token.isCancelled())
                co_return;
            unanswered.reset();

            QList<ToolRecord> records;
            for (const AIToolCall &call : std::as_const(calls)) {
                qCDebug(toolsLogger).noquote()
                    << QStringLiteral("Tool call: %1 input: %2").arg(call.name, privateText(call.inputJSON));
                const ToolBatch::Output output = batch.takeOutput(call);
                if (output.repeated) {
                    qCDebug(toolsLogger).noquote()
                        << QStringLiteral("Tool dedup [%1]: returning cached result").arg(call.name);
                }
                qCDebug(toolsLogger).noquote()
                    << QStringLiteral("Tool result [%1]: %2").arg(call.name, privateText(output.text));
                records.append({call.name, call.inputJSON, output.text});
                conversation.append(ChatMessage::tool(call.id, output.text));
                chat.append(toolResultRecord(call, output.text));
            }
            // What the knowledge tools showed is looked up in the index, off the GUI thread.
            const auto recordAll = [tracker, records] {
                GroundingTracker grown = tracker;
                for (const ToolRecord &record : records)
                    grown.record(record.name, record.inputJSON, record.output);
                return std::optional<GroundingTracker>(std::move(grown));
            };
            QFuture<std::optional<GroundingTracker>> recording = QtConcurrent::run(recordAll);
            std::optional<GroundingTracker> grown = co_await recording;
            if (token.isCancelled())
                co_return;
            tracker = std::move(*grown);

            if (step >= lastStep) {
                Q_EMIT failed(stepLimitError);
                co_return;
            }
            toolsUsed = true;
            ++step;
            continue;
        }

        if (answer.trimmed().isEmpty()) {
            if (toolsUsed && !answerReminderSent) {
                conversation.append(ChatMessage::user(answerReminder));
                if (step >= lastStep) {
                    Q_EMIT failed(stepLimitError);
                    co_return;
                }
                answerReminderSent = true;
                ++step;
                continue;
            }
            Q_EMIT failed(emptyAnswerError);
            co_return;
        }

        // An answer given on the last step is kept: there is no call left for a reminder.
        if (step < lastStep && !notesReminderSent && !tracker.lookedUp) {
            std::optional<QString> suffix;
            if (!rareTerms.isEmpty())
                suffix = QStringLiteral(" They mention ") + rareTerms.join(QStringLiteral(", ")) + QLatin1Char('.');
            else if (!tracker.sources.isEmpty() && mentionsNotes(answer))
                suffix = QString();
            if (suffix) {
                conversation.append(ChatMessage::assistant(answer));
                conversation.append(ChatMessage::user(notesReminder(*suffix)));
                notesReminderSent = true;
                toolsUsed = true;
                ++step;
                continue;
            }
        }

        qCDebug(apiLogger).noquote() << QStringLiteral("Assistant response (raw): %1").arg(privateText(answer));
        StoredMessage answerRecord = StoredMessage::make(StoredMessage::Role::Assistant, answer);
        answerRecord.inputTokens = lastInputTokens;
        answerRecord.outputTokens = totalOutputTokens;
        answerRecord.model = service->modelName();
        // The user has read the answer by now: a question, a switch or a stop during the check
        // keeps it in its chat, stored at once so that it comes before whatever follows there;
        // only the verdict is given up.
        const auto storeUnchecked = [&chat, &answerRecord] { chat.append(answerRecord); };
        CancelToken::Registration shown = token.onCancel(storeUnchecked);
        // The whole answer is kept that way, so a stop keeps no part of it besides.
        m_streamed.reset();
        // The verdict reads the files the model was shown; the panel stays free meanwhile.
        const auto judge = [tracker, answer, question] { return tracker.verify(answer, question); };
        QFuture<Grounding> judging = QtConcurrent::run(judge);
        const Grounding verdict = co_await judging;
        if (token.isCancelled())
            co_return;
        shown.reset();
        if (isWorthStoring(verdict))
            answerRecord.grounding = verdict;
        chat.append(answerRecord);
        if (chat.isActive())
            m_threads.save(*m_threads.activeThread());
        Q_EMIT answered(question, answer, answerRecord.id);
        co_return;
    }
}
