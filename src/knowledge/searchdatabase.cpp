#include "searchdatabase.h"

#include "fts5interface.h"
#include "indextokenizer.h"
#include "logging.h"

#include <QFile>
#include <sqlite3.h>
#include <string_view>

namespace {

constexpr char schemaVersion[] = "2";

constexpr char metaTable[] = "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)";
constexpr char filesTable[]
    = "CREATE TABLE IF NOT EXISTS files(source TEXT, path TEXT, mtime REAL, size INTEGER, PRIMARY KEY(source, path))";
constexpr char chunksTable[] = "CREATE VIRTUAL TABLE IF NOT EXISTS chunks USING fts5(\n"
                               "    source UNINDEXED, path, title, heading, body, line UNINDEXED,\n"
                               "    tokenize = 'unicode61 remove_diacritics 2')";
static_assert(std::string_view(IndexTokenizer::tableOptions) == "unicode61 remove_diacritics 2");

// The engine ranks all matches by weighted bm25 (path 3, title 6, heading 3, body 1) before the
// limit, but reads the text of the rows it returns only: ranking by the rank column instead of a
// bm25() call in the select list keeps the columns of the rows below the limit unread.
constexpr char matchHead[]
    = "SELECT source, path, heading, body, line, rank, title, velnora_terms_found(chunks) FROM chunks\n"
      "WHERE chunks MATCH ? AND rank MATCH 'bm25(0.0, 3.0, 6.0, 3.0, 1.0, 0.0)' AND source IN (";
constexpr char matchPathFilter[] = " AND instr(velnora_fold(path), ?) > 0";
constexpr char matchTail[] = " ORDER BY rank LIMIT 200";

bool isDamage(int result)
{
    const int primary = result & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// velnora_fold(text): the text folded as the tokenizer folds tokens, separators kept.
void foldFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded = IndexTokenizer::foldUtf8(QByteArrayView(text, sqlite3_value_bytes(values[0])));
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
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
        int column = -1;
        if (api->xPhraseFirstColumn(fts, i, &iterator, &column) == SQLITE_OK && column >= 0)
            ++found;
    }
    sqlite3_result_int(context, found);
}

bool registerFunctions(sqlite3 *db)
{
    if (sqlite3_create_function_v2(db, "velnora_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, foldFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return false;
    fts5_api *api = Fts5Interface::of(db);
    return api && api->xCreateFunction(api, "velnora_terms_found", nullptr, termsFoundFunction, nullptr) == SQLITE_OK;
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

std::unique_ptr<SearchDatabase> SearchDatabase::open(const QString &path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3 *db = nullptr;
        const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        const Opening outcome = opened == SQLITE_OK ? prepareSchema(db)
            : isDamage(opened)                      ? Opening::Damaged
                                                    : Opening::Failed;
        if (outcome == Opening::Opened) {
            std::unique_ptr<SearchDatabase> database(new SearchDatabase(db));
            if (database->prepareStatements())
                return database;
            return nullptr;
        }
        sqlite3_close(db);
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

SearchDatabase::Opening SearchDatabase::prepareSchema(sqlite3 *db)
{
    const auto classify = [](int result) { return isDamage(result) ? Opening::Damaged : Opening::Failed; };
    sqlite3_busy_timeout(db, 5000);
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
    if (read != SQLITE_ROW && read != SQLITE_DONE)
        return classify(read);
    const bool current = read == SQLITE_ROW && version.text(0) == QLatin1String(schemaVersion);
    version = SqliteStatement();  // a statement still reading would lock the tables against the drop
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
    const int written
        = sqlite3_exec(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('schema', '2')", nullptr, nullptr, nullptr);
    if (written != SQLITE_OK)
        return classify(written);
    return registerFunctions(db) ? Opening::Opened : Opening::Failed;
}

bool SearchDatabase::prepareStatements()
{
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
    m_deleteChunksScanning = SqliteStatement(m_db, "DELETE FROM chunks WHERE source = ? AND path = ?", true);
    return m_insertChunk.isValid() && m_writeFile.isValid() && m_deleteFile.isValid()
        && m_deleteChunksMatching.isValid() && m_deleteChunksScanning.isValid();
}

bool SearchDatabase::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SearchDatabase::rollback()
{
    // Some failures end the transaction themselves.
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
}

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

bool SearchDatabase::deleteChunks(const QString &source, const QString &path)
{
    if (IndexTokenizer::tokens(path).isEmpty()) {
        // A path without a single token cannot be asked for as a phrase.
        return m_deleteChunksScanning.bind(1, source) && m_deleteChunksScanning.bind(2, path)
            && m_deleteChunksScanning.run();
    }
    QString phrase = path;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return m_deleteChunksMatching.bind(1, QStringLiteral("path : \"") + phrase + QLatin1Char('"'))
        && m_deleteChunksMatching.bind(2, source) && m_deleteChunksMatching.bind(3, path)
        && m_deleteChunksMatching.run();
}

bool SearchDatabase::writeFile(const QString &source, const FileWrite &file)
{
    if (file.replaces && !deleteChunks(source, file.path))
        return false;
    for (const SearchIndex::Chunk &chunk : file.chunks) {
        const bool inserted = m_insertChunk.bind(1, source) && m_insertChunk.bind(2, file.path)
            && m_insertChunk.bind(3, chunk.title) && m_insertChunk.bind(4, chunk.heading)
            && m_insertChunk.bind(5, chunk.body) && m_insertChunk.bind(6, chunk.line) && m_insertChunk.run();
        if (!inserted) {
            m_insertChunk.reset();
            return false;
        }
    }
    const bool written = m_writeFile.bind(1, source) && m_writeFile.bind(2, file.path)
        && m_writeFile.bind(3, file.stamp.mtime) && m_writeFile.bind(4, file.stamp.size) && m_writeFile.run();
    m_writeFile.reset();
    return written;
}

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
        if (written && exec("COMMIT"))
            return int(files.size());
        rollback();
    }
    int count = 0;
    for (const FileWrite &file : files) {
        if (exec("BEGIN") && writeFile(source, file) && exec("COMMIT")) {
            ++count;
        } else {
            qCDebug(apiLogger) << "Search index: a file could not be written; it is tried again at the next sync";
            rollback();
        }
    }
    return count;
}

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
    }
    if (exec("COMMIT"))
        return true;
    rollback();
    return false;
}

bool SearchDatabase::removeSource(const QString &source)
{
    SqliteStatement chunks(m_db, "DELETE FROM chunks WHERE source = ?");
    SqliteStatement files(m_db, "DELETE FROM files WHERE source = ?");
    if (!exec("BEGIN"))
        return false;
    if (chunks.bind(1, source) && chunks.run() && files.bind(1, source) && files.run() && exec("COMMIT"))
        return true;
    rollback();
    return false;
}

QList<SearchDatabase::MatchedRow> SearchDatabase::matchRows(const QString &match, const QStringList &sources,
                                                            const QString &foldedPathFilter)
{
    QByteArray sql = matchHead;
    for (qsizetype i = 0; i < sources.size(); ++i)
        sql += i == 0 ? "?" : ",?";
    sql += ")";
    if (!foldedPathFilter.isEmpty())
        sql += matchPathFilter;
    sql += matchTail;
    SqliteStatement select(m_db, sql.constData());
    int parameter = 1;
    bool bound = select.bind(parameter++, match);
    for (const QString &source : sources)
        bound = bound && select.bind(parameter++, source);
    if (!foldedPathFilter.isEmpty())
        bound = bound && select.bind(parameter++, foldedPathFilter);
    QList<MatchedRow> rows;
    if (!bound)
        return rows;
    while (select.step() == SQLITE_ROW) {
        rows.append({select.text(0), select.text(1), select.text(2), select.text(3), select.integer(4), select.real(5),
                     select.text(6), int(select.integer(7))});
    }
    return rows;
}
