/*
 * Decides whether a path stays inside a knowledge base, in two stages. joined works on the text
 * alone, and contain asks the file system where links really lead; existingInside runs one after
 * the other. isWithin is the comparison both share.
 */
#include "knowledgepath.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace KnowledgePath {

QString localRoot(const QString &root)
{
    const QUrl url(root);
    const QString path = url.isLocalFile() ? url.toLocalFile() : root;
    return QDir::cleanPath(path);
}

bool isWithin(const QString &path, const QString &root)
{
    if (path == root)
        return true;
    // "/" already ends in the separator, so the test below, which looks for a "/" right after the
    // root, would fail for "/home".
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.size() > root.size() && path.startsWith(root) && path[root.size()] == QLatin1Char('/');
}

std::optional<QString> joined(const QString &root, const QString &relative)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString location = QDir::cleanPath(cleanRoot + QLatin1Char('/') + relative);
    if (!isWithin(location, cleanRoot))
        return std::nullopt;
    return location;
}

Containment contain(const QString &root, const QString &absolutePath, QString *resolved)
{
    const QString canonical = QFileInfo(absolutePath).canonicalFilePath();
    if (canonical.isEmpty())
        return Containment::Missing;
    // The root is resolved as well: if it is reached through a link, the item's resolved path
    // would not start with it.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !isWithin(canonical, canonicalRoot))
        return Containment::Outside;
    if (resolved)
        *resolved = canonical;
    return Containment::Inside;
}

std::optional<QString> existingInside(const QString &root, const QString &relative)
{
    const std::optional<QString> location = joined(root, relative);
    QString resolved;
    if (!location || contain(root, *location, &resolved) != Containment::Inside)
        return std::nullopt;
    return resolved;
}

}  // namespace KnowledgePath
