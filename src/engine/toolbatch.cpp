/*
 * Runs the calls of one reply by signature: start() launches the tasks, finish() collects their
 * texts in m_results, and takeOutput() hands them out and enters them into the cache. The steps
 * must come in that order, because takeOutput() returns an empty output for a signature whose task
 * has not been awaited.
 */
#include "toolbatch.h"

#include <QSet>

ToolBatch::ToolBatch(QList<AIToolCall> calls, ToolResultCache &cache) : m_calls(std::move(calls)), m_cache(cache) {}

void ToolBatch::start(const Runner &run)
{
    QSet<QString> started;
    for (const AIToolCall &call : std::as_const(m_calls)) {
        const QString signature = ToolResultCache::signature(call);
        // The cache alone would miss two equal calls within this batch, as new results enter it no
        // earlier than takeOutput().
        if (m_cache.contains(signature) || started.contains(signature))
            continue;
        started.insert(signature);
        m_running.emplace_back(signature, run(call));
    }
}

std::optional<AIToolCall> ToolBatch::onlyRunningCall() const
{
    if (m_running.size() != 1)
        return std::nullopt;
    for (const AIToolCall &call : m_calls) {
        if (ToolResultCache::signature(call) == m_running.front().first)
            return call;
    }
    return std::nullopt;
}

QCoro::Task<bool> ToolBatch::finish(CancelToken token)
{
    for (auto &[signature, task] : m_running) {
        if (token.isCancelled())
            co_return false;
        QString result = co_await task;
        // The token may be cancelled during the wait, so it is checked again and the late result
        // is dropped.
        if (token.isCancelled())
            co_return false;
        m_results.insert(signature, std::move(result));
    }
    co_return true;
}

ToolBatch::Output ToolBatch::takeOutput(const AIToolCall &call)
{
    const QString signature = ToolResultCache::signature(call);
    // Of two equal calls in a batch, the first misses here and fills the cache below; the second
    // then gets that text with the prefix.
    if (const std::optional<QString> cached = m_cache.result(signature))
        return {ToolResultCache::repeatedPrefix() + *cached, true};
    const auto found = m_results.constFind(signature);
    if (found == m_results.constEnd())
        return {};
    m_cache.insert(signature, *found);
    return {*found, false};
}
