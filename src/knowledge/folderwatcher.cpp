/*
 * Turns raw file events into the list of watched roots they concern. watch resolves the roots and
 * hands them to a single stream, made at the first non-empty list and reused afterwards. Its
 * events come back to handleEvents, where changedRoots keeps the roots with a change outside
 * hidden and skipped folders.
 */
#include "folderwatcher.h"

#include "knowledgeingestor.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

// The part of `path` below `root`, or none when it does not lie there.
std::optional<QStringView> below(const QString &path, const QString &root)
{
    if (path == root)
        return QStringView();
    // Start is the index just after the slash that follows the root. For root "/a/notes" it is 9,
    // so "/a/notes/x.md" gives "x.md", while "/a/notes2" has no slash at index 8 and is refused. A
    // root that ends in a slash, such as "/", already includes it.
    const qsizetype start = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
    if (path.size() < start || !path.startsWith(root) || path.at(start - 1) != QLatin1Char('/'))
        return std::nullopt;
    // A view into `path`, valid only as long as that string.
    return QStringView(path).mid(start);
}

bool passes(QStringView relative)
{
    // The last component is tested as well, which leaves out hidden files. An empty path, the root
    // itself, passes.
    for (const QStringView component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (FolderWatcher::skipsFolder(component.toString()))
            return false;
    }
    return true;
}

}  // namespace

FolderWatcher::FolderWatcher(FileEventStream::Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // Replaces any entersFolder the caller set, so the stream and changedRoots follow the same
    // rule.
    m_options.entersFolder = [](const QString &name) { return !skipsFolder(name); };
}

FolderWatcher::~FolderWatcher() = default;

QString FolderWatcher::resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool FolderWatcher::skipsFolder(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) || KnowledgeIngestor::skippedFolders().contains(name);
}

void FolderWatcher::watch(const QStringList &roots, double latencySeconds)
{
    QStringList next;
    next.reserve(roots.size());
    for (const QString &root : roots)
        next.append(resolved(root));
    // Compared after resolving, so another spelling of the same folders does not restart the
    // stream.
    if (next == m_roots)
        return;
    m_roots = next;
    if (!m_stream) {
        if (m_roots.isEmpty())
            return;
        m_stream = std::make_unique<FileEventStream>(m_options);
        connect(m_stream.get(), &FileEventStream::changed, this, &FolderWatcher::handleEvents);
        // An announcement for an older list is dropped, since watching() speaks for the current
        // roots.
        connect(m_stream.get(), &FileEventStream::watching, this, [this](const QStringList &watched) {
            if (watched == m_roots)
                Q_EMIT watching();
        });
    }
    // The stream takes whole milliseconds: 0.25 seconds becomes 250.
    m_stream->watch(m_roots, std::chrono::milliseconds(qRound64(latencySeconds * 1000)));
}

QStringList FolderWatcher::changedRoots(const QStringList &roots, const QStringList &paths)
{
    QStringList changed;
    for (const QString &root : roots) {
        // A root listed twice is reported once.
        if (changed.contains(root))
            continue;
        for (const QString &path : paths) {
            const std::optional<QStringView> relative = below(path, root);
            if (relative && passes(*relative)) {
                changed.append(root);
                break;
            }
        }
    }
    return changed;
}

void FolderWatcher::handleEvents(const QStringList &paths)
{
    // A delivery of a stream started for other roots may still arrive; it is judged by these.
    const QStringList changed = changedRoots(m_roots, paths);
    if (!changed.isEmpty())
        Q_EMIT rootsChanged(changed);
}
