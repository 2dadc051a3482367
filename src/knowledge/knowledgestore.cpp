#include "knowledgestore.h"

#include "apppaths.h"
#include "folderwatcher.h"
#include "jsonobjectreader.h"
#include "jsonwriter.h"
#include "knowledgeingestor.h"
#include "storagequeue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

constexpr double watchLatencySeconds = 2.0;
// Smaller synchronisations, such as one edited note, show no progress.
constexpr int progressFromFiles = 25;

// Synchronisations and removals of the index, one at a time in the order queued.
StorageQueue &indexSyncQueue()
{
    static StorageQueue queue;
    return queue;
}

// Runs `apply` on the GUI thread, unless the store has gone by then.
void onStore(const QPointer<KnowledgeStore> &store, std::function<void(KnowledgeStore &)> apply)
{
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

bool decodesWhole(const QByteArray &bytes)
{
    const std::optional<KnowledgeBaseList::Decoded> decoded = KnowledgeBaseList::decode(bytes);
    return decoded && !decoded->skipped;
}

// Whether `path` is `folder` or lies below it, by whole path components.
bool isWithin(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

KnowledgeStore::KnowledgeStore(QObject *parent) : KnowledgeStore(Environment{}, parent) {}

KnowledgeStore::KnowledgeStore(Environment environment, QObject *parent)
    : QObject(parent),
      m_directory(environment.directory.isEmpty() ? AppPaths::root() + QStringLiteral("/knowledge")
                                                  : QDir::cleanPath(environment.directory)),
      m_index(environment.index ? std::move(environment.index)
                                : std::shared_ptr<SearchIndex>(&SearchIndex::shared(), [](SearchIndex *) {})),
      m_pick(std::move(environment.pick))
{
    AppPaths::ensureFolder(m_directory);
    loadList();
    m_watcher = new FolderWatcher(std::move(environment.events), this);
    connect(m_watcher, &FolderWatcher::rootsChanged, this, &KnowledgeStore::rootsChanged);
    syncIndex();
}

KnowledgeStore::~KnowledgeStore() = default;

void KnowledgeStore::loadList()
{
    const QString path = indexFilePath();
    const std::optional<KnowledgeBaseList::Decoded> stored
        = JsonWriter::readStoredFile<KnowledgeBaseList::Decoded>(path, &KnowledgeBaseList::decode);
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

void KnowledgeStore::setBases(QList<KnowledgeBase> bases)
{
    m_bases = std::move(bases);
    Q_EMIT basesChanged();
}

void KnowledgeStore::setActiveKBId(std::optional<QUuid> id)
{
    const bool changed = id != m_activeKBId;
    m_activeKBId = id;
    Q_EMIT activeKBIdChanged();
    if (changed)
        activeBaseChanged();
}

void KnowledgeStore::activeBaseChanged()
{
    // The section of the base that was active no longer belongs in the prompt.
    m_cachedContextBlock.reset();
    m_cachedInlinedPaths.clear();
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

std::optional<QString> KnowledgeStore::yourNotesSection() const
{
    if (m_bases.isEmpty() || activeKB())
        return std::nullopt;
    QStringList lines;
    for (const KnowledgeBase &base : m_bases)
        lines.append(QStringLiteral("- %1 (%2 files)").arg(base.name).arg(base.fileCount));
    return QStringLiteral("## Your notes\nThe user's knowledge bases, searchable with kb_search:\n")
        + lines.join(QLatin1Char('\n'));
}

std::optional<QString> KnowledgeStore::noteLanguagesSection() const
{
    if (m_noteLanguages.size() < 2)
        return std::nullopt;
    QStringList names;
    for (const QString &code : m_noteLanguages)
        names.append(code == QLatin1String("de") ? QStringLiteral("German") : QStringLiteral("English"));
    return QStringLiteral("## Note languages\nThe user's notes are written in ") + names.join(QStringLiteral(" and "))
        + QStringLiteral(", whatever language the question is in. A search only finds the words a note actually "
                         "uses, so when a search does not find the answer, search once more with the keywords "
                         "translated into the other language.");
}

void KnowledgeStore::setNoteLanguages(const QStringList &languages)
{
    if (m_noteLanguages == languages)
        return;
    m_noteLanguages = languages;
    Q_EMIT noteLanguagesChanged();
}

void KnowledgeStore::updateWiki(const QString &, const QString &, SettingsStore &)
{
    // No base keeps a wiki yet.
}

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
}

void KnowledgeStore::setIndexStatus(const std::optional<QString> &status)
{
    if (m_indexStatus == status)
        return;
    m_indexStatus = status;
    Q_EMIT indexStatusChanged();
}

void KnowledgeStore::watchRoots()
{
    QStringList roots;
    for (const KnowledgeBase &base : std::as_const(m_bases))
        roots.append(base.rootURL);
    m_watcher->watch(roots, watchLatencySeconds);
}

void KnowledgeStore::syncIndex(const std::optional<QList<KnowledgeBase>> &bases)
{
    watchRoots();
    QList<SearchIndex::Source> sources;
    for (const KnowledgeBase &base : bases.value_or(m_bases))
        sources.append(sourceOf(base));
    if (sources.isEmpty())
        return;
    QList<SearchIndex::Source> everyBase;
    for (const KnowledgeBase &base : std::as_const(m_bases))
        everyBase.append(sourceOf(base));
    QPointer<KnowledgeStore> self(this);
    std::shared_ptr<SearchIndex> index = m_index;
    indexSyncQueue().submit([self, index, sources, everyBase] {
        for (const SearchIndex::Source &source : sources) {
            const QString name = source.name;
            const auto progress = [self, name](int done, int total) {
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
        // The languages of every base's notes, not only of those synchronised now.
        const QStringList languages = index->detectLanguages(everyBase);
        onStore(self, [languages](KnowledgeStore &store) {
            store.setIndexStatus(std::nullopt);
            store.setNoteLanguages(languages);
        });
    });
}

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
        if (roots.contains(FolderWatcher::resolved(base.rootURL)))
            changed.append(base);
    }
    syncIndex(changed);
}

void KnowledgeStore::registerBase(const KnowledgeBase &base)
{
    m_bases.append(base);
    Q_EMIT basesChanged();
    writeList();
    setActiveKBId(base.id);
    syncIndex(QList<KnowledgeBase>{base});
}

QCoro::Task<std::optional<KnowledgeBase>> KnowledgeStore::addFolder(QString path, std::optional<QString> name)
{
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const KnowledgeBase &base : std::as_const(m_bases)) {
        if (QDir::cleanPath(base.rootURL) == wanted) {
            setActiveKBId(base.id);
            co_return base;
        }
    }
    QPointer<KnowledgeStore> self(this);
    const QString destination = m_directory + QLatin1Char('/') + JsonObjectReader::uuidText(QUuid::createUuid());
    std::optional<KnowledgeBase> base = co_await KnowledgeIngestor::ingest(path, destination);
    if (!base || !self) {
        QDir(destination).removeRecursively();
        co_return std::nullopt;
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
    setIngesting(true, QStringLiteral("Opening file picker…"));
    ingestFromPicker(kind);
}

QCoro::Task<> KnowledgeStore::ingestFromPicker(Pick kind)
{
    QPointer<KnowledgeStore> self(this);
    const QString destination = m_directory + QLatin1Char('/') + JsonObjectReader::uuidText(QUuid::createUuid());
    QDir().mkpath(destination);
    setIngesting(true, QStringLiteral("Scanning files…"));
    std::optional<KnowledgeBase> base;
    if (m_pick) {
        const std::function<QCoro::Task<std::optional<QString>>(Pick)> pick = m_pick;
        const std::optional<QString> chosen = co_await pick(kind);
        if (chosen && self)
            base = co_await KnowledgeIngestor::ingest(*chosen, destination);
    }
    // Only an unpacked archive needs the folder.
    if (!base || !base->isExtracted || !self)
        QDir(destination).removeRecursively();
    if (!self)
        co_return;
    if (base) {
        KnowledgeBase added = *base;
        added.id = QUuid::createUuid();
        added.createdAt = QDateTime::currentDateTimeUtc();
        registerBase(added);
    }
    setIngesting(false, QString());
}

void KnowledgeStore::removeBase(const QUuid &id)
{
    for (const KnowledgeBase &base : std::as_const(m_bases)) {
        if (base.id != id)
            continue;
        // The base's own folder, which holds its wiki, belongs to the application whatever the base.
        const QString own = m_directory + QLatin1Char('/') + base.sourceId();
        const QString root = QDir::cleanPath(base.rootURL);
        if (!isWithin(root, own))
            QDir(own).removeRecursively();
        if (base.isExtracted) {
            const QString copy = QFileInfo(root).absolutePath();
            if (QFileInfo(copy).absolutePath() == m_directory)
                QDir(copy).removeRecursively();
        }
        break;
    }
    m_bases.removeIf([&id](const KnowledgeBase &base) { return base.id == id; });
    Q_EMIT basesChanged();
    writeList();
    if (m_activeKBId == id)
        setActiveKBId(std::nullopt);
    watchRoots();
    std::shared_ptr<SearchIndex> index = m_index;
    const QString sourceId = JsonObjectReader::uuidText(id);
    indexSyncQueue().submit([index, sourceId] { index->removeSource(sourceId); });
}
