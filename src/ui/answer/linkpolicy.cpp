/*
 * Judges links in two steps: isLinkable looks only at the form of the address, and mayOpen adds a
 * check on disk for files. There both the file and each root are resolved to canonical paths
 * before they are compared.
 */
#include "linkpolicy.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isInside(const QString &path, const QString &root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // A root that doesn't exist has no canonical path and contains nothing.
    if (canonicalRoot.isEmpty())
        return false;
    if (path == canonicalRoot)
        return true;
    // The closing slash keeps /kb from matching /kb-old/a.md; the root "/" already has one.
    const QString prefix = canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    return path.startsWith(prefix);
}

}  // namespace

bool LinkPolicy::isLinkable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("obsidian"))
        return true;
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile());
    return false;
}

bool LinkPolicy::mayOpen(const QUrl &url, const QStringList &knowledgeRoots)
{
    if (!isLinkable(url))
        return false;
    if (url.scheme() != QLatin1String("file"))
        return true;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // A file that doesn't exist can't be resolved and is refused.
    if (path.isEmpty())
        return false;
    for (const QString &root : knowledgeRoots) {
        if (isInside(path, root))
            return true;
    }
    return false;
}
