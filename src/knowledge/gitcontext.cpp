#include "gitcontext.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>

namespace GitContext {

QString program()
{
    static const QString path = [] {
        const QString usual = QStringLiteral("/usr/bin/git");
        if (QFileInfo(usual).isExecutable())
            return usual;
        return QStandardPaths::findExecutable(QStringLiteral("git"));
    }();
    return path;
}

std::optional<QString> run(const QStringList &arguments, const QString &folder)
{
    if (program().isEmpty())
        return std::nullopt;
    QProcess git;
    git.setProgram(program());
    git.setArguments(
        QStringList{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"), QStringLiteral("--no-optional-locks")}
        + arguments);
    git.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    git.setProcessEnvironment(environment);
    git.setStandardInputFile(QProcess::nullDevice());
    git.setStandardErrorFile(QProcess::nullDevice());
    git.start();
    if (!git.waitForStarted(timeoutMilliseconds))
        return std::nullopt;
    if (!git.waitForFinished(timeoutMilliseconds)) {
        git.kill();
        git.waitForFinished(timeoutMilliseconds);
        return std::nullopt;
    }
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(utf8.decode(git.readAllStandardOutput())).trimmed();
    if (utf8.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

QStringList recentCommits(const QString &folder)
{
    const std::optional<QString> log = run(
        {QStringLiteral("log"), QStringLiteral("--oneline"), QStringLiteral("--no-decorate"), QStringLiteral("-5")},
        folder);
    if (!log)
        return {};
    return log->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString cappedStatus(const QString &status)
{
    QStringList lines = status.split(QLatin1Char('\n'));
    if (lines.size() <= maxStatusLines)
        return status;
    const qsizetype more = lines.size() - maxStatusLines;
    lines.resize(maxStatusLines);
    lines.append(QStringLiteral("\u2026 %1 more").arg(more));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> summary(const QString &folder)
{
    if (run({QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree")}, folder) != QLatin1String("true"))
        return std::nullopt;
    QStringList parts;
    if (const std::optional<QString> branch
        = run({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}, folder))
        parts.append(QStringLiteral("Branch: ") + *branch);
    if (const std::optional<QString> status
        = run({QStringLiteral("status"), QStringLiteral("--short"), QStringLiteral("--branch")}, folder))
        parts.append(QStringLiteral("Git status:\n") + cappedStatus(*status));
    const QStringList commits = recentCommits(folder);
    if (!commits.isEmpty())
        parts.append(QStringLiteral("Recent commits:\n - ") + commits.join(QStringLiteral("\n - ")));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace GitContext
