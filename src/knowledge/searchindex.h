#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SearchDatabase;

// The full-text index over the files of every knowledge base, one SQLite database
// ("search.sqlite", WAL) that can always be rebuilt from the folders. Each base is a source; for
// each source the database keeps a row per file read (its modification time and size) and the
// file's text cut into chunks. Every operation may be called from any thread; database work is
// serialised, one operation's statements at a time, and a long synchronisation lets searches in
// between its batches.
class SearchIndex {
public:
    // One searchable knowledge base.
    struct Source {
        QString id;  // the base's UUID as upper-case text
        QString name;  // its display name
        QString root;  // the folder that is searched: a local path (a file: URL is taken too)

        friend bool operator==(const Source &, const Source &) = default;
    };

    // One indexed piece of a file.
    struct Chunk {
        QString title;  // the file name without extension, with its front-matter or first heading's title
        QString heading;  // the enclosing Markdown headings joined by " > "; "Page N" for a PDF page
        QString body;  // the chunk's lines joined by "\n"
        qint64 line = 0;  // its first line, or the page for a PDF

        friend bool operator==(const Chunk &, const Chunk &) = default;
    };

    // When a file was last read: what a synchronisation compares.
    struct FileStamp {
        double mtime = 0;  // content modification, seconds since 1970
        qint64 size = 0;

        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };

    struct ContextLine {
        qint64 line = 0;
        QString text;

        friend bool operator==(const ContextLine &, const ContextLine &) = default;
    };

    // One place in the notes that answers a query.
    struct Hit {
        Source source;
        QString path;  // relative to the source's root
        qint64 line = 0;  // the best line; the page for a PDF
        bool isPDF = false;
        QString heading;
        QString text;  // the best line, trimmed, at most 400 characters
        QList<ContextLine> context;  // the lines around it in file order, at most 300 characters each
        double score = 0;
        double coverage = 0;  // the share of the query's terms the chunk holds
    };

    // What one synchronisation did.
    struct SyncResult {
        int reindexed = 0;  // new or changed files written
        int removed = 0;  // files gone from the folder, taken out of the index
        int scanned = 0;  // indexable files found in the folder
        int failed = 0;  // files whose write failed; they are tried again at the next synchronisation

        friend bool operator==(const SyncResult &, const SyncResult &) = default;
    };

    // An indexed file a path or a file name stands for.
    struct ResolvedFile {
        Source source;
        QString path;  // relative to the source's root

        friend bool operator==(const ResolvedFile &, const ResolvedFile &) = default;
    };

    // A recently changed note and what one of its longer chunks says.
    struct RecentExcerpt {
        QString path;
        QString excerpt;

        friend bool operator==(const RecentExcerpt &, const RecentExcerpt &) = default;
    };

    // Files written so far and files to write in this run.
    using Progress = std::function<void(int done, int total)>;

    // Opens (or creates) the database, with its folder. A database that is not one, or is
    // damaged, is deleted with its -wal and -shm files and made afresh, once. When even that
    // fails the index stays closed: it finds nothing and synchronises nothing.
    explicit SearchIndex(const QString &databasePath);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // The process's index, in the knowledge folder of the data folder.
    static SearchIndex &shared();

    bool isOpen() const;

    // Brings the rows of `source` in line with its folder: files not seen before, or whose size or
    // modification time (by more than a millisecond) changed, are read and written 40 (and at
    // most about a million characters) to a transaction; files gone are removed. Blocks; call it off the GUI thread.
    // `progress` is called after each batch. Synchronisations run one at a time; searches run between their batches.
    SyncResult index(const Source &source, const Progress &progress = {});
    // Deletes every row of the source with this id.
    void removeSource(const QString &sourceId);

    // The best places for `query` in `sources`, best first: at most `limit`, at most `perFile` from
    // one file. With a `pathFilter`, only files whose folded path holds it (trimmed of ".", "*" and
    // spaces) count, before the engine's limit of 200 candidates.
    QList<Hit> search(const QString &query, const QList<Source> &sources, int limit, int perFile,
                      const std::optional<QString> &pathFilter = std::nullopt) const;

    // The file a path written by the model means: trimmed of spaces, quotes and back-quotes; an
    // absolute path below a root, a path starting with a base's name, a path below a root, each
    // taken only when the item exists and, with its links resolved, lies inside that root; then
    // the first indexed file of that name. Any ".." component resolves nothing.
    std::optional<ResolvedFile> resolveFile(const QString &path, const QList<Source> &sources) const;
    // At most 20 indexed files of `sources` whose relative path is `name` or ends in "/" and
    // `name`, ignoring the case of ASCII letters; "_" and "%" stand for themselves.
    QList<ResolvedFile> filesNamed(const QString &name, const QList<Source> &sources) const;
    // The words of `text` of at least nine characters, not stop words nor numbers, whose stem
    // occurs in 1 to `maxDocuments` files of `sources`, in text order with repeats.
    QStringList rareTerms(const QString &text, const QList<Source> &sources, int maxDocuments) const;
    // The number of distinct paths with a chunk that matches the full-text expression.
    qint64 countDocuments(const QString &match, const QList<Source> &sources) const;
    // At most `limit` files, the most recently modified first, each with the first 1,500
    // characters of one of its chunks longer than 300. Equal paths in two sources count once.
    QList<RecentExcerpt> recentExcerpts(const QList<Source> &sources, int limit) const;
    // "en" and "de" as far as a sample of the chunks is written in them, the more frequent first.
    QStringList detectLanguages(const QList<Source> &sources) const;

    static const QSet<QString> &englishMarkers();
    static const QSet<QString> &germanMarkers();

    // Tokens and terms as the index folds them.
    static QStringList tokenize(const QString &text);
    static QStringList extractTerms(const QString &query);
    static QString stem(const QString &term);
    static bool covers(const QString &term, const QSet<QString> &tokens);

    // The file types the index reads: the knowledge text files but ".env", and PDF.
    static const QSet<QString> &indexedExtensions();
    // Every indexable file below `root` by its relative path ("/"-separated).
    static QHash<QString, FileStamp> scan(const QString &root);
    static QList<Chunk> chunkFile(const QString &path);
    static QStringList pdfPageTexts(const QString &path);

private:
    mutable std::mutex m_lock;  // held by every use of the database
    std::mutex m_syncLock;  // held by a synchronisation from start to end
    std::unique_ptr<SearchDatabase> m_database;  // null while closed
};
