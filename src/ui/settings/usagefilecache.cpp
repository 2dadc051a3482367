#include "usagefilecache.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <sys/stat.h>

namespace {

// A pool of its own: the computation that asks runs on the global pool and waits here.
QThreadPool &readingPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8));
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}

}  // namespace

std::shared_ptr<UsageFileCache> UsageFileCache::shared()
{
    static const auto cache = std::make_shared<UsageFileCache>();
    return cache;
}

QList<UsageFileCache::Answers> UsageFileCache::answersOf(const QStringList &paths)
{
    QMutexLocker lock(&m_lock);
    QHash<QString, Entry> kept;
    kept.reserve(paths.size());
    QList<std::pair<QString, Stamp>> changed;
    for (const QString &path : paths) {
        const Stamp stamp = stampOf(path);
        const auto it = m_entries.constFind(path);
        if (it != m_entries.constEnd() && it->stamp == stamp)
            kept.insert(path, *it);
        else
            changed.append({path, stamp});
    }
    const QList<Answers> read = QtConcurrent::blockingMapped<QList<Answers>>(
        &readingPool(), changed,
        [](const std::pair<QString, Stamp> &file) { return AnswerUsageReader::read(file.first); });
    for (qsizetype i = 0; i < changed.size(); ++i)
        kept.insert(changed.at(i).first, Entry{changed.at(i).second, read.at(i)});
    m_entries = std::move(kept);
    m_lastReadCount = changed.size();

    QList<Answers> answers;
    answers.reserve(paths.size());
    for (const QString &path : paths)
        answers.append(m_entries.value(path).answers);
    return answers;
}

UsageFileCache::Stamp UsageFileCache::stampOf(const QString &path)
{
    // A plain stat: the file times of QFileInfo go through the local time zone, which costs more
    // than the stat itself over thousands of files.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
}

qsizetype UsageFileCache::lastReadCount() const
{
    QMutexLocker lock(&m_lock);
    return m_lastReadCount;
}
