/*
 * Turns start at login on and off through one desktop file in the user's autostart folder. The
 * file is the whole state: setEnabled() writes or deletes it, and isEnabled() parses it afresh on
 * each call, so edits made by other programs are noticed.
 */
#include "autostartentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString AutostartEntry::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/velnora.desktop");
}

bool AutostartEntry::isEnabled()
{
    QFile file(filePath());
    // A file that is missing or cannot be opened counts as disabled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Keys count only inside the main group, so Hidden=true under another header, such as
            // an action's, is ignored.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Both sides are trimmed, so "Hidden = true" matches too; the comparison is
        // case-sensitive. Lines without a key before the equals sign are skipped.
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Hidden")
            && line.mid(equals + 1).trimmed() == QLatin1String("true"))
            return false;
    }
    return true;
}

bool AutostartEntry::setEnabled(bool enabled)
{
    const QString path = filePath();
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString program = QCoreApplication::applicationFilePath();
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Velnora\n"
                                            "Comment=Desktop assistant\n"
                                            "Exec=%1\n"
                                            "Icon=velnora\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execValue(program))
                                 .toUtf8();
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves an earlier entry intact.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit();
}

// The path /opt/My App/50%/velnora becomes "/opt/My App/50%%/velnora", with the quotes, because of
// the space.
QString AutostartEntry::execValue(const QString &program)
{
    QString value = program;
    // Comes before the early return because % is not among the reserved characters: a path whose
    // one special character is % stays unquoted but still needs doubling.
    value.replace(QLatin1Char('%'), QLatin1String("%%"));  // field codes start with %
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes)
        return value;
    // Inside quotes ", `, $ and \ take a backslash; then the value as a whole escapes each
    // backslash once more.
    QString quoted;
    for (QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Backslashes are doubled before line breaks and tabs are replaced, or the backslash of the
    // new \n would be doubled too. A dollar sign ends as two backslashes and $, a single backslash
    // as four.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    quoted.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
