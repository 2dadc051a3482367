#pragma once

#include "clock.h"
#include "toolexecutor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

// Tools with scripted outputs that take their time on a clock, and a log of when each started
// and ended.
class ScriptedTools : public ToolExecutor {
public:
    explicit ScriptedTools(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    // Output from the argument text; the tool takes `duration` on the clock.
    void define(const QString &name, std::function<QString(const QString &input)> output,
                std::chrono::milliseconds duration = {});

    // "start NAME" and "end NAME" in the order they happened.
    const QStringList &log() const
    {
        return m_log;
    }
    // How often a tool ran.
    int runs(const QString &name) const
    {
        return m_runs.value(name);
    }

    QCoro::Task<QString> execute(QString name, QString inputJSON) override;

private:
    struct Tool {
        std::function<QString(const QString &)> output;
        std::chrono::milliseconds duration{0};
    };
    std::shared_ptr<Clock> m_clock;
    QHash<QString, Tool> m_tools;
    QStringList m_log;
    QHash<QString, int> m_runs;
};
