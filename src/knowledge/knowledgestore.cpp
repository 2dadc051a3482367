/*
 * Keeps the list of knowledge bases, which one is active, and what is derived from them: the
 * search index, the watched folders, the context block and the status line. Each change to the
 * list or the active base is made on the GUI thread; slow work runs on the thread pool or a serial
 * queue and comes back through onStore. Results that depend on the active base carry a generation
 * number and are dropped once a newer request has raised it. Bases come in through registerBase
 * and leave through removeBase.
 */
#include "knowledgestore.h"

#include "apppaths.h"
#include "clock.h"
#include "folderwatcher.h"
#include "gitcontext.h"
#include "jsonobjectreader.h"
#include "jsonwriter.h"
#include "knowledgeingestor.h"
#include "knowledgepath.h"
#include "storagequeue.h"
#include "wikirunqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {

constexpr double watchLatencySeconds = 2.0;
// Smaller synchronisations, such as one edited note, show no progress.
constexpr int progressFromFiles = 25;

// Synchronisations and removals of the index, one at a time in the order queued.
StorageQueue &indexSyncQueue()
{
    // One queue for the whole process, so the order holds across stores as well.
    static StorageQueue queue;
    return queue;
}

// Runs `apply` on the GUI thread, unless the store has gone by then.
void onStore(const QPointer<KnowledgeStore> &store, std::function<void(KnowledgeStore &)> apply)
{
    // Posted to the application object, which does not depend on the store. The pointer is tested
    // only once the call runs on the GUI thread, where the store cannot vanish between the test
    // and the use.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [store, apply = std::move(apply)] {
            if (store)
                apply(*store);
        },
        Qt::QueuedConnection);
}

SearchIndex::Source sourceOf(const KnowledgeBase &base)
{
    return SearchIndex::Source{base.sourceId(), base.name, base.rootURL};
}

// Whether the bytes decode as a list with no record skipped; loadList passes it along when it sets
// the file aside.
bool decodesWhole(const QByteArray &bytes)
{
    const std::optional<KnowledgeBaseList::Decoded> decoded = KnowledgeBaseList::decode(bytes);
    return decoded && !decoded->skipped;
}

}  // namespace

KnowledgeStore::KnowledgeStore(QObject *parent) : KnowledgeStore(Environment{}, parent) {}

// Without an index of its own the store uses the shared one, wrapped with a deleter that does
// nothing because the store does not own it. Empty members of `environment` fall back to their
// defaults in the same way.
KnowledgeStore::KnowledgeStore(Environment environment, QObject *parent)
    : QObject(parent),
      m_directory(environment.directory.isEmpty() ? AppPaths::root() + QStringLiteral("/knowledge")
                                                  : QDir::cleanPath(environment.directory)),
      m_index(environment.index ? std::move(environment.index)
                                : std::shared_ptr<SearchIndex>(&SearchIndex::shared(), [](SearchIndex *) {})),
      m_pick(std::move(environment.pick)),
      m_clock(environment.clock ? std::move(environment.clock) : std::make_shared<TimerClock>())
{
    m_wikiRuns = new WikiRunQueue(this);
    AppPaths::ensureFolder(m_directory);
    loadList();
    m_watcher = new FolderWatcher(std::move(environment.events), this);
    connect(m_watcher, &FolderWatcher::rootsChanged, this, &KnowledgeStore::rootsChanged);
    // Needs the loaded list and the watcher, since it starts by handing the roots to m_watcher.
    syncIndex();
    reloadGitContext();
    rebuildContextBlock();
}

// The member is cleared before the queue is deleted, so code reached from the queue's destructor
// sees null and not a half-destroyed object.
KnowledgeStore::~KnowledgeStore()
{
    // Wiki runs still under way stop at their next step and touch nothing of ours.
    delete std::exchange(m_wikiRuns, nullptr);
}

void KnowledgeStore::loadList()
{
    const QString path = indexFilePath();
    const std::optional<KnowledgeBaseList::Decoded> stored
        = JsonWriter::readStoredFile<KnowledgeBaseList::Decoded>(path, &KnowledgeBaseList::decode);
    // With no stored list the store starts without bases.
    if (!stored)
        return;
    // The records that could not be read stay in a copy set aside before the list is written again.
    if (stored->skipped)
        JsonWriter::moveAsideAsync(path, &decodesWhole);
    m_bases = stored->bases;
}

QString KnowledgeStore::indexFilePath() const
{
    return m_directory + QStringLiteral("/index.json");
}

void KnowledgeStore::writeList() const
{
    writeJSONAsync(toJson(m_bases), indexFilePath());
}

// Replaces the list in memory and announces it, no more: unlike registerBase it writes no file,
// renews no watch and starts no synchronisation.
void KnowledgeStore::setBases(QList<KnowledgeBase> bases)
{
    m_bases = std::move(bases);
    Q_EMIT basesChanged();
}

// The signal goes out even when the same base is chosen again, but the context is built anew only
// on a real change. The block is first built without the git summary, and again when that arrives.
void KnowledgeStore::setActiveKBId(std::optional<QUuid> id)
{
    const bool changed = id != m_activeKBId;
    m_activeKBId = id;
    Q_EMIT activeKBIdChanged();
    if (changed) {
        reloadGitContext();
        rebuildContextBlock();
    }
}

void KnowledgeStore::setContextBlock(std::optional<QString> text, ContextBlock block)
{
    // The text, the paths and the cuts are compared together, so a rebuild that changes nothing
    // sends no signal.
    if (m_cachedContextBlock == text && m_cachedInlinedPaths == block.inlinedPaths
        && m_cachedInlinedCuts == block.quotedUpTo)
        return;
    m_cachedContextBlock = std::move(text);
    m_cachedInlinedPaths = std::move(block.inlinedPaths);
    m_cachedInlinedCuts = std::move(block.quotedUpTo);
    Q_EMIT contextBlockChanged();
}

void KnowledgeStore::reloadGitContext()
{
    const quint64 generation = ++m_gitGeneration;
    // Also outdates a block still being built, which would otherwise arrive after the reset below
    // and bring back the former base's text.
    ++m_contextGeneration;
    m_cachedGitContext.reset();
    setContextBlock(std::nullopt, ContextBlock{});
    const std::optional<KnowledgeBase> active = activeKB();
    // An unpacked archive is not the user's repository: its git configuration is not trusted.
    if (!active || active->isExtracted)
        return;
    QPointer<KnowledgeStore> self(this);
    const QString root = active->rootURL;
    QThreadPool::globalInstance()->start([self, generation, root] {
        std::optional<QString> summary = GitContext::summary(root);
        onStore(self, [generation, summary = std::move(summary)](KnowledgeStore &store) {
            // If the first request took number 5 and a switch of base raised it to 6, the late
            // answer to 5 ends here and cannot become the summary of the new base.
            if (generation != store.m_gitGeneration)
                return;
            store.m_cachedGitContext = summary;
            store.rebuildContextBlock();
        });
    });
}

// Builds the block on a worker from copies of the base, the git summary and the directory, so the
// worker reads no member of the store. Only the newest request may store its result.
void KnowledgeStore::rebuildContextBlock()
{
    const quint64 generation = ++m_contextGeneration;
    const std::optional<KnowledgeBase> active = activeKB();
    if (!active) {
        setContextBlock(std::nullopt, ContextBlock{});
        return;
    }
    QPointer<KnowledgeStore> self(this);
    QThreadPool::globalInstance()->start(
        [self, generation, base = *active, git = m_cachedGitContext, directory = m_directory] {
            ContextBlock block = contextBlock(base, git, directory);
            onStore(self, [generation, block = std::move(block)](KnowledgeStore &store) {
                if (generation == store.m_contextGeneration)
                    store.setContextBlock(block.text, block);
            });
        });
}

void KnowledgeStore::setNoteLanguages(const QStringList &languages)
{
    if (m_noteLanguages == languages)
        return;
    m_noteLanguages = languages;
    Q_EMIT noteLanguagesChanged();
}

void KnowledgeStore::setWikiUpdateStatus(const std::optional<QString> &status)
{
    if (m_wikiUpdateStatus == status)
        return;
    m_wikiUpdateStatus = status;
    Q_EMIT wikiUpdateStatusChanged();
    // The status line can show this text, so it is announced along with it.
    Q_EMIT statusLineChanged();
}

// Shows one message at a time: adding a base comes before indexing, and indexing before the wiki.
QString KnowledgeStore::statusLine() const
{
    if (m_isIngesting && !m_ingestProgress.isEmpty())
        return m_ingestProgress;
    if (m_indexStatus)
        return *m_indexStatus;
    return wikiUpdateStatusText();
}

std::optional<KnowledgeBase> KnowledgeStore::activeKB() const
{
    if (!m_activeKBId)
        return std::nullopt;
    for (const KnowledgeBase &base : m_bases) {
        if (base.id == *m_activeKBId)
            return base;
    }
    return std::nullopt;
}

// The active base goes first because kbList and the plain search fall back to the first source.
QList<SearchIndex::Source> KnowledgeStore::searchSources() const
{
    QList<SearchIndex::Source> sources;
    const std::optional<KnowledgeBase> active = activeKB();
    if (active)
        sources.append(sourceOf(*active));
    for (const KnowledgeBase &base : m_bases) {
        if (!active || base.id != active->id)
            sources.append(sourceOf(base));
    }
    return sources;
}

SearchIndex &KnowledgeStore::searchIndex() const
{
    return *m_index;
}

// Each property is announced only when it changed. The flag is set before the text, and the status
// line, which reads both, is announced last.
void KnowledgeStore::setIngesting(bool ingesting, const QString &progress)
{
    if (m_isIngesting != ingesting) {
        m_isIngesting = ingesting;
        Q_EMIT isIngestingChanged();
    }
    if (m_ingestProgress != progress) {
        m_ingestProgress = progress;
        Q_EMIT ingestProgressChanged();
    }
    Q_EMIT statusLineChanged();
}

void KnowledgeStore::setIndexStatus(const std::optional<QString> &status)
{
    if (m_indexStatus == status)
        return;
    m_indexStatus = status;
    Q_EMIT indexStatusChanged();
    Q_EMIT statusLineChanged();
}

// Hands over the roots of the whole list, so it is called again whenever a base comes or goes.
void KnowledgeStore::watchRoots()
{
    QStringList roots;
    for (const KnowledgeBase &base : std::as_const(m_bases))
        roots.append(base.rootURL);
    m_watcher->watch(roots, watchLatencySeconds);
}

// Without an argument each base is synchronised; with one, only those given. An empty list still
// renews the watches and then stops, which is what rootsChanged gets when no root matches.
void KnowledgeStore::syncIndex(const std::optional<QList<KnowledgeBase>> &bases)
{
    watchRoots();
    QList<SearchIndex::Source> sources;
    for (const KnowledgeBase &base : bases.value_or(m_bases))
        sources.append(sourceOf(base));
    if (sources.isEmpty())
        return;
    // The languages are those of every base, not only of the ones synchronised.
    QList<SearchIndex::Source> everySource;
    for (const KnowledgeBase &base : std::as_const(m_bases))
        everySource.append(sourceOf(base));
    QPointer<KnowledgeStore> self(this);
    // The job holds its own share of the index, so an index owned through it outlives the store
    // for as long as the job runs.
    std::shared_ptr<SearchIndex> index = m_index;
    indexSyncQueue().submit([self, index, sources, everySource] {
        for (const SearchIndex::Source &source : sources) {
            const QString name = source.name;
            const auto progress = [self, name](int done, int total) {
                // A synchronisation of 24 files stays silent; from 25 on each step is shown.
                if (total < progressFromFiles)
                    return;
                const QString status = QStringLiteral("Indexing %1… %2 of %3 files").arg(name).arg(done).arg(total);
                onStore(self, [status](KnowledgeStore &store) { store.setIndexStatus(status); });
            };
            const SearchIndex::SyncResult result = index->index(source, progress);
            // A closed index found nothing; the counts the bases have are kept.
            if (index->isOpen()) {
                const QString id = source.id;
                const int scanned = result.scanned;
                onStore(self, [id, scanned](KnowledgeStore &store) { store.setFileCount(id, scanned); });
            }
        }
        const QStringList languages = index->detectLanguages(everySource);
        onStore(self, [languages](KnowledgeStore &store) {
            // Posted after the progress calls of this job and so handled after them; cleared
            // earlier, the line could be left on a stale count.
            store.setIndexStatus(std::nullopt);
            store.setNoteLanguages(languages);
        });
    });
}

// Stores the count the index found. An equal count writes and announces nothing, and a base
// removed meanwhile is no longer in the list and is passed over.
void KnowledgeStore::setFileCount(const QString &sourceId, int count)
{
    for (KnowledgeBase &base : m_bases) {
        if (base.sourceId() != sourceId)
            continue;
        if (base.fileCount == count)
            return;
        base.fileCount = count;
        Q_EMIT basesChanged();
        writeList();
        return;
    }
}

void KnowledgeStore::rootsChanged(const QStringList &roots)
{
    QList<KnowledgeBase> changed;
    for (const KnowledgeBase &base : std::as_const(m_bases)) {
        // The watcher reports resolved paths, so the stored root is resolved in the same way
        // before the comparison.
        if (roots.contains(FolderWatcher::resolved(base.rootURL)))
            changed.append(base);
    }
    syncIndex(changed);
}

// Appended before it is made active, because activeKB looks the id up in the list and would find
// nothing for the context block.
void KnowledgeStore::registerBase(const KnowledgeBase &base)
{
    m_bases.append(base);
    Q_EMIT basesChanged();
    writeList();
    setActiveKBId(base.id);
    syncIndex(QList<KnowledgeBase>{base});
}

// Makes the base over this folder active, if there is one. Both sides are resolved, so a link to a
// folder already added finds the same base.
std::optional<KnowledgeBase> KnowledgeStore::activateBaseOver(const QString &path)
{
    const QString wanted = FolderWatcher::resolved(path);
    for (const KnowledgeBase &base : std::as_const(m_bases)) {
        if (FolderWatcher::resolved(base.rootURL) == wanted) {
            setActiveKBId(base.id);
            return base;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<KnowledgeBase>> KnowledgeStore::addFolder(QString path, std::optional<QString> name)
{
    if (const std::optional<KnowledgeBase> existing = activateBaseOver(path))
        co_return existing;
    QPointer<KnowledgeStore> self(this);
    // The folder's name is an id of its own, not that of the base, which ingestNow creates.
    // removeBase therefore looks at two folders.
    const QString destination = m_directory + QLatin1Char('/') + JsonObjectReader::uuidText(QUuid::createUuid());
    std::optional<KnowledgeBase> base = co_await KnowledgeIngestor::ingest(path, destination);
    // The store may have been destroyed during the wait, so from here on only locals are used
    // until `self` is tested. A plain folder leaves nothing at the destination, and the removal
    // then does nothing.
    if (!base || !self) {
        QDir(destination).removeRecursively();
        co_return std::nullopt;
    }
    // Another add of the same folder may have finished meanwhile: one base per folder.
    if (const std::optional<KnowledgeBase> existing = activateBaseOver(base->rootURL)) {
        QDir(destination).removeRecursively();
        co_return existing;
    }
    if (name)
        base->name = *name;
    registerBase(*base);
    co_return base;
}

void KnowledgeStore::addFromPicker(Pick kind)
{
    if (m_isIngesting)
        return;
    // Set before the coroutine starts, so that a second call is turned away by the test above
    // while the picker is open.
    setIngesting(true, QStringLiteral("Opening file picker…"));
    ingestFromPicker(kind);
}

// Runs one pick from dialog to registered base. A cancelled pick, a failed ingestion and a folder
// already in the list all leave `base` empty and still reach the end, where the ingesting state is
// cleared.
QCoro::Task<> KnowledgeStore::ingestFromPicker(Pick kind)
{
    QPointer<KnowledgeStore> self(this);
    const QString destination = m_directory + QLatin1Char('/') + JsonObjectReader::uuidText(QUuid::createUuid());
    QDir().mkpath(destination);
    setIngesting(true, QStringLiteral("Scanning files…"));
    std::optional<KnowledgeBase> base;
    if (m_pick) {
        // A local copy, since the store and its m_pick may be destroyed while the picker's
        // coroutine is still waiting.
        const std::function<QCoro::Task<std::optional<QString>>(Pick)> pick = m_pick;
        const std::optional<QString> chosen = co_await pick(kind);
        // A folder that is a base already only becomes the active one.
        if (chosen && self && !activateBaseOver(*chosen))
            base = co_await KnowledgeIngestor::ingest(*chosen, destination);
    }
    // Only an unpacked archive needs the folder.
    if (!base || !base->isExtracted || !self)
        QDir(destination).removeRecursively();
    // Tested only after the clean-up, which uses locals alone, so the folder is removed even when
    // the store has gone.
    if (!self)
        co_return;
    if (base && !base->isExtracted && activateBaseOver(base->rootURL))
        base.reset();  // added by another pick or add meanwhile
    if (base) {
        KnowledgeBase added = *base;
        added.id = QUuid::createUuid();
        added.createdAt = QDateTime::currentDateTimeUtc();
        registerBase(added);
    }
    setIngesting(false, QString());
}

// Takes a base out of the list at once and leaves its index entries and folders to the queue. A
// folder the user picked stays on disk; only folders of the application are collected for
// deletion.
void KnowledgeStore::removeBase(const QUuid &id)
{
    // Its wiki runs stop before its folder goes.
    m_wikiRuns->cancel(id);
    QStringList folders;  // deleted once the synchronisations queued before are done with them
    for (const KnowledgeBase &base : std::as_const(m_bases)) {
        if (base.id != id)
            continue;
        // The base's own folder, which holds its wiki, belongs to the application whatever the base.
        const QString own = m_directory + QLatin1Char('/') + base.sourceId();
        const QString root = QDir::cleanPath(base.rootURL);
        // If the base's root lay inside this folder, deleting it would take the notes along, so it
        // is then kept.
        if (!KnowledgePath::isWithin(root, own))
            folders.append(own);
        if (base.isExtracted) {
            // For a root "<directory>/<id>/files" this is "<directory>/<id>". It is deleted only
            // when its parent is exactly the store's directory, so a stored root that points
            // elsewhere deletes nothing.
            const QString copy = QFileInfo(root).absolutePath();
            if (QFileInfo(copy).absolutePath() == m_directory)
                folders.append(copy);
        }
        break;
    }
    m_bases.removeIf([&id](const KnowledgeBase &base) { return base.id == id; });
    Q_EMIT basesChanged();
    writeList();
    // Done after the base has left the list, so the context is cleared and not built for a base
    // about to go.
    if (m_activeKBId == id)
        setActiveKBId(std::nullopt);
    watchRoots();
    std::shared_ptr<SearchIndex> index = m_index;
    const QString sourceId = JsonObjectReader::uuidText(id);
    // Queued behind the synchronisations already waiting, which could otherwise put the base's
    // entries back after their removal. The job holds no pointer to the store and finishes without
    // it.
    indexSyncQueue().submit([index, sourceId, folders] {
        index->removeSource(sourceId);
        for (const QString &folder : folders)
            QDir(folder).removeRecursively();
    });
}
