/*
 * Keeps the full-text index of the sources in an SQLite file and answers searches and lookups from
 * it. Opening prepares the schema, then the reused statements, and replaces a damaged file once.
 * Writes run in transactions and note their row ids in m_mapChanges; commit carries these into the
 * file map and source set held in memory, and rollback drops them, so memory follows only what was
 * committed. A search narrows the rows through that map when needed, ranks them, and reads each
 * hit with a second statement.
 */
#include "searchdatabase.h"

#include "fts5interface.h"
#include "indextokenizer.h"
#include "logging.h"

#include <QFile>
#include <sqlite3.h>
#include <string_view>

namespace {

// 3: Chinese, Japanese and Korean are indexed by pairs of characters; an index of an earlier
// version is emptied and read again from the folders.
constexpr char schemaVersion[] = "3";

// Holds the schema version and, unlike the other two tables, is not dropped when the version
// changes.
constexpr char metaTable[] = "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)";
// One stamp of time and size per file. The primary key is what lets INSERT OR REPLACE overwrite
// the old stamp instead of adding a second row.
constexpr char filesTable[]
    = "CREATE TABLE IF NOT EXISTS files(source TEXT, path TEXT, mtime REAL, size INTEGER, PRIMARY KEY(source, path))";
// source and line are stored but not searchable, so a condition on source alone has to read rows.
// The column order fixes the order of the bm25 weights below.
constexpr char chunksTable[] = "CREATE VIRTUAL TABLE IF NOT EXISTS chunks USING fts5(\n"
                               "    source UNINDEXED, path, title, heading, body, line UNINDEXED,\n"
                               "    tokenize = 'velnora_cjk')";
// The table's SQL spells the tokenizer out by hand; the build stops here if IndexTokenizer's own
// text comes to differ.
static_assert(std::string_view(IndexTokenizer::tableOptions) == "velnora_cjk");

// The engine ranks every match by weighted bm25 (path 3, title 6, heading 3, body 1) and keeps the
// best 200; only their row ids are taken, so the text of the rows below the limit is never read.
// A search kept to some files or sources passes over the others' rows by row id, before the
// limit and, again, without reading them.
constexpr char rankAll[] = "SELECT rowid, bm25(chunks, 0.0, 3.0, 6.0, 3.0, 1.0, 0.0), velnora_terms_found(chunks) "
                           "FROM chunks WHERE chunks MATCH ? ORDER BY 2 LIMIT 200";
// FTS5 gives better matches a smaller bm25 value, so the ascending order puts the best first. The
// weights follow the columns of chunks, with 0 for source and line. Apart from the selection this
// must stay the same as rankAll, as matchRows reads both by the same column positions.
constexpr char rankSelected[] = "SELECT rowid, bm25(chunks, 0.0, 3.0, 6.0, 3.0, 1.0, 0.0), velnora_terms_found(chunks) "
                                "FROM chunks WHERE chunks MATCH ? AND velnora_selected(rowid) ORDER BY 2 LIMIT 200";

bool isDamage(int result)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = result & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// velnora_terms_found(chunks): how many of the query's phrases occur in the row. The query is an
// OR of one phrase per term, so this is the number of terms the row covers, found from the
// engine's own position lists instead of tokenizing the row again.
void termsFoundFunction(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **)
{
    int found = 0;
    const int phrases = api->xPhraseCount(fts);
    for (int i = 0; i < phrases; ++i) {
        Fts5PhraseIter iterator;
        // FTS5 reports a column below 0 for a phrase that is not in the row. A query of three
        // phrases of which two occur thus gives 2.
        int column = -1;
        if (api->xPhraseFirstColumn(fts, i, &iterator, &column) == SQLITE_OK && column >= 0)
            ++found;
    }
    sqlite3_result_int(context, found);
}

// velnora_selected(rowid): whether the row belongs to a file of the file map's selection.
void selectedFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    // The pointer leads to the optional member itself, not to a map, so a map loaded later is seen
    // without registering again. With no map loaded no row is selected.
    const auto &map = *static_cast<const std::optional<ChunkFileMap> *>(sqlite3_user_data(context));
    sqlite3_result_int(context, map && map->isSelected(sqlite3_value_int64(values[0])) ? 1 : 0);
}

bool registerTermsFound(sqlite3 *db)
{
    // Auxiliary functions of FTS5 are registered through its own interface rather than with
    // sqlite3_create_function; without that interface, opening fails.
    fts5_api *api = Fts5Interface::of(db);
    return api && api->xCreateFunction(api, "velnora_terms_found", nullptr, termsFoundFunction, nullptr) == SQLITE_OK;
}

// The full-text phrase that finds the chunks of one path; nothing for a path without a token.
std::optional<QString> pathPhrase(const QString &path)
{
    // A phrase without tokens would find no row, so callers get nothing and fall back to scanning.
    if (IndexTokenizer::tokens(path).isEmpty())
        return std::nullopt;
    QString phrase = path;
    // Quotes inside a phrase are doubled: a"b.md becomes path : "a""b.md". The phrase can also hit
    // other paths that hold the same tokens in a row, which is why the statements compare source
    // and path as well.
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("path : \"") + phrase + QLatin1Char('"');
}

// A statement whose text ends in one placeholder per source, the last of them closing the list.
SqliteStatement statementForSources(sqlite3 *db, const char *head, qsizetype sources, const char *tail)
{
    // Three sources give the head, "?,?,?" and the tail. The callers return early for an empty
    // list, so no empty IN () is built.
    QByteArray sql(head);
    for (qsizetype i = 0; i < sources; ++i)
        sql += i == 0 ? "?" : ",?";
    sql += tail;
    return SqliteStatement(db, sql.constData());
}

bool bindSources(SqliteStatement &statement, int first, const QStringList &sources)
{
    // `first` is the number of the first source placeholder; SQLite counts these from 1, so it
    // depends on how many values come before the list.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!statement.bind(first + int(i), sources[i]))
            return false;
    }
    return true;
}

void removeDatabaseFiles(const QString &path)
{
    // The side files go too: a log or journal left behind belongs to the old database and must not
    // be applied to the new one.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

std::unique_ptr<SearchDatabase> SearchDatabase::open(const QString &path)
{
    // The second round runs only after a damaged file was removed, so a file that is damaged again
    // ends in a null result rather than a loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3 *db = nullptr;
        // NOMUTEX leaves out SQLite's own locking of the connection, so it must not be used by two
        // threads at the same time.
        const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite reads little of the file when opening it, so damage often shows only in
        // prepareSchema, which sorts its failures the same way.
        const Opening outcome = opened == SQLITE_OK ? prepareSchema(db)
            : isDamage(opened)                      ? Opening::Damaged
                                                    : Opening::Failed;
        if (outcome == Opening::Opened) {
            // From here the object owns the handle, and its destructor closes it if the statements
            // cannot be prepared.
            std::unique_ptr<SearchDatabase> database(new SearchDatabase(db));
            if (database->prepareStatements())
                return database;
            return nullptr;
        }
        // SQLite can hand out a handle even when opening failed, and that must be closed too;
        // closing a null handle does nothing.
        sqlite3_close(db);
        // Failures other than damage, such as a locked file or missing rights, must not cost the
        // user the index, so nothing is deleted for them.
        if (outcome == Opening::Failed || attempt > 0)
            return nullptr;
        // Everything in it can be read again from the folders.
        qCWarning(apiLogger) << "Search index: the database is damaged; it is deleted and made afresh";
        removeDatabaseFiles(path);
    }
    return nullptr;
}

SearchDatabase::SearchDatabase(sqlite3 *db) : m_db(db) {}

SearchDatabase::~SearchDatabase()
{
    // Closes once the statements held below are finalized.
    sqlite3_close_v2(m_db);
}

// Brings the connection to the current schema. The order matters: tokenizer, version check, drops,
// creation, and the version written last.
SearchDatabase::Opening SearchDatabase::prepareSchema(sqlite3 *db)
{
    const auto classify = [](int result) { return isDamage(result) ? Opening::Damaged : Opening::Failed; };
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    // Must come before any statement on chunks, because that table names the tokenizer.
    if (!IndexTokenizer::registerWith(db))
        return Opening::Failed;
    // The journal and sync modes are wishes; only a file that is no database makes them fail.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        const int result = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (isDamage(result))
            return Opening::Damaged;
    }
    if (const int result = sqlite3_exec(db, metaTable, nullptr, nullptr, nullptr); result != SQLITE_OK)
        return classify(result);
    SqliteStatement version(db, "SELECT value FROM meta WHERE key='schema'");
    if (!version.isValid())
        return classify(version.prepareResult());
    const int read = version.step();
    // SQLITE_DONE is no failure here: a new database has no version row yet and is then handled
    // like an outdated one.
    if (read != SQLITE_ROW && read != SQLITE_DONE)
        return classify(read);
    const bool current = read == SQLITE_ROW && version.text(0) == QLatin1String(schemaVersion);
    version = SqliteStatement();  // a statement still reading would lock the tables against the drop
    // In a new file the drops find nothing. In an outdated one the stamps go along with the
    // chunks, so no file is still listed as stored when its text is gone.
    if (!current) {
        for (const char *drop : {"DROP TABLE IF EXISTS files", "DROP TABLE IF EXISTS chunks"}) {
            if (const int result = sqlite3_exec(db, drop, nullptr, nullptr, nullptr); result != SQLITE_OK)
                return classify(result);
        }
    }
    for (const char *create : {filesTable, chunksTable}) {
        if (const int result = sqlite3_exec(db, create, nullptr, nullptr, nullptr); result != SQLITE_OK)
            return classify(result);
    }
    // Written only after the tables are in place: if opening stops earlier, the old version
    // remains and the drop is repeated next time. The number here has to change together with
    // schemaVersion; otherwise the versions would differ at each opening and the index would be
    // emptied every time.
    const int written
        = sqlite3_exec(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('schema', '3')", nullptr, nullptr, nullptr);
    if (written != SQLITE_OK)
        return classify(written);
    // A synchronisation commits every 40 files, and each commit leaves a small segment of the
    // full-text index. Merging them eight at a time instead of four rewrites the index less often
    // while it is built; a larger page cache spares re-reading the pages a merge works on; and
    // copying the log into the database every 16 MB instead of every 4 MB needs a third of the
    // flushes to disk.
    sqlite3_exec(db, "INSERT INTO chunks(chunks, rank) VALUES('automerge', 8)", nullptr, nullptr, nullptr);
    // A negative size is in KiB, so this is about 16 MB. The results of these settings are ignored
    // because they affect speed, not content.
    sqlite3_exec(db, "PRAGMA cache_size=-16000", nullptr, nullptr, nullptr);
    // Counted in pages: 4000 pages of SQLite's default 4096 bytes are about 16 MB.
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=4000", nullptr, nullptr, nullptr);
    return registerTermsFound(db) ? Opening::Opened : Opening::Failed;
}

bool SearchDatabase::prepareStatements()
{
    // Has to precede the preparation of m_rankSelected, which would otherwise name an unknown
    // function. SQLite keeps the address of m_fileMap, so this object must stay where it is in
    // memory.
    if (sqlite3_create_function_v2(m_db, "velnora_selected", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &m_fileMap,
                                   selectedFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return false;
    m_insertChunk = SqliteStatement(
        m_db, "INSERT INTO chunks(source, path, title, heading, body, line) VALUES(?, ?, ?, ?, ?, ?)", true);
    m_writeFile
        = SqliteStatement(m_db, "INSERT OR REPLACE INTO files(source, path, mtime, size) VALUES(?, ?, ?, ?)", true);
    m_deleteFile = SqliteStatement(m_db, "DELETE FROM files WHERE source = ? AND path = ?", true);
    // Deleting by source and path alone reads every row of the full-text table; the phrase query on
    // the path column finds the few candidates first.
    m_deleteChunksMatching = SqliteStatement(
        m_db,
        "DELETE FROM chunks WHERE rowid IN (SELECT rowid FROM chunks WHERE chunks MATCH ? AND source = ? AND path = ?)",
        true);
    // For the paths that pathPhrase has no phrase for; it reads the whole table.
    m_deleteChunksScanning = SqliteStatement(m_db, "DELETE FROM chunks WHERE source = ? AND path = ?", true);
    // matchRows reads these columns by position, so their order must change in both places
    // together.
    m_readChunk
        = SqliteStatement(m_db, "SELECT source, path, heading, body, line, title FROM chunks WHERE rowid = ?", true);
    m_rankAll = SqliteStatement(m_db, rankAll, true);
    m_rankSelected = SqliteStatement(m_db, rankSelected, true);
    // One statement that cannot be prepared makes open() return null, so the methods need not
    // check for it again.
    return m_insertChunk.isValid() && m_writeFile.isValid() && m_deleteFile.isValid()
        && m_deleteChunksMatching.isValid() && m_deleteChunksScanning.isValid() && m_readChunk.isValid()
        && m_rankAll.isValid() && m_rankSelected.isValid();
}

bool SearchDatabase::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SearchDatabase::commit()
{
    // On failure the noted changes stay as they are, and the transaction may still be open; each
    // caller follows up with rollback().
    if (!exec("COMMIT"))
        return false;
    for (const MapChange &change : std::as_const(m_mapChanges)) {
        // Real row ids start at 1 here, so a last of 0 marks a removal. A replaced file is noted
        // as a removal and then its new rows, say {0, 0} and {41, 43}, and the list has to be
        // applied in that order.
        const bool added = change.last != 0;
        // Without a loaded map there is nothing to update: loadFileMap later reads the committed
        // rows itself.
        if (m_fileMap && added)
            m_fileMap->add(change.source, change.path, change.first, change.last);
        else if (m_fileMap)
            m_fileMap->removeFile(change.source, change.path);
        if (m_sources && added)
            m_sources->insert(change.source);
    }
    m_mapChanges.clear();
    return true;
}

void SearchDatabase::rollback()
{
    // Some failures end the transaction themselves.
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    // Must be emptied here, or the next successful commit would enter rows into the map that were
    // never stored.
    m_mapChanges.clear();
}

// Builds the map from ranges of neighbouring rows of one file: rows 1 to 3 of a.md and 4 to 5 of
// b.md become two entries instead of five.
bool SearchDatabase::loadFileMap()
{
    SqliteStatement scan(m_db, "SELECT rowid, source, path FROM chunks");
    ChunkFileMap map;
    QString source;
    QString path;
    qint64 first = 0;
    // With last below first the range starts out empty, so the first row closes no range, and an
    // empty table adds none after the loop.
    qint64 last = -1;
    int result;
    while ((result = scan.step()) == SQLITE_ROW) {
        const qint64 rowid = scan.integer(0);
        QString rowSource = scan.text(1);
        QString rowPath = scan.text(2);
        if (rowid == last + 1 && rowSource == source && rowPath == path) {
            last = rowid;
            continue;
        }
        if (last >= first)
            map.add(source, path, first, last);
        source = std::move(rowSource);
        path = std::move(rowPath);
        first = last = rowid;
    }
    // The scan broke off. The half-built map is thrown away and m_fileMap stays unset, so the next
    // search that needs it tries again.
    if (result != SQLITE_DONE)
        return false;
    // The loop adds a range only when the next one begins, so the last one is added here.
    if (last >= first)
        map.add(source, path, first, last);
    m_fileMap = std::move(map);
    return true;
}

// Nothing means that reading failed, while an empty hash means the source has no files; a partly
// read list is not returned.
std::optional<QHash<QString, SearchIndex::FileStamp>> SearchDatabase::storedFiles(const QString &source)
{
    SqliteStatement select(m_db, "SELECT path, mtime, size FROM files WHERE source = ?");
    if (!select.bind(1, source))
        return std::nullopt;
    QHash<QString, SearchIndex::FileStamp> files;
    int result;
    while ((result = select.step()) == SQLITE_ROW)
        files.insert(select.text(0), {select.real(1), select.integer(2)});
    if (result != SQLITE_DONE)
        return std::nullopt;
    return files;
}

// Finds the rows by phrase where it can and scans the table otherwise. It opens no transaction and
// leaves the note in m_mapChanges to its callers.
bool SearchDatabase::deleteChunks(const QString &source, const QString &path)
{
    const std::optional<QString> phrase = pathPhrase(path);
    if (!phrase) {
        return m_deleteChunksScanning.bind(1, source) && m_deleteChunksScanning.bind(2, path)
            && m_deleteChunksScanning.run();
    }
    return m_deleteChunksMatching.bind(1, *phrase) && m_deleteChunksMatching.bind(2, source)
        && m_deleteChunksMatching.bind(3, path) && m_deleteChunksMatching.run();
}

// Expects an open transaction and commits nothing. On false, part of the file may already be
// written, so the caller must roll back.
bool SearchDatabase::writeFile(const QString &source, const FileWrite &file)
{
    if (file.replaces) {
        if (!deleteChunks(source, file.path))
            return false;
        // Noted before the new rows, so that commit() first takes the file's old ranges out of the
        // map.
        m_mapChanges.append({source, file.path, 0, 0});
    }
    for (const SearchIndex::Chunk &chunk : file.chunks) {
        const bool inserted = m_insertChunk.bind(1, source) && m_insertChunk.bind(2, file.path)
            && m_insertChunk.bind(3, chunk.title) && m_insertChunk.bind(4, chunk.heading)
            && m_insertChunk.bind(5, chunk.body) && m_insertChunk.bind(6, chunk.line) && m_insertChunk.run();
        if (!inserted) {
            m_insertChunk.reset();
            return false;
        }
        const qint64 rowid = sqlite3_last_insert_rowid(m_db);
        // Extends the last note while row ids run on in the same file, so chunks 41, 42 and 43
        // leave the one entry {41, 43}. The test against 0 keeps removals out: in an emptied table
        // the new row 1 would otherwise follow on a removal's 0 and be merged into it.
        if (!m_mapChanges.isEmpty() && m_mapChanges.last().last != 0 && m_mapChanges.last().last + 1 == rowid
            && m_mapChanges.last().path == file.path && m_mapChanges.last().source == source)
            m_mapChanges.last().last = rowid;
        else
            m_mapChanges.append({source, file.path, rowid, rowid});
    }
    // The stamp goes in after the chunks and within the same transaction, so a stored stamp means
    // that the chunks are stored too.
    const bool written = m_writeFile.bind(1, source) && m_writeFile.bind(2, file.path)
        && m_writeFile.bind(3, file.stamp.mtime) && m_writeFile.bind(4, file.stamp.size) && m_writeFile.run();
    m_writeFile.reset();
    return written;
}

// Tries all files in one transaction, which spares a commit per file. If that fails, each file
// gets its own, so one bad file does not hold back the others. Returns how many were stored.
int SearchDatabase::writeFiles(const QString &source, const QList<FileWrite> &files)
{
    if (files.isEmpty())
        return 0;
    if (exec("BEGIN")) {
        bool written = true;
        for (const FileWrite &file : files) {
            if (!(written = writeFile(source, file)))
                break;
        }
        if (written && commit())
            return int(files.size());
        rollback();
    }
    // Starts from 0 because the rollback undid everything the first attempt had written.
    int count = 0;
    for (const FileWrite &file : files) {
        if (exec("BEGIN") && writeFile(source, file) && commit()) {
            ++count;
        } else {
            qCDebug(apiLogger) << "Search index: a file could not be written; it is tried again at the next sync";
            // Also reached when BEGIN failed; rollback() then finds no open transaction and only
            // clears the notes.
            rollback();
        }
    }
    return count;
}

// All or nothing: the first path that fails undoes the removal of those before it.
bool SearchDatabase::removeFiles(const QString &source, const QStringList &paths)
{
    if (!exec("BEGIN"))
        return false;
    for (const QString &path : paths) {
        const bool removed = deleteChunks(source, path) && m_deleteFile.bind(1, source) && m_deleteFile.bind(2, path)
            && m_deleteFile.run();
        if (!removed) {
            m_deleteFile.reset();
            rollback();
            return false;
        }
        m_mapChanges.append({source, path, 0, 0});
    }
    if (commit())
        return true;
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
    rollback();
    return false;
}

bool SearchDatabase::removeSource(const QString &source)
{
    SqliteStatement chunks(m_db, "DELETE FROM chunks WHERE source = ?");
    SqliteStatement files(m_db, "DELETE FROM files WHERE source = ?");
    if (!exec("BEGIN"))
        return false;
    // Chunks and stamps go in one transaction, and the map and source set are changed directly
    // after the commit, since a whole source needs no note per file.
    if (chunks.bind(1, source) && chunks.run() && files.bind(1, source) && files.run() && commit()) {
        if (m_fileMap)
            m_fileMap->removeSource(source);
        if (m_sources)
            m_sources->remove(source);
        return true;
    }
    rollback();
    return false;
}

bool SearchDatabase::coversEverySource(const QSet<QString> &sources)
{
    // Read from the database on first use, then kept up to date by commit() and removeSource().
    if (!m_sources) {
        SqliteStatement select(m_db, "SELECT DISTINCT source FROM files");
        QSet<QString> found;
        int result;
        while ((result = select.step()) == SQLITE_ROW)
            found.insert(select.text(0));
        // On a read error the answer is no, which only sends the search through the file
        // selection.
        if (result != SQLITE_DONE)
            return false;
        m_sources = std::move(found);
    }
    // True when the asked sources include all stored ones: with A and B stored, asking for A, B
    // and C covers them, asking for A alone does not.
    return sources.contains(*m_sources);
}

QList<SearchDatabase::MatchedRow> SearchDatabase::matchRows(const QString &match, const QStringList &sources,
                                                            const QString &foldedPathFilter)
{
    QList<MatchedRow> rows;
    const QSet<QString> sourceSet(sources.begin(), sources.end());
    // The plain ranking is used only if no stored row could be filtered out, which saves a
    // function call per match and the loading of the map.
    const bool selected = !foldedPathFilter.isEmpty() || !coversEverySource(sourceSet);
    if (selected) {
        if (!m_fileMap && !loadFileMap())
            return rows;
        // The selection is kept in the map, where velnora_selected looks up each row while the
        // ranking runs. It must therefore be made before the first step.
        if (!m_fileMap->select(sourceSet, foldedPathFilter.toUtf8()))
            return rows;  // no file passes the filters
    }
    SqliteStatement &rank = selected ? m_rankSelected : m_rankAll;
    if (!rank.bind(1, match)) {
        rank.reset();
        return rows;
    }
    // Each row is read while the ranking statement is still open, so the whole search is one read
    // transaction of the database.
    while (rank.step() == SQLITE_ROW) {
        MatchedRow row;
        row.rowid = rank.integer(0);
        row.bm25 = rank.real(1);
        row.termsFound = int(rank.integer(2));
        // A hit whose text cannot be read is left out; the others are still returned.
        if (m_readChunk.bind(1, row.rowid) && m_readChunk.step() == SQLITE_ROW) {
            row.source = m_readChunk.text(0);
            row.path = m_readChunk.text(1);
            row.heading = m_readChunk.text(2);
            row.body = m_readChunk.text(3);
            row.line = m_readChunk.integer(4);
            row.title = m_readChunk.text(5);
            rows.append(std::move(row));
        }
        // SQLite accepts no new values for a statement that still stands on a row, so it is reset
        // before the next hit.
        m_readChunk.reset();
    }
    // An open ranking statement would keep the read transaction going and hold back the copying of
    // the log into the database.
    rank.reset();
    return rows;
}

// Finds files by full path or by its ending, ignoring case: "notes.md" finds "sub/Notes.md" but
// not "mynotes.md", as the pattern demands a slash before the name.
QList<SearchDatabase::FileRow> SearchDatabase::filesNamed(const QString &name, const QStringList &sources)
{
    QList<FileRow> rows;
    if (sources.isEmpty())
        return rows;
    // The sources are kept to before the limit, so files of other bases cannot crowd out the
    // asked ones.
    SqliteStatement select = statementForSources(
        m_db,
        "SELECT source, path FROM files WHERE (lower(path) = lower(?1) OR lower(path) LIKE '%/' || lower(?2) "
        "ESCAPE '\\') AND source IN (",
        sources.size(), ") LIMIT 20");
    QString literal = name;
    // The backslash comes first; done later, it would double the ones added for % and _. So a_b.md
    // becomes a\_b.md, and the underscore no longer stands for any character.
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    literal.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    literal.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // The first value is compared with =, so it takes the unescaped name. The sources start at 3,
    // since a bare ? takes the number after the highest used so far.
    if (!select.bind(1, name) || !select.bind(2, literal) || !bindSources(select, 3, sources))
        return rows;
    while (select.step() == SQLITE_ROW)
        rows.append({select.text(0), select.text(1)});
    return rows;
}

qint64 SearchDatabase::countDocuments(const QString &match, const QStringList &sources)
{
    if (sources.isEmpty())
        return 0;
    SqliteStatement count = statementForSources(
        m_db, "SELECT COUNT(DISTINCT path) FROM chunks WHERE chunks MATCH ? AND source IN (", sources.size(), ")");
    // Any failure gives 0, the same as a query without matches.
    if (!count.bind(1, match) || !bindSources(count, 2, sources) || count.step() != SQLITE_ROW)
        return 0;
    return count.integer(0);
}

QList<SearchDatabase::FileRow> SearchDatabase::recentFiles(const QStringList &sources, int limit)
{
    QList<FileRow> rows;
    // SQLite takes a negative LIMIT as no limit at all, so such values are stopped here.
    if (sources.isEmpty() || limit <= 0)
        return rows;
    SqliteStatement select = statementForSources(m_db, "SELECT source, path FROM files WHERE source IN (",
                                                 sources.size(), ") ORDER BY mtime DESC LIMIT ?");
    // The limit's placeholder follows the list: with three sources it is number 4.
    if (!bindSources(select, 1, sources) || !select.bind(int(sources.size()) + 1, qint64(limit)))
        return rows;
    while (select.step() == SQLITE_ROW)
        rows.append({select.text(0), select.text(1)});
    return rows;
}

std::optional<QString> SearchDatabase::longChunk(const QString &source, const QString &path, qint64 characters)
{
    // The phrase narrows the candidates as in deleteChunks; a path without tokens needs the
    // scanning form.
    const std::optional<QString> phrase = pathPhrase(path);
    SqliteStatement select = phrase
        ? SqliteStatement(m_db,
                          "SELECT body FROM chunks WHERE chunks MATCH ? AND source = ? AND path = ? "
                          "AND length(body) > ? LIMIT 1")
        : SqliteStatement(m_db,
                          "SELECT body FROM chunks WHERE source = ? AND path = ? AND length(body) > ? "
                          "LIMIT 1");
    // With a phrase the source is value 2, without one it is value 1; the path and the length
    // follow it.
    int next = 1;
    if (phrase && !select.bind(next++, *phrase))
        return std::nullopt;
    if (!select.bind(next, source) || !select.bind(next + 1, path) || !select.bind(next + 2, characters)
        || select.step() != SQLITE_ROW)
        return std::nullopt;
    return select.text(0);
}

QStringList SearchDatabase::sampleBodies(const QStringList &sources)
{
    QStringList bodies;
    if (sources.isEmpty())
        return bodies;
    // Taking every fifth row id spreads the sample: 600 texts reach over at least the first 3000
    // row ids instead of the first 600. A source with only a few rows may give none.
    SqliteStatement select = statementForSources(m_db, "SELECT body FROM chunks WHERE source IN (", sources.size(),
                                                 ") AND rowid % 5 = 0 LIMIT 600");
    if (!bindSources(select, 1, sources))
        return bodies;
    while (select.step() == SQLITE_ROW)
        bodies.append(select.text(0));
    return bodies;
}
