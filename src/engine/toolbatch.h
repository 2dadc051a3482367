#pragma once

#include "canceltoken.h"
#include "chatmessage.h"
#include "toolresultcache.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The tool calls of one model reply. Each signature that the question has not answered yet runs
// once, all of them at the same time; the outputs then go back in the order of the calls.
class ToolBatch {
public:
    using Runner = std::function<QCoro::Task<QString>(const AIToolCall &call)>;

    // `cache` holds the question's earlier results and must outlive the batch.
    ToolBatch(QList<AIToolCall> calls, ToolResultCache &cache);

    // Starts one task per signature that is neither cached nor started; each is under way when
    // start() returns.
    void start(const Runner &run);
    qsizetype runningCount() const
    {
        return qsizetype(m_running.size());
    }
    // With exactly one task, the first call that it runs for.
    std::optional<AIToolCall> onlyRunningCall() const;

    // Waits for every task in turn; false when `token` was cancelled. Tasks go on to their end
    // either way.
    QCoro::Task<bool> finish(CancelToken token);

    struct Output {
        QString text;
        bool repeated = false;  // answered from an earlier result
    };
    // The text for the next call in order, entering a new result into the cache. Call once per
    // call, in order, after finish().
    Output takeOutput(const AIToolCall &call);

private:
    QList<AIToolCall> m_calls;
    ToolResultCache &m_cache;
    std::vector<std::pair<QString, QCoro::Task<QString>>> m_running;
    QHash<QString, QString> m_results;
};
