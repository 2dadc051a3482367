#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The state of the git repository a knowledge base's folder lies in, for the prompt: the branch,
// the short status and the last five commits. git runs without a terminal, without input and for
// at most ten seconds a call. A repository's own configuration and attributes can name programs
// for git to run (a file-system monitor, clean, smudge and process filters, text conversions,
// external diffs, signature checks); every one of them is switched off for each call, so git
// runs nothing but itself. It blocks: call it off the GUI thread.
namespace GitContext {
// The program run.
QString program();
// The status lines the summary keeps; the rest are counted.
constexpr int maxStatusLines = 40;
constexpr int timeoutMilliseconds = 10'000;

// git's trimmed standard output for these arguments in `folder`; none when it cannot start,
// fails, runs too long, writes no UTF-8 or writes nothing.
std::optional<QString> run(const QStringList &arguments, const QString &folder);
// The "-c" settings that switch off every command the configuration seen from `folder` names.
QStringList commandsOff(const QString &folder);
// The last five commits, one line each, newest first.
QStringList recentCommits(const QString &folder);
QStringList recentCommits(const QString &folder, const QStringList &commandsOff);
// "Branch: …", "Git status:\n…" and "Recent commits:\n - …" as far as known; none outside a work
// tree or when nothing could be learned.
std::optional<QString> summary(const QString &folder);
// The status cut to its first lines and "… N more".
QString cappedStatus(const QString &status);
}  // namespace GitContext
