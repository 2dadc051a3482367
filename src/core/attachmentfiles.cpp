/*
 * Turns a stored attachment name into a path inside the attachments folder, and removes files by
 * that name.
 */
#include "attachmentfiles.h"

#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AttachmentFiles {

std::optional<QString> path(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return std::nullopt;
    const QString folder = AppPaths::attachments();
    const QString file = folder + QLatin1Char('/') + name;
    // exists() follows links, so a dangling link looks absent; isSymLink() catches it, and its
    // empty canonical path then gets it refused.
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return file;
    // Whatever the name resolves to, links included, must lie inside the folder.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString resolved = info.canonicalFilePath();
    // The added slash keeps a sibling such as "/data/attachments-old/x" from passing for root
    // "/data/attachments".
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return file;
}

void remove(const QString &name)
{
    if (const auto file = path(name))
        QFile::remove(*file);
}

}  // namespace AttachmentFiles
