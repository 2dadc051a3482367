#pragma once

#include "fileeventstream.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// Follows the edits the user makes in the folders of the knowledge bases: one stream of file
// events over all roots reports, after a latency that gathers bursts, the roots below which a file
// changed. Changes inside hidden folders and skipped folders (tool and build folders such as ".git"
// or "node_modules") and to hidden files are not reported; only the part of a path below its root
// is judged, so a root may itself lie in a hidden or skipped folder. Lives on the GUI thread.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    // `options` are the stream's; which folders it enters is decided here.
    explicit FolderWatcher(FileEventStream::Options options = {}, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // The folders asked for last, symbolic links resolved, in the order given.
    QStringList roots() const
    {
        return m_roots;
    }
    // Watches these folders from now on. The same list again (in the same order) leaves the
    // running stream alone; an empty list stops it.
    void watch(const QStringList &roots, double latencySeconds);

    // The roots, in their order, below which one of `paths` lies, each once, judged by whole
    // path components; paths through a hidden or skipped folder below the root do not count.
    static QStringList changedRoots(const QStringList &roots, const QStringList &paths);
    // A folder name that no walk over a knowledge base enters.
    static bool skipsFolder(const QString &name);
    // The absolute path with symbolic links resolved; cleaned only, when it does not exist.
    static QString resolved(const QString &path);

Q_SIGNALS:
    void rootsChanged(const QStringList &roots);
    // Watching roots() has begun: changes from now on are reported.
    void watching();

private:
    void handleEvents(const QStringList &paths);

    FileEventStream::Options m_options;
    std::unique_ptr<FileEventStream> m_stream;  // made when there is a first root to watch
    QStringList m_roots;
};
