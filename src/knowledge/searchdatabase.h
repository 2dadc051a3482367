#pragma once

#include "chunkfilemap.h"
#include "searchindex.h"
#include "sqlitestatement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct sqlite3;

// The SQL of the search index over one open connection: the schema, the rows of each file and
// the ranked full-text query. Every write is checked, and a file's rows change together or not at
// all. Not thread-safe: the index serialises its use.
class SearchDatabase {
public:
    // One file's new rows. `replaces` is set when the database holds rows for it already; a new
    // file needs no delete first.
    struct FileWrite {
        QString path;
        SearchIndex::FileStamp stamp;
        QList<SearchIndex::Chunk> chunks;
        bool replaces = false;
    };

    // One row of the full-text query.
    struct MatchedRow {
        qint64 rowid = 0;
        QString source;
        QString path;
        QString heading;
        QString body;
        qint64 line = 0;
        double bm25 = 0;  // negative; the most negative is the best match
        QString title;
        int termsFound = 0;  // how many of the query's terms the row holds, in any column
    };

    // Null when the file cannot be made into the index's database, even after a damaged one was
    // deleted and made afresh.
    static std::unique_ptr<SearchDatabase> open(const QString &path);
    ~SearchDatabase();
    SearchDatabase(const SearchDatabase &) = delete;
    SearchDatabase &operator=(const SearchDatabase &) = delete;

    // The files of a source by relative path; nothing when they cannot be read.
    std::optional<QHash<QString, SearchIndex::FileStamp>> storedFiles(const QString &source);
    // Writes the files in one transaction. When any write fails the transaction is rolled back and
    // the files are written one to a transaction, so one bad file holds back no other. A file that
    // fails keeps its old rows, and so differs from the folder at the next synchronisation.
    // Returns how many were written.
    int writeFiles(const QString &source, const QList<FileWrite> &files);
    // Deletes the rows of these files in one transaction.
    bool removeFiles(const QString &source, const QStringList &paths);
    bool removeSource(const QString &source);
    // At most 200 rows that match `match` in `sources`, by weighted bm25, best first. With a
    // `foldedPathFilter`, only rows whose folded path holds it. Both filters apply before the limit.
    QList<MatchedRow> matchRows(const QString &match, const QStringList &sources, const QString &foldedPathFilter);

    // The lookups by file and by document. `sources` holds ids; none gives nothing.
    struct FileRow {
        QString source;
        QString path;
    };
    // At most 20 files of `sources` whose path is `name` or ends in "/" and `name`, ignoring the
    // case of ASCII letters, in the engine's order.
    QList<FileRow> filesNamed(const QString &name, const QStringList &sources);
    // How many distinct paths hold a chunk that matches `match`; 0 when the query fails.
    qint64 countDocuments(const QString &match, const QStringList &sources);
    // At most `limit` files, the most recently modified first.
    QList<FileRow> recentFiles(const QStringList &sources, int limit);
    // The body of one chunk of the file longer than `characters`.
    std::optional<QString> longChunk(const QString &source, const QString &path, qint64 characters);
    // The bodies of every fifth chunk by row id, at most 600.
    QStringList sampleBodies(const QStringList &sources);

private:
    enum class Opening { Opened, Damaged, Failed };

    explicit SearchDatabase(sqlite3 *db);
    static Opening prepareSchema(sqlite3 *db);
    bool prepareStatements();
    bool exec(const char *sql);
    void rollback();
    bool writeFile(const QString &source, const FileWrite &file);
    bool deleteChunks(const QString &source, const QString &path);
    bool commit();
    bool loadFileMap();
    // Whether `sources` holds every source with rows, so that a search needs no source filter.
    bool coversEverySource(const QSet<QString> &sources);

    // Changes to the file map made by the open transaction, applied once it is committed.
    struct MapChange {
        QString source;
        QString path;
        qint64 first = 0;  // with last: rows added; both 0: the file's rows removed
        qint64 last = 0;
    };

    sqlite3 *m_db = nullptr;
    SqliteStatement m_insertChunk;
    SqliteStatement m_writeFile;
    SqliteStatement m_deleteFile;
    SqliteStatement m_deleteChunksMatching;
    SqliteStatement m_deleteChunksScanning;
    SqliteStatement m_readChunk;
    SqliteStatement m_rankAll;
    SqliteStatement m_rankSelected;
    std::optional<ChunkFileMap> m_fileMap;  // read from the table at the first search kept to some files
    std::optional<QSet<QString>> m_sources;  // the sources with rows, read at the first search
    QList<MapChange> m_mapChanges;
};
