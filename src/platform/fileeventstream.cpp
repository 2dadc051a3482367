#include "fileeventstream.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// After a quiet spell, how long the first change waits for the rest of its burst: the events of
// one write can arrive in two reads, and they are one change.
constexpr std::chrono::milliseconds settleInterval{20};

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
        m_settle.setSingleShot(true);
        m_settle.setTimerType(Qt::PreciseTimer);
        connect(&m_gather, &QTimer::timeout, this, &Worker::gatherEnded);
        connect(&m_settle, &QTimer::timeout, this, &Worker::settleEnded);
        connect(&m_rescan, &QTimer::timeout, this, &Worker::rescan);
        connect(&m_regain, &QTimer::timeout, this, &Worker::regain);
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
        m_regain.setInterval(latency);
        if (!m_roots.isEmpty()) {
            open();
            for (const QString &root : std::as_const(m_roots))
                addRoot(root);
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
        m_lost.clear();
        m_pending.clear();
        m_writing.clear();
        m_gather.stop();
        m_settle.stop();
        m_rescan.stop();
        m_regain.stop();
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
        const Added added = addTree(root);
        if (added == Added::Gone) {
            lose(root);
        } else if (added == Added::Limit) {
            m_incomplete.insert(root);
            m_rescan.start(m_options.rescanInterval);
        }
    }

    // A root that is not there (yet, or any more) is looked for again at every gather interval,
    // so one deleted and made again is watched again soon.
    void lose(const QString &root)
    {
        m_lost.insert(root);
        if (!m_regain.isActive())
            m_regain.start();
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
        lose(root);
        m_pending.insert(root);
    }

    void readEvents()
    {
        drain();
        flush();
    }

    void drain()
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
        // A file written to and not yet closed is still being written.
        if (event.mask & IN_MODIFY)
            m_writing.insert(path);
        if (event.mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM))
            m_writing.remove(path);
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

    // The first change after a quiet spell is reported once its burst has settled: a moment
    // later, or, while every changed file is still open for writing, when it is closed (at the
    // latest after the latency). Later changes wait for the gather window.
    void flush()
    {
        if (m_pending.isEmpty() || m_gather.isActive())
            return;
        const bool writing = std::all_of(m_pending.cbegin(), m_pending.cend(),
                                         [this](const QString &path) { return m_writing.contains(path); });
        const std::chrono::milliseconds wait = writing ? m_gather.intervalAsDuration() : settleInterval;
        if (!m_settle.isActive() || m_settle.remainingTimeAsDuration() > wait)
            m_settle.start(wait);
    }

    void settleEnded()
    {
        drain();  // what the kernel holds already belongs to the burst
        if (m_pending.isEmpty())
            return;
        deliver();
        m_gather.start();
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

    void regain()
    {
        const QSet<QString> lost = std::exchange(m_lost, {});
        for (const QString &root : lost) {
            const Added added = addTree(root);
            if (added == Added::Gone) {
                m_lost.insert(root);
                continue;
            }
            if (added == Added::Limit) {
                m_incomplete.insert(root);
                m_rescan.start(m_options.rescanInterval);
            }
            m_pending.insert(root);  // whatever it holds now is new
        }
        if (m_lost.isEmpty())
            m_regain.stop();
        flush();
    }

    void rescan()
    {
        if (m_fd < 0)
            open();
        const QSet<QString> incomplete = std::exchange(m_incomplete, {});
        for (const QString &root : incomplete) {
            const Added added = addTree(root);
            if (added == Added::Gone)
                lose(root);
            else if (added == Added::Limit)
                m_incomplete.insert(root);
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
    QSet<QString> m_incomplete;  // roots not watched whole: the watch limit was reached
    QSet<QString> m_lost;  // roots that are not there
    QSet<QString> m_pending;  // changed paths not yet reported
    QSet<QString> m_writing;  // files written to and not yet closed
    QTimer m_gather{this};
    QTimer m_settle{this};
    QTimer m_rescan{this};
    QTimer m_regain{this};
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
