/*
 * Scans and deletions are coroutines that hand the file work to a worker thread and take the
 * answer back on the object's own thread. Each start takes a new m_generation number, and an
 * answer that no longer holds the latest number is dropped. Results are stored in apply() alone,
 * which stays silent when nothing differs.
 */
#include "leftovercleanup.h"

#include "localmodelformat.h"
#include "ollamamodelstore.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QHostAddress>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>

LeftoverCleanup::LeftoverCleanup(QObject *parent) : QObject(parent) {}

void LeftoverCleanup::setSources(SettingsStore *store, LocalModelPulls *pulls)
{
    // Taken before the early return, so a new store with the same pulls object counts from the
    // next scan.
    m_store = store;
    if (m_pulls == pulls)
        return;
    if (m_pulls)
        disconnect(m_pulls, nullptr, this, nullptr);
    m_pulls = pulls;
    if (m_pulls) {
        connect(m_pulls, &LocalModelPulls::anyRunningChanged, this, &LeftoverCleanup::changed);
        // The scan that follows each pull takes effect once the last one is over.
        connect(m_pulls, &LocalModelPulls::pullEnded, this, &LeftoverCleanup::scan);
    }
    Q_EMIT changed();
}

bool LeftoverCleanup::showsCard() const
{
    return m_bytes > cardThreshold && m_pulls && !m_pulls->anyRunning();
}

QString LeftoverCleanup::sizeText() const
{
    return LocalModelFormat::bytes(m_bytes) + QStringLiteral(" of leftover data from cancelled or failed pulls");
}

bool LeftoverCleanup::isOnThisMachine(const QString &baseURL)
{
    const QUrl url(baseURL.trimmed());
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString LeftoverCleanup::location() const
{
    return m_location.isEmpty() ? OllamaModelStore::location() : m_location;
}

void LeftoverCleanup::scan()
{
    if (!m_pulls || m_pulls->anyRunning())
        return;
    // Raised for a remote server too, so a local scan still under way can't bring files back after
    // the list is emptied.
    const quint64 generation = ++m_generation;
    if (!m_store || !isOnThisMachine(m_store->ollamaBaseURL())) {
        apply(0, {});
        Q_EMIT scanned();
        return;
    }
    auto task = runScan(generation);
    Q_UNUSED(task);
}

void LeftoverCleanup::cleanUp()
{
    if (!m_pulls || m_pulls->anyRunning() || m_files.isEmpty())
        return;
    // The new number also voids a scan still under way, whose list would predate the deletion.
    auto task = runCleanUp(++m_generation, m_files);
    Q_UNUSED(task);
}

QCoro::Task<void> LeftoverCleanup::runScan(quint64 generation)
{
    QPointer<LeftoverCleanup> self(this);
    // The worker gets its own copy of the path, since this object may be destroyed while it runs.
    const QString store = location();
    // Named, not inside the co_await: a lambda written there is destroyed twice.
    const auto work = [store] { return OllamaModelStore::scanLeftoverDownloads(store); };
    QFuture<LeftoverScan> future = QtConcurrent::run(work);
    const LeftoverScan found = co_await future;
    // self comes first, because the other tests read members of an object that may have gone
    // during the wait. A pull begun meanwhile voids the answer too; its pullEnded asks for another
    // scan.
    if (!self || generation != m_generation || !m_pulls || m_pulls->anyRunning())
        co_return;
    apply(found.bytes, found.files);
    Q_EMIT scanned();
}

QCoro::Task<void> LeftoverCleanup::runCleanUp(quint64 generation, QStringList found)
{
    QPointer<LeftoverCleanup> self(this);
    const QString store = location();
    // What changed since the last scan (a model another client pulled meanwhile) is spared.
    const auto work = [store, found] {
        const QSet<QString> before(found.cbegin(), found.cend());
        QStringList both;
        // If the last scan found a and b and this one finds b and c, just b is deleted.
        for (const QString &file : OllamaModelStore::scanLeftoverDownloads(store).files) {
            if (before.contains(file))
                both.append(file);
        }
        OllamaModelStore::deleteFiles(both);
    };
    QFuture<void> future = QtConcurrent::run(work);
    co_await future;
    if (!self || generation != m_generation)
        co_return;
    // Measures what is left on disk instead of assuming that the deletion removed it all.
    scan();
}

void LeftoverCleanup::apply(qint64 bytes, const QStringList &files)
{
    if (bytes == m_bytes && files == m_files)
        return;
    m_bytes = bytes;
    m_files = files;
    Q_EMIT changed();
}
