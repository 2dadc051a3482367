/*
 * Keeps a full-text index of source folders in step with the disk and answers searches and file
 * lookups from it. index() scans a folder, compares file stamps with the stored ones, removes what
 * is gone and chunks new or changed files on the thread pool while earlier ones are written. A
 * search runs the other way: text becomes terms, terms a match expression, and the rows it finds
 * are ranked. m_lock guards the one database object; m_syncLock keeps two runs of index() apart
 * and is taken first. When the database could not be opened, m_database is null and lookups in it
 * give nothing.
 */
#include "searchindex.h"

#include "apppaths.h"
#include "filechunker.h"
#include "folderscan.h"
#include "graphemes.h"
#include "indextokenizer.h"
#include "knowledgeingestor.h"
#include "knowledgepath.h"
#include "pdfdocumenttext.h"
#include "searchdatabase.h"
#include "searchranking.h"
#include "searchterms.h"
#include "texttrim.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace {

// Files chunked together on the pool. index() holds the batch being written and the one being
// chunked, so this also bounds how much text is in memory.
constexpr qsizetype batchFiles = 40;
// A transaction holds the database against searches while it is written; this much text (in
// UTF-16 code units) takes well under 100 ms to write, so a search never waits much longer.
constexpr qsizetype transactionCharacters = 1'000'000;
// Counted by Graphemes::count, not in UTF-16 units: a token of 8 is skipped, one of 9 is looked
// up.
constexpr qsizetype rareTermCharacters = 9;
// More files than a caller may want, because recentExcerpts() skips those without a long chunk and
// those whose path it has already used.
constexpr int recentFilesRead = 60;
constexpr qint64 excerptChunkCharacters = 300;
constexpr qsizetype excerptCharacters = 1500;

// Scanning, chunking and resolving must agree on one form of the root. Relative paths are joined
// to it, or cut from it, with a "/", so it is expected to carry no trailing slash.
QString localFolder(const QString &root)
{
    return KnowledgePath::localRoot(root);
}

// Each id once, in list order.
QStringList sourceIds(const QList<SearchIndex::Source> &sources)
{
    QStringList ids;
    for (const SearchIndex::Source &source : sources) {
        if (!ids.contains(source.id))
            ids.append(source.id);
    }
    return ids;
}

// A path as models write it: in quotes or back-quotes, or with a space too many.
QString unquotedPath(const QString &text)
{
    return TextTrim::trimmedOf(text, u" \t\r\n`'\"");
}

// Refuses by text alone, before the disk is asked: "a/../b" and "a/.." climb, while "notes..md"
// does not.
bool climbs(const QString &path)
{
    return path.contains(QLatin1String("../")) || path == QLatin1String("..") || path.endsWith(QLatin1String("/.."));
}

// Tested by code point, so a digit stored as a surrogate pair is seen whole. An empty token would
// count as a number, since nothing in it fails the test.
bool isNumberOnly(const QString &token)
{
    const QList<uint> codePoints = token.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) { return QChar::isNumber(c); });
}

// Same unit as transactionCharacters, UTF-16 code units. The path is not counted.
qsizetype textSize(const SearchDatabase::FileWrite &file)
{
    qsizetype size = 0;
    for (const SearchIndex::Chunk &chunk : file.chunks)
        size += chunk.title.size() + chunk.heading.size() + chunk.body.size();
    return size;
}

// The difference is taken without its sign, so a file put back with an older time is indexed again
// too. Times within 0.001 of each other count as equal, which absorbs rounding.
bool differs(const SearchIndex::FileStamp &stored, const SearchIndex::FileStamp &scanned)
{
    return stored.size != scanned.size || std::abs(stored.mtime - scanned.mtime) > 0.001;
}

// Chunks a batch on the thread pool while the batch before it is written.
QFuture<SearchDatabase::FileWrite> chunkBatch(const QString &root, QList<SearchDatabase::FileWrite> batch)
{
    // Runs on pool threads and touches neither the database nor a lock. The root is captured by
    // value because the work goes on after chunkBatch() has returned.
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
    // No filter and a filter such as "*" both end as an empty string, so matchRows() sees no
    // difference between them.
    return TextTrim::trimmedOf(IndexTokenizer::fold(*filter), u".* ");
}

}  // namespace

SearchIndex::SearchIndex(const QString &databasePath)
{
    // SQLite creates a missing database file but not a missing folder, so the folder has to be
    // there before open().
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    const std::lock_guard guard(m_lock);
    m_database = SearchDatabase::open(databasePath);
}

// Defined here because destroying the owned SearchDatabase needs its complete type, which this
// file includes.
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
    // scan() passes its root through localFolder() again, so converting a root that is already
    // local must leave it as it is.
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
    // The last field of each entry, `replaces`, is false for a new file and true for a changed
    // one, which tells writeFiles() whether old rows must go first. Chunks stay empty until
    // chunkBatch() fills them.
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
        // On failure the count stays 0 and the files are still stored, so the next run finds them
        // missing from the folder and tries again.
        if (m_database->removeFiles(source.id, removed))
            result.removed = int(removed.size());
    }

    const int total = int(changed.size());
    // mid() stops at the end of the list: 95 files give batches of 40, 40 and 15.
    const auto batch = [&](qsizetype start) { return changed.mid(start, batchFiles); };
    QFuture<SearchDatabase::FileWrite> next;
    if (total > 0)
        next = chunkBatch(root, batch(0));
    int done = 0;
    for (qsizetype start = 0; start < total; start += batchFiles) {
        // Waits for the batch to finish and takes its results out, which frees `next` to start the
        // following batch before this one is written.
        const QList<SearchDatabase::FileWrite> files = next.results();
        if (start + batchFiles < total)
            next = chunkBatch(root, batch(start + batchFiles));
        int written = 0;
        // Bounded by text as well as by files: forty large files are several transactions.
        for (qsizetype from = 0; from < files.size();) {
            // Takes files while their text fits the limit: sizes of 600,000, 300,000 and 200,000
            // give one part of two files and one of the third. The `to == from` test lets a file
            // above the limit through alone; without it `to` would not move and the loop would not
            // end.
            qsizetype to = from;
            qsizetype characters = 0;
            while (to < files.size() && (to == from || characters + textSize(files[to]) <= transactionCharacters))
                characters += textSize(files[to++]);
            const QList<SearchDatabase::FileWrite> part = files.mid(from, to - from);
            // Released at the end of each part, so a waiting search can run between two
            // transactions.
            const std::lock_guard guard(m_lock);
            written += m_database->writeFiles(source.id, part);
            from = to;
        }
        result.reindexed += written;
        result.failed += int(files.size()) - written;
        done += int(files.size());
        // Called without m_lock, so the callback does not hold up searches. `done` includes failed
        // files and so reaches `total`; with nothing changed there is no call.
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
    const QStringList ids = sourceIds(sources);
    const QString match = SearchTerms::matchExpression(terms);
    const QString filter = foldedPathFilter(pathFilter);
    QList<SearchDatabase::MatchedRow> rows;
    {
        const std::lock_guard guard(m_lock);
        if (!m_database)
            return {};
        rows = m_database->matchRows(match, ids, filter);
    }
    // The rows are copies, so ranking needs no lock. It chooses among the 200 at most that
    // matchRows() returns, whatever `limit` asks for.
    return SearchRanking::rank(rows, terms, sources, limit, perFile);
}

// Tries the readings of a path from the strictest to the loosest: under a source's root, after a
// source's name, relative to a source, and last by file name alone. The first hit wins, and within
// each of the first three steps the order of `sources` decides. Those three look at the disk and
// work without a database.
std::optional<SearchIndex::ResolvedFile> SearchIndex::resolveFile(const QString &given,
                                                                  const QList<Source> &sources) const
{
    QString text = unquotedPath(given);
    if (text.isEmpty() || climbs(text))
        return std::nullopt;
    // Taken only when the item is there and does not lead out of its base through a link.
    const auto found = [](const Source &source, const QString &relative) -> std::optional<ResolvedFile> {
        // An empty remainder, as from a root followed by "/" and nothing more, would mean the
        // folder itself and not a file in it.
        if (relative.isEmpty() || !KnowledgePath::existingInside(localFolder(source.root), relative))
            return std::nullopt;
        return ResolvedFile{source, QDir::cleanPath(relative)};
    };

    for (const Source &source : sources) {
        const QString root = localFolder(source.root);
        // The path may be written with links in the root resolved, so both forms are tried.
        // canonicalFilePath() is empty for a folder that does not exist. The added "/" keeps the
        // root "/data/notes" from claiming "/data/notes2/a.md".
        for (const QString &prefix : {root, QFileInfo(root).canonicalFilePath()}) {
            if (prefix.isEmpty() || !text.startsWith(prefix + QLatin1Char('/')))
                continue;
            if (const auto file = found(source, text.sliced(prefix.size() + 1)))
                return file;
        }
    }
    // Must follow the absolute attempts, which need the slash. From here "/docs/a.md" is read as
    // "docs/a.md".
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    for (const Source &source : sources) {
        if (!text.startsWith(source.name + QLatin1Char('/')))
            continue;
        // A miss does not end the search: a source may hold a folder with its own name, which the
        // next loop finds with the full text.
        if (const auto file = found(source, text.sliced(source.name.size() + 1)))
            return file;
    }
    for (const Source &source : sources) {
        if (const auto file = found(source, text))
            return file;
    }
    // Drops the folders given, so "old/a.md" can resolve to "new/a.md". filesNamed() takes m_lock
    // itself, so it is not held here.
    const QList<ResolvedFile> named = filesNamed(text.section(QLatin1Char('/'), -1), sources);
    if (named.isEmpty())
        return std::nullopt;
    return named.first();
}

QList<SearchIndex::ResolvedFile> SearchIndex::filesNamed(const QString &name, const QList<Source> &sources) const
{
    // The pointers refer into `sources`, which outlives this map. For a repeated id the first
    // source wins.
    QHash<QString, const Source *> byId;
    for (const Source &source : sources) {
        if (!byId.contains(source.id))
            byId.insert(source.id, &source);
    }
    QList<SearchDatabase::FileRow> rows;
    {
        const std::lock_guard guard(m_lock);
        if (!m_database)
            return {};
        rows = m_database->filesNamed(name, sourceIds(sources));
    }
    QList<ResolvedFile> files;
    for (const SearchDatabase::FileRow &row : std::as_const(rows)) {
        if (const Source *source = byId.value(row.source))
            files.append({*source, row.path});
    }
    return files;
}

// Gives the words as written in the text's order, a repeated word as often as it occurs, though
// each is counted in the index by its stem.
QStringList SearchIndex::rareTerms(const QString &text, const QList<Source> &sources, int maxDocuments) const
{
    if (sources.isEmpty())
        return {};
    QStringList rare;
    QHash<QString, qint64> counts;  // a word said twice is looked up once
    for (const QString &token : tokenize(text)) {
        if (Graphemes::count(token) < rareTermCharacters || SearchTerms::stopWords().contains(token)
            || isNumberOnly(token))
            continue;
        auto count = counts.constFind(token);
        if (count == counts.cend()) {
            // Each lookup is a short hold of the database: a synchronisation may write in between.
            const QString match = SearchTerms::phrase(stem(token));
            count = counts.insert(token, countDocuments(match, sources));
        }
        // With maxDocuments at 3, counts of 1 to 3 pass. Zero is left out: the word is in no
        // document, or its query failed.
        if (*count >= 1 && *count <= maxDocuments)
            rare.append(token);
    }
    return rare;
}

qint64 SearchIndex::countDocuments(const QString &match, const QList<Source> &sources) const
{
    const std::lock_guard guard(m_lock);
    if (!m_database)
        return 0;
    return m_database->countDocuments(match, sourceIds(sources));
}

QList<SearchIndex::RecentExcerpt> SearchIndex::recentExcerpts(const QList<Source> &sources, int limit) const
{
    if (sources.isEmpty() || limit <= 0)
        return {};
    QList<RecentExcerpt> excerpts;
    QSet<QString> paths;
    // Held through the loop, so the list of files and the chunks read for them come from the same
    // state of the index.
    const std::lock_guard guard(m_lock);
    if (!m_database)
        return {};
    // The newest files, each asked for one long chunk: a long note with many chunks takes one
    // place, not all of them.
    for (const SearchDatabase::FileRow &file : m_database->recentFiles(sourceIds(sources), recentFilesRead)) {
        if (paths.contains(file.path))
            continue;
        const std::optional<QString> body = m_database->longChunk(file.source, file.path, excerptChunkCharacters);
        if (!body)
            continue;
        paths.insert(file.path);
        excerpts.append({file.path, Graphemes::left(*body, excerptCharacters)});
        if (excerpts.size() >= limit)
            break;
    }
    return excerpts;
}

// Each sampled chunk votes for English, German or neither, and a language is reported when it has
// at least 15% of the votes cast, the most frequent first.
QStringList SearchIndex::detectLanguages(const QList<Source> &sources) const
{
    if (sources.isEmpty())
        return {};
    QStringList bodies;
    {
        const std::lock_guard guard(m_lock);
        if (!m_database)
            return {};
        bodies = m_database->sampleBodies(sourceIds(sources));
    }
    int english = 0;
    int german = 0;
    for (const QString &body : std::as_const(bodies)) {
        int e = 0;
        int g = 0;
        for (const QString &token : tokenize(body)) {
            // Adds 1 for each occurrence, so a repeated marker counts each time.
            e += englishMarkers().contains(token);
            g += germanMarkers().contains(token);
        }
        // Needs three markers and a lead of about half again over the other language. With e = 4
        // and g = 2, 3 * 2 / 2 is 3, below 4, so the chunk is English; with e = 3 and g = 2 it
        // votes for neither.
        if (e >= 3 && 3 * g / 2 < e)
            ++english;
        else if (g >= 3 && 3 * e / 2 < g)
            ++german;
    }
    // Avoids dividing by zero when no chunk voted; both shares are then 0 and the list is empty.
    const int total = std::max(english + german, 1);
    QList<std::pair<int, QString>> kept;
    for (const auto &[count, code] :
         {std::pair{english, QStringLiteral("en")}, std::pair{german, QStringLiteral("de")}}) {
        // For 80 English and 20 German votes both stay; for 90 and 10 German drops out.
        if (double(count) / double(total) >= 0.15)
            kept.append({count, code});
    }
    // Stable, so on a tie "en" stays ahead of "de".
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList codes;
    for (const auto &entry : std::as_const(kept))
        codes.append(entry.second);
    return codes;
}

const QSet<QString> &SearchIndex::englishMarkers()
{
    static const QSet<QString> markers{QStringLiteral("the"),  QStringLiteral("and"),  QStringLiteral("is"),
                                       QStringLiteral("was"),  QStringLiteral("with"), QStringLiteral("for"),
                                       QStringLiteral("that"), QStringLiteral("this"), QStringLiteral("of"),
                                       QStringLiteral("to"),   QStringLiteral("it"),   QStringLiteral("we"),
                                       QStringLiteral("my"),   QStringLiteral("are"),  QStringLiteral("have")};
    return markers;
}

// Compared as they stand with the output of tokenize(), so entries must have the spelling tokens
// have; "fur" is written without its umlaut. "die" and "war" are English words too, so a chunk is
// judged by the lead and not by single hits.
const QSet<QString> &SearchIndex::germanMarkers()
{
    static const QSet<QString> markers{QStringLiteral("der"), QStringLiteral("die"),  QStringLiteral("das"),
                                       QStringLiteral("und"), QStringLiteral("ist"),  QStringLiteral("war"),
                                       QStringLiteral("mit"), QStringLiteral("fur"),  QStringLiteral("nicht"),
                                       QStringLiteral("ein"), QStringLiteral("eine"), QStringLiteral("ich"),
                                       QStringLiteral("wir"), QStringLiteral("auf"),  QStringLiteral("den"),
                                       QStringLiteral("dem"), QStringLiteral("im"),   QStringLiteral("zu")};
    return markers;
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
        // A copy, so leaving out env and adding pdf changes what is indexed and not what the
        // ingestor accepts.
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
    // A document that cannot be read gives an empty list, the same as one without pages.
    return contents ? contents->pages : QStringList();
}
