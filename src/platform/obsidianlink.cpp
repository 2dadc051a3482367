/*
 * Builds a link for a file by climbing from its folder until one holds an entry named .obsidian,
 * then encoding the file's absolute path with linkText().
 */
#include "obsidianlink.h"

#include <QDir>
#include <QFileInfo>

namespace ObsidianLink {

QString linkText(const QString &path)
{
    static const QString kept = QStringLiteral("/-._~");
    QString encoded;
    // Going by code point keeps surrogate pairs together, so a character outside the basic plane
    // is encoded as its four UTF-8 bytes.
    for (const char32_t codePoint : path.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        const auto category = QChar::category(codePoint);
        const bool alphanumeric = QChar::isLetterOrNumber(codePoint) || category == QChar::Mark_NonSpacing
            || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
        if (alphanumeric || kept.contains(character)) {
            encoded += character;
            continue;
        }
        // A space becomes %20 and "&" becomes %26, which keeps it from ending the path parameter.
        for (const char byte : character.toUtf8())
            encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("obsidian://open?path=") + encoded;
}

std::optional<QUrl> forFile(const QString &path)
{
    QDir folder = QFileInfo(path).absoluteDir();
    while (!folder.isRoot()) {
        if (QFileInfo::exists(folder.filePath(QStringLiteral(".obsidian")))) {
            const QUrl link(linkText(QFileInfo(path).absoluteFilePath()));
            if (!link.isValid())
                return std::nullopt;
            return link;
        }
        // cdUp() fails when the parent does not exist, which ends the search without a link.
        if (!folder.cdUp())
            break;
    }
    return std::nullopt;
}

}  // namespace ObsidianLink
