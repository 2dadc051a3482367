#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <functional>

// The paths that change below a set of folders, from inotify: every folder below a root is
// watched, folders made later as they appear, and moved folders under their new names. It works
// on a thread of its own, so watching a large tree never holds up the caller.
//
// The first change after a quiet spell is reported as soon as its burst has settled (the events
// of one write are one change); the changes that follow within the latency are gathered and
// reported together when it has passed. When the kernel drops events (its queue overflowed) every
// root is reported. A root that is missing, or was deleted, is looked for again at every latency
// and reported once it is back. A root that cannot be watched whole (the watch limit is reached)
// is reported at every rescan interval instead, and watching it is tried again then.
class FileEventStream : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Whether a walk enters a sub-folder of this name; every one when not set. Called on the
        // stream's thread.
        std::function<bool(const QString &name)> entersFolder;
        std::chrono::milliseconds rescanInterval{60000};
        // At most this many folders are watched; when 0, as many as the kernel allows.
        int watchLimit = 0;
    };

    explicit FileEventStream(Options options, QObject *parent = nullptr);
    ~FileEventStream() override;

    // Watches these folders (absolute paths without symbolic links) instead of the ones before,
    // whose changes not yet reported are dropped. An empty list stops watching.
    void watch(const QStringList &roots, std::chrono::milliseconds latency);

Q_SIGNALS:
    // The folders of a watch() call are watched as far as they can be; changes from now are seen.
    void watching(const QStringList &roots);
    // Files and folders made, written, removed or moved below the roots; a root itself where
    // anything below it may have changed unseen.
    void changed(const QStringList &paths);

private:
    class Worker;

    QThread m_thread;
    Worker *m_worker;  // lives on m_thread
};
