/*
 * Checks rich text in two forms: HTML against a closed list of tags, RTF by its bytes and brace
 * nesting, and RTF again by having the unrtf program read it back as plain text. Each check stops
 * at the first problem and hands back a description of it.
 */
#include "richcopychecks.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextDocumentFragment>

namespace RichCopyChecks {

bool onlyKnownTags(const QString &html, QString *offending)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Each alternative is anchored to the whole tag, so <p class="x"> fails; only <a> may carry an
    // attribute, a double-quoted href.
    static const QRegularExpression known(QStringLiteral(
        "^</?(h[1-6]|p|ul|li|blockquote|pre|code|strong|em|s)>$|^<br>$|^</a>$|^<a href=\"[^\"'<>]*\">$"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QString t = it.next().captured(0);
        if (!known.match(t).hasMatch()) {
            if (offending)
                *offending = t;
            return false;
        }
    }
    // No "<" or ">" outside tags: text is escaped.
    QString rest = html;
    rest.remove(tag);
    if (rest.contains(QLatin1Char('<')) || rest.contains(QLatin1Char('>'))) {
        if (offending)
            *offending = rest;
        return false;
    }
    return true;
}

QString rtfStructureProblem(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf1"))
        return QStringLiteral("no {\\rtf1 header");
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // Text beyond ASCII must come as escapes: a raw 0xE9 is reported as byte 233.
        if (uchar(c) > 0x7e || (uchar(c) < 0x20 && c != '\n'))
            return QStringLiteral("raw byte %1 at %2").arg(int(uchar(c))).arg(i);
        // Skipping the next character keeps escaped braces, \{ and \}, out of the depth count.
        if (c == '\\') {
            ++i;  // an escaped character or the first letter of a control word
            continue;
        }
        if (c == '{')
            ++depth;
        // Only whitespace may follow the brace that brings the depth to 0: "{\rtf1 a}b" is
        // reported at 8.
        if (c == '}' && --depth == 0 && rtf.mid(i + 1).trimmed().size() > 0)
            return QStringLiteral("text after the document closed at %1").arg(i);
        if (depth < 0)
            return QStringLiteral("unbalanced } at %1").arg(i);
    }
    return depth == 0 ? QString() : QStringLiteral("%1 groups left open").arg(depth);
}

// An empty result can also be an empty document, so callers tell failure by `error`, which must
// not be null and is left untouched on success.
QString unrtfText(const QByteArray &rtf, QString *error)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty()) {
        *error = QStringLiteral("unrtf is not installed (scripts/setup-deps installs it)");
        return {};
    }
    QTemporaryFile file;
    if (!file.open()) {
        *error = QStringLiteral("no temporary file");
        return {};
    }
    file.write(rtf);
    // The bytes must leave QFile's buffer before another process opens the file by name.
    file.flush();
    QProcess process;
    process.start(unrtf, {QStringLiteral("--nopict"), QStringLiteral("--html"), file.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Anything on stderr counts as failure, even with exit code 0.
    if (!err.trimmed().isEmpty()) {
        *error = err;
        return {};
    }
    // The HTML form, because unrtf's text form writes "?" for everything outside ASCII.
    return QTextDocumentFragment::fromHtml(QString::fromUtf8(process.readAllStandardOutput())).toPlainText();
}

}  // namespace RichCopyChecks
