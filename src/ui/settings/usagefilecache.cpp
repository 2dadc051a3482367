#include "usagefilecache.h"

#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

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

QList<UsageFileCache::Answers> UsageFileCache::answersOf(const QList<QFileInfo> &files)
{
    QMutexLocker lock(&m_lock);
    QHash<QString, Entry> kept;
    kept.reserve(files.size());
    QList<QFileInfo> changed;
    for (const QFileInfo &info : files) {
        const QString path = info.filePath();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        const auto it = m_entries.constFind(path);
        if (it != m_entries.constEnd() && it->modified == modified && it->size == info.size())
            kept.insert(path, *it);
        else
            changed.append(info);
    }
    const QList<Answers> read = QtConcurrent::blockingMapped<QList<Answers>>(
        &readingPool(), changed, [](const QFileInfo &info) { return AnswerUsageReader::read(info.filePath()); });
    for (qsizetype i = 0; i < changed.size(); ++i) {
        const QFileInfo &info = changed.at(i);
        kept.insert(info.filePath(), Entry{info.lastModified().toMSecsSinceEpoch(), info.size(), read.at(i)});
    }
    m_entries = std::move(kept);
    m_lastReadCount = changed.size();

    QList<Answers> answers;
    answers.reserve(files.size());
    for (const QFileInfo &info : files)
        answers.append(m_entries.value(info.filePath()).answers);
    return answers;
}

qsizetype UsageFileCache::lastReadCount() const
{
    QMutexLocker lock(&m_lock);
    return m_lastReadCount;
}
