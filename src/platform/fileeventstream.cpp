#include "fileeventstream.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// By whole path components: "/a/bc" is not within "/a/b".
bool isWithin(const QString &path, const QString &folder)
{
    if (!path.startsWith(folder))
        return false;
    return path.size() == folder.size() || folder.endsWith(QLatin1Char('/'))
        || path.at(folder.size()) == QLatin1Char('/');
}

// The sub-folders of `folder` by name; symbolic links are not folders here.
QStringList subfolders(const QString &folder)
{
    QStringList names;
    DIR *listing = opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return names;
    while (const dirent *entry = readdir(listing)) {
        const char *raw = entry->d_name;
        if (qstrcmp(raw, ".") == 0 || qstrcmp(raw, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder = fstatat(dirfd(listing), raw, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        const QString name = QFile::decodeName(raw);
        if (isFolder && QFile::encodeName(name) == raw)
            names.append(name);
    }
    closedir(listing);
    return names;
}

}  // namespace

class FileEventStream::Worker : public QObject {
    Q_OBJECT
public:
    explicit Worker(Options options) : m_options(std::move(options))
    {
        m_gather.setSingleShot(true);
        m_gather.setTimerType(Qt::PreciseTimer);
        connect(&m_gather, &QTimer::timeout, this, &Worker::gatherEnded);
        connect(&m_rescan, &QTimer::timeout, this, &Worker::rescan);
    }

    ~Worker() override
    {
        close();
    }

    void watch(const QStringList &roots, std::chrono::milliseconds latency)
    {
        close();
        m_roots = roots;
        m_gather.setInterval(latency);
        if (!m_roots.isEmpty()) {
            open();
            for (const QString &root : std::as_const(m_roots))
                addRoot(root);
            if (!m_incomplete.isEmpty())
                m_rescan.start(m_options.rescanInterval);
        }
        Q_EMIT watching(roots);
    }

Q_SIGNALS:
    void watching(const QStringList &roots);
    void changed(const QStringList &paths);

private:
    enum class Added { Whole, Gone, Limit };

    void open()
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Worker::readEvents);
    }

    void close()
    {
        delete m_notifier;
        m_notifier = nullptr;
        if (m_fd >= 0)
            ::close(m_fd);  // takes every watch with it
        m_fd = -1;
        m_folders.clear();
        m_watches.clear();
        m_incomplete.clear();
        m_pending.clear();
        m_gather.stop();
        m_rescan.stop();
    }

    bool enters(const QString &name) const
    {
        return !m_options.entersFolder || m_options.entersFolder(name);
    }

    // The first root that holds `path`.
    QString rootOf(const QString &path) const
    {
        for (const QString &root : m_roots) {
            if (isWithin(path, root))
                return root;
        }
        return {};
    }

    Added addWatch(const QString &folder)
    {
        if (m_fd < 0)
            return Added::Limit;
        if (m_options.watchLimit > 0 && m_folders.size() >= m_options.watchLimit && !m_watches.contains(folder))
            return Added::Limit;
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchedEvents);
        if (wd < 0)
            return errno == ENOSPC || errno == ENOMEM ? Added::Limit : Added::Gone;
        // A folder already watched under another name (a nested root) keeps one descriptor.
        const QString known = m_folders.value(wd);
        if (!known.isEmpty() && known != folder)
            m_watches.remove(known);
        m_folders.insert(wd, folder);
        m_watches.insert(folder, wd);
        return Added::Whole;
    }

    // Watches `top` and every folder below it that may be entered; adding a watch twice is harmless.
    Added addTree(const QString &top)
    {
        QStringList stack{top};
        while (!stack.isEmpty()) {
            const QString folder = stack.takeLast();
            const Added added = addWatch(folder);
            if (added == Added::Limit)
                return added;
            if (added == Added::Gone) {
                if (folder == top)
                    return added;
                continue;  // went away while we walked
            }
            for (const QString &name : subfolders(folder)) {
                if (enters(name))
                    stack.append(folder + QLatin1Char('/') + name);
            }
        }
        return Added::Whole;
    }

    void addRoot(const QString &root)
    {
        if (addTree(root) != Added::Whole)
            m_incomplete.insert(root);
    }

    void addBelow(const QString &folder)
    {
        if (addTree(folder) == Added::Limit) {
            const QString root = rootOf(folder);
            if (!root.isEmpty() && !m_incomplete.contains(root)) {
                m_incomplete.insert(root);
                m_rescan.start(m_options.rescanInterval);
            }
        }
    }

    void removeTree(const QString &top)
    {
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (isWithin(it.value(), top)) {
                inotify_rm_watch(m_fd, it.key());
                m_watches.remove(it.value());
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A folder moved within the watched trees keeps its watches; only their names change.
    void renameTree(const QString &from, const QString &to)
    {
        for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
            if (!isWithin(it.value(), from))
                continue;
            const QString renamed = to + it.value().mid(from.size());
            m_watches.remove(it.value());
            m_watches.insert(renamed, it.key());
            it.value() = renamed;
        }
    }

    void forget(int wd)
    {
        const QString folder = m_folders.take(wd);
        if (m_watches.value(folder, -1) == wd)
            m_watches.remove(folder);
    }

    void lostRoot(const QString &root)
    {
        removeTree(root);
        m_incomplete.insert(root);
        m_rescan.start(m_options.rescanInterval);
        m_pending.insert(root);
    }

    void readEvents()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        bool overflowed = false;
        QHash<uint32_t, QString> movedAway;  // folders moved out, by cookie, until they arrive
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    overflowed = true;
                    continue;
                }
                handle(*event, movedAway);
            }
        }
        // Moved out of every watched tree.
        for (const QString &folder : std::as_const(movedAway))
            removeTree(folder);
        if (overflowed) {
            for (const QString &root : std::as_const(m_roots)) {
                m_pending.insert(root);
                addBelow(root);  // folders made while events were lost
            }
        }
        flush();
    }

    void handle(const inotify_event &event, QHash<uint32_t, QString> &movedAway)
    {
        const QString folder = m_folders.value(event.wd);
        if (folder.isEmpty())
            return;  // a watch already let go
        if (event.mask & IN_IGNORED) {
            forget(event.wd);
            if (m_roots.contains(folder))
                lostRoot(folder);
            return;
        }
        if (event.mask & IN_MOVE_SELF) {
            if (m_roots.contains(folder))
                lostRoot(folder);
            return;  // a sub-folder's move is seen in its parent
        }
        const QString name = event.len ? QFile::decodeName(event.name) : QString();
        const QString path = name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
        m_pending.insert(path);
        if (!(event.mask & IN_ISDIR))
            return;
        if (event.mask & IN_CREATE) {
            if (enters(name))
                addBelow(path);
        } else if (event.mask & IN_MOVED_FROM) {
            movedAway.insert(event.cookie, path);
        } else if (event.mask & IN_MOVED_TO) {
            const QString from = movedAway.take(event.cookie);
            if (!from.isEmpty() && m_watches.contains(from)) {
                if (enters(name))
                    renameTree(from, path);
                else
                    removeTree(from);
            } else if (enters(name)) {
                addBelow(path);
            }
        }
    }

    void flush()
    {
        if (!m_pending.isEmpty() && !m_gather.isActive()) {
            deliver();
            m_gather.start();
        }
    }

    void gatherEnded()
    {
        if (!m_pending.isEmpty()) {
            deliver();
            m_gather.start();
        }
    }

    void deliver()
    {
        QStringList paths(m_pending.cbegin(), m_pending.cend());
        paths.sort();
        m_pending.clear();
        Q_EMIT changed(paths);
    }

    void rescan()
    {
        if (m_fd < 0)
            open();
        const QSet<QString> incomplete = std::exchange(m_incomplete, {});
        for (const QString &root : incomplete) {
            addRoot(root);
            m_pending.insert(root);
        }
        if (m_incomplete.isEmpty())
            m_rescan.stop();
        flush();
    }

    Options m_options;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;  // a child
    QStringList m_roots;
    QHash<int, QString> m_folders;  // watch descriptor to folder
    QHash<QString, int> m_watches;  // folder to watch descriptor
    QSet<QString> m_incomplete;  // roots not watched whole
    QSet<QString> m_pending;  // changed paths not yet reported
    QTimer m_gather{this};
    QTimer m_rescan{this};
};

FileEventStream::FileEventStream(Options options, QObject *parent)
    : QObject(parent), m_worker(new Worker(std::move(options)))
{
    m_thread.setObjectName(QStringLiteral("ai.velnora.folder-events"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &Worker::watching, this, &FileEventStream::watching);
    connect(m_worker, &Worker::changed, this, &FileEventStream::changed);
    m_thread.start(QThread::LowPriority);
}

FileEventStream::~FileEventStream()
{
    m_thread.quit();
    m_thread.wait();
}

void FileEventStream::watch(const QStringList &roots, std::chrono::milliseconds latency)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [worker, roots, latency] { worker->watch(roots, latency); });
}

#include "fileeventstream.moc"
