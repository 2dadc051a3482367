/*
 * Runs git in a folder and shapes its output into a short text with branch, status and recent
 * commits. Git's configuration can name commands for it to run, so commandsOff first lists
 * overrides that disable them, and runWith passes these ahead of the arguments. run and the
 * one-argument recentCommits build that list themselves, while summary builds it once and shares
 * it among its calls. A git call that fails, times out or prints nothing gives nullopt, and
 * summary leaves that part out.
 */
#include "gitcontext.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>

namespace GitContext {

QString program()
{
    // Looked up once per process: a git installed later is not noticed until a restart. The path
    // is empty when none is found.
    static const QString path = [] {
        const QString usual = QStringLiteral("/usr/bin/git");
        if (QFileInfo(usual).isExecutable())
            return usual;
        return QStandardPaths::findExecutable(QStringLiteral("git"));
    }();
    return path;
}

namespace {

// Settings that name a command, whatever the repository: the monitor, external diffs, and the
// signature check a log would make.
const QStringList fixedOff{QStringLiteral("core.fsmonitor=false"), QStringLiteral("diff.external="),
                           QStringLiteral("log.showSignature=false")};
// The settings of one named driver that run commands, and what switches each off.
const QList<std::pair<QLatin1StringView, QStringList>> driverOff{
    {QLatin1StringView("filter"),
     {QStringLiteral("clean="), QStringLiteral("smudge="), QStringLiteral("process="),
      QStringLiteral("required=false")}},
    {QLatin1StringView("diff"),
     {QStringLiteral("textconv="), QStringLiteral("command="), QStringLiteral("cachetextconv=false")}},
};

// Declared early because commandsOff needs it to read the configuration.
std::optional<QString> runWith(const QStringList &settings, const QStringList &arguments, const QString &folder);

}  // namespace

QStringList commandsOff(const QString &folder)
{
    // The fixed settings also apply to the query below, which cannot use the full list because it
    // is what supplies the driver names.
    QStringList settings = fixedOff;
    // Reading the configuration runs nothing; each driver it names is then switched off by name.
    const std::optional<QString> keys
        = runWith(fixedOff,
                  {QStringLiteral("config"), QStringLiteral("--name-only"), QStringLiteral("--get-regexp"),
                   QStringLiteral(R"(^(filter|diff)\..+\.[a-z]+$)")},
                  folder);
    QStringList drivers;
    // When no key matches, git config exits with a non-zero code and keys is empty, so the loop
    // does nothing and the fixed settings remain.
    for (const QString &key : keys.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A driver's name may hold dots, so the key is cut at its first and last one. In
        // "filter.my.lfs.clean" these are at 6 and 13, which gives the section "filter" and the
        // driver "filter.my.lfs".
        const qsizetype first = key.indexOf(QLatin1Char('.'));
        const qsizetype last = key.lastIndexOf(QLatin1Char('.'));
        if (first <= 0 || last <= first)
            continue;
        const QString driver = key.left(last);  // "filter.x", with any dots of the name kept
        // A driver shows up once for each of its keys, but one round of settings covers it.
        if (drivers.contains(driver))
            continue;
        drivers.append(driver);
        for (const auto &[section, off] : driverOff) {
            if (key.left(first) != section)
                continue;
            for (const QString &setting : off)
                settings.append(driver + QLatin1Char('.') + setting);
        }
    }
    return settings;
}

std::optional<QString> run(const QStringList &arguments, const QString &folder)
{
    return runWith(commandsOff(folder), arguments, folder);
}

namespace {

std::optional<QString> runWith(const QStringList &settings, const QStringList &arguments, const QString &folder)
{
    if (program().isEmpty())
        return std::nullopt;
    QProcess git;
    git.setProgram(program());
    QStringList all;
    // Git takes -c only before the subcommand, so the settings go ahead of `arguments`.
    for (const QString &setting : settings)
        all << QStringLiteral("-c") << setting;
    // Keeps git status from taking the index lock just to refresh it, which could get in the way
    // of a git command the user is running.
    all.append(QStringLiteral("--no-optional-locks"));
    git.setArguments(all + arguments);
    git.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no terminal prompt and an empty standard input, git fails instead of waiting for an
    // answer.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    git.setProcessEnvironment(environment);
    git.setStandardInputFile(QProcess::nullDevice());
    git.setStandardErrorFile(QProcess::nullDevice());
    git.start();
    if (!git.waitForStarted(timeoutMilliseconds))
        return std::nullopt;
    // Start and finish have a time limit each. After kill, the second wait lets the process end
    // before the QProcess is destroyed.
    if (!git.waitForFinished(timeoutMilliseconds)) {
        git.kill();
        git.waitForFinished(timeoutMilliseconds);
        return std::nullopt;
    }
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts only when the QString is built, so hasError must be asked after this line.
    // The trim also takes leading spaces, which carry meaning in short status lines; there
    // --branch puts a "##" line first, so the file lines keep theirs.
    const QString text = QString(utf8.decode(git.readAllStandardOutput())).trimmed();
    if (utf8.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

QStringList recentCommits(const QString &folder)
{
    return recentCommits(folder, commandsOff(folder));
}

QStringList recentCommits(const QString &folder, const QStringList &settings)
{
    const std::optional<QString> log = runWith(
        settings,
        {QStringLiteral("log"), QStringLiteral("--oneline"), QStringLiteral("--no-decorate"), QStringLiteral("-5")},
        folder);
    if (!log)
        return {};
    return log->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString cappedStatus(const QString &status)
{
    QStringList lines = status.split(QLatin1Char('\n'));
    // A status of maxStatusLines + 3 lines keeps the first maxStatusLines and ends with "… 3
    // more". The branch line counts as one of them.
    if (lines.size() <= maxStatusLines)
        return status;
    const qsizetype more = lines.size() - maxStatusLines;
    lines.resize(maxStatusLines);
    lines.append(QStringLiteral("\u2026 %1 more").arg(more));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> summary(const QString &folder)
{
    const QStringList off = commandsOff(folder);
    // Git prints "false" inside a .git folder or a bare repository, and fails outside any; each of
    // these ends here, since an empty optional also differs from "true".
    if (runWith(off, {QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree")}, folder)
        != QLatin1String("true"))
        return std::nullopt;
    QStringList parts;
    // On a detached HEAD this prints "HEAD"; in a repository without commits it fails and the part
    // is left out.
    if (const std::optional<QString> branch
        = runWith(off, {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}, folder))
        parts.append(QStringLiteral("Branch: ") + *branch);
    // Submodules are repositories of their own, with configurations of their own.
    if (const std::optional<QString> status
        = runWith(off,
                  {QStringLiteral("status"), QStringLiteral("--short"), QStringLiteral("--branch"),
                   QStringLiteral("--ignore-submodules=all")},
                  folder))
        parts.append(QStringLiteral("Git status:\n") + cappedStatus(*status));
    // Passing the settings on saves another read of the configuration.
    const QStringList commits = recentCommits(folder, off);
    if (!commits.isEmpty())
        parts.append(QStringLiteral("Recent commits:\n - ") + commits.join(QStringLiteral("\n - ")));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace GitContext
