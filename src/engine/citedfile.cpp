/*
 * Finds the file a citation points to and refuses any path that leaves its base. locate() checks
 * the path's form first, then tries the base named by the citation, then the index's own
 * resolution. Both routes end in placeUnder(), so a path from the index has to pass the same
 * containment check as one from the citation.
 */
#include "citedfile.h"

#include "knowledgepath.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Relative, and no component that climbs.
bool isPlainRelative(const QString &path)
{
    // A leading "~" is refused along with absolute paths, since it may stand for a home directory.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('~')))
        return false;
    const QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    // Whole components are compared: "notes/../x.md" is refused, but "a..b.md" passes.
    return !parts.contains(QStringLiteral(".."));
}

// `relative` under `root`: found inside, gone, or leading out.
CitedFile placeUnder(const QString &root, const QString &relative)
{
    const QString localRoot = KnowledgePath::localRoot(root);
    const std::optional<QString> joined = KnowledgePath::joined(localRoot, relative);
    if (!joined)
        return {CitedFile::Status::Outside, {}};
    QString resolved;
    // The joined text may look fine and still lead out through a link, so the place is judged on
    // disk. A missing file has no resolved path and is reported by its joined one.
    switch (KnowledgePath::contain(localRoot, *joined, &resolved)) {
    case KnowledgePath::Containment::Inside:
        return {CitedFile::Status::Found, resolved};
    case KnowledgePath::Containment::Missing:
        return {CitedFile::Status::Missing, *joined};
    case KnowledgePath::Containment::Outside:
        break;
    }
    return {CitedFile::Status::Outside, {}};
}

}  // namespace

CitedFile CitedFile::locate(const Citation &citation, const QList<KnowledgeBase> &bases, const SearchIndex &index,
                            const QList<SearchIndex::Source> &sources)
{
    if (!isPlainRelative(citation.path))
        return {Status::Outside, {}};
    for (const KnowledgeBase &base : bases) {
        if (base.sourceId() != citation.sourceId)
            continue;
        const CitedFile place = placeUnder(base.rootURL, citation.path);
        // Found and Outside are final; a refused path gets no second try through the index. Only a
        // missing file goes on, as the index may know it elsewhere.
        if (place.status != Status::Missing)
            return place;
        break;
    }
    const std::optional<SearchIndex::ResolvedFile> resolved = index.resolveFile(citation.path, sources);
    if (!resolved)
        return {};
    return placeUnder(resolved->source.root, resolved->path);
}
