#include "searchindex.h"

#include "apppaths.h"
#include "filechunker.h"
#include "folderscan.h"
#include "indextokenizer.h"
#include "knowledgeingestor.h"
#include "pdfdocumenttext.h"
#include "searchdatabase.h"
#include "searchranking.h"
#include "searchterms.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QUrl>
#include <QtConcurrent>
#include <cmath>

namespace {

constexpr qsizetype batchFiles = 40;

QString localFolder(const QString &root)
{
    const QUrl url(root);
    return url.isLocalFile() ? url.toLocalFile() : root;
}

bool differs(const SearchIndex::FileStamp &stored, const SearchIndex::FileStamp &scanned)
{
    return stored.size != scanned.size || std::abs(stored.mtime - scanned.mtime) > 0.001;
}

// Chunks a batch on the thread pool while the batch before it is written.
QFuture<SearchDatabase::FileWrite> chunkBatch(const QString &root, QList<SearchDatabase::FileWrite> batch)
{
    return QtConcurrent::mapped(std::move(batch), [root](SearchDatabase::FileWrite file) {
        file.chunks = FileChunker::chunkFile(root + QLatin1Char('/') + file.path);
        return file;
    });
}

// The folded filter text, trimmed of dots, stars and spaces: "*.md" is "md", "docs/*" is "docs/".
QString foldedPathFilter(const std::optional<QString> &filter)
{
    if (!filter)
        return {};
    const QString folded = IndexTokenizer::fold(*filter);
    const auto trimmed
        = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('*') || c == QLatin1Char(' '); };
    qsizetype begin = 0;
    qsizetype end = folded.size();
    while (begin < end && trimmed(folded[begin]))
        ++begin;
    while (end > begin && trimmed(folded[end - 1]))
        --end;
    return folded.mid(begin, end - begin);
}

}  // namespace

SearchIndex::SearchIndex(const QString &databasePath)
{
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    const std::lock_guard guard(m_lock);
    m_database = SearchDatabase::open(databasePath);
}

SearchIndex::~SearchIndex() = default;

SearchIndex &SearchIndex::shared()
{
    static SearchIndex index(AppPaths::subdirectory(QStringLiteral("knowledge")) + QStringLiteral("/search.sqlite"));
    return index;
}

bool SearchIndex::isOpen() const
{
    const std::lock_guard guard(m_lock);
    return m_database != nullptr;
}

SearchIndex::SyncResult SearchIndex::index(const Source &source, const Progress &progress)
{
    if (!isOpen())
        return {};
    // Two runs at once would both take a file as new and both write its chunks.
    const std::lock_guard syncGuard(m_syncLock);
    const QString root = localFolder(source.root);
    const QHash<QString, FileStamp> scanned = scan(root);
    std::optional<QHash<QString, FileStamp>> stored;
    {
        const std::lock_guard guard(m_lock);
        stored = m_database->storedFiles(source.id);
    }
    if (!stored)
        return {};  // without the rows already there, new and changed files cannot be told apart

    SyncResult result;
    result.scanned = int(scanned.size());
    QStringList removed;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (!scanned.contains(it.key()))
            removed.append(it.key());
    }
    QList<SearchDatabase::FileWrite> changed;
    for (auto it = scanned.cbegin(); it != scanned.cend(); ++it) {
        const auto known = stored->constFind(it.key());
        if (known == stored->cend())
            changed.append({it.key(), it.value(), {}, false});
        else if (differs(known.value(), it.value()))
            changed.append({it.key(), it.value(), {}, true});
    }

    if (!removed.isEmpty()) {
        const std::lock_guard guard(m_lock);
        if (m_database->removeFiles(source.id, removed))
            result.removed = int(removed.size());
    }

    const int total = int(changed.size());
    const auto batch = [&](qsizetype start) { return changed.mid(start, batchFiles); };
    QFuture<SearchDatabase::FileWrite> next;
    if (total > 0)
        next = chunkBatch(root, batch(0));
    int done = 0;
    for (qsizetype start = 0; start < total; start += batchFiles) {
        const QList<SearchDatabase::FileWrite> files = next.results();
        if (start + batchFiles < total)
            next = chunkBatch(root, batch(start + batchFiles));
        int written;
        {
            const std::lock_guard guard(m_lock);
            written = m_database->writeFiles(source.id, files);
        }
        result.reindexed += written;
        result.failed += int(files.size()) - written;
        done += int(files.size());
        if (progress)
            progress(done, total);
    }
    return result;
}

void SearchIndex::removeSource(const QString &sourceId)
{
    const std::lock_guard guard(m_lock);
    if (m_database)
        m_database->removeSource(sourceId);
}

QList<SearchIndex::Hit> SearchIndex::search(const QString &query, const QList<Source> &sources, int limit, int perFile,
                                            const std::optional<QString> &pathFilter) const
{
    const QStringList terms = extractTerms(query);
    if (terms.isEmpty() || sources.isEmpty() || limit <= 0 || perFile <= 0)
        return {};
    QStringList ids;
    for (const Source &source : sources) {
        if (!ids.contains(source.id))
            ids.append(source.id);
    }
    const QString match = SearchTerms::matchExpression(terms);
    const QString filter = foldedPathFilter(pathFilter);
    QList<SearchDatabase::MatchedRow> rows;
    {
        const std::lock_guard guard(m_lock);
        if (!m_database)
            return {};
        rows = m_database->matchRows(match, ids, filter);
    }
    return SearchRanking::rank(rows, terms, sources, limit, perFile);
}

QStringList SearchIndex::rareTerms(const QString &, const QList<Source> &, int) const
{
    return {};  // the counts of documents per term are not looked up yet, so no term is rare
}

QStringList SearchIndex::tokenize(const QString &text)
{
    return IndexTokenizer::tokens(text);
}

QStringList SearchIndex::extractTerms(const QString &query)
{
    return SearchTerms::extract(query);
}

QString SearchIndex::stem(const QString &term)
{
    return SearchTerms::stem(term);
}

bool SearchIndex::covers(const QString &term, const QSet<QString> &tokens)
{
    return SearchTerms::covers(term, tokens);
}

const QSet<QString> &SearchIndex::indexedExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set = KnowledgeIngestor::allowedExtensions();
        set.remove(QStringLiteral("env"));
        set.insert(QStringLiteral("pdf"));
        return set;
    }();
    return extensions;
}

QHash<QString, SearchIndex::FileStamp> SearchIndex::scan(const QString &root)
{
    return FolderScan::scan(localFolder(root));
}

QList<SearchIndex::Chunk> SearchIndex::chunkFile(const QString &path)
{
    return FileChunker::chunkFile(path);
}

QStringList SearchIndex::pdfPageTexts(const QString &path)
{
    const std::optional<PdfDocumentText::Contents> contents = PdfDocumentText::read(path);
    return contents ? contents->pages : QStringList();
}
