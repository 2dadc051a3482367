/*
 * Looks a tool up by name, logs its start, sleeps on the given clock if it has a duration, then
 * logs its end and computes the output; an unknown name is neither logged nor counted.
 */
#include "scriptedtools.h"

void ScriptedTools::define(const QString &name, std::function<QString(const QString &)> output,
                           std::chrono::milliseconds duration)
{
    m_tools.insert(name, Tool{std::move(output), duration});
}

QCoro::Task<QString> ScriptedTools::execute(QString name, QString inputJSON)
{
    const auto tool = m_tools.constFind(name);
    if (tool == m_tools.constEnd())
        co_return QStringLiteral("Unknown tool: ") + name;
    // A copy, because define() may change the hash while the coroutine sleeps.
    const Tool behaviour = *tool;
    m_runs[name] += 1;
    m_log.append(QStringLiteral("start ") + name);
    if (behaviour.duration.count() > 0)
        co_await m_clock->sleep(behaviour.duration, CancelToken());
    m_log.append(QStringLiteral("end ") + name);
    co_return behaviour.output(inputJSON);
}
