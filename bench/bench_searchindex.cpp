// The search index against its floor: the same files cut into 40-line chunks and inserted into a
// bare full-text table in one transaction, and the same queries as a plain bm25-ranked MATCH with
// LIMIT 200, through SQLite alone. Every figure is printed beside the floor's, with the ratio.
//
//   bench_searchindex                      generated corpora of 1k and 10k Markdown notes
//   bench_searchindex --corpus DIR         any folder (left unchanged)
//   bench_searchindex --queries FILE       times these queries, one a line ("query<TAB>file pattern"
//                                          for a pattern), instead of queries drawn from the corpus
//   bench_searchindex --generate DIR       only writes the generated 10k corpus into DIR, to reuse
//
// Builds run in child processes of this program, so each peak resident size is its own; each is
// run three times, alternating with the floor's, and the medians are shown.
#include "filechunker.h"
#include "indextokenizer.h"
#include "pdfdocumenttext.h"
#include "searchcorpus.h"
#include "searchindex.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

// The child that builds the index and the later resync in measure both use this source, so the
// resync meets the files under the same key and root.
const SearchIndex::Source sourceFor(const QString &root)
{
    return {QStringLiteral("BENCH"), QStringLiteral("Bench"), root};
}

// Takes the kernel's high-water mark for this whole process, given in kB: a value of 153600
// becomes 150 MiB. Where /proc is not available the result is 0. The mark does not fall again,
// which is why a build needs a process of its own.
double residentPeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // Keeps the first three fields, the averages over 1, 5 and 15 minutes, and drops the process
    // counts after them.
    const QString load
        = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString();
    return QStringLiteral("%1 (%2 CPUs)").arg(load).arg(std::thread::hardware_concurrency());
}

// Decimal megabytes, unlike the resident sizes, which are in MiB.
double megabytes(qint64 bytes)
{
    return double(bytes) / 1e6;
}

// --- the floor ---------------------------------------------------------------------------------

sqlite3 *openPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The journal mode is stored in the database, but the synchronous setting belongs to the
    // connection, so it has to be set again at each open.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

// 40-line windows of a file's bytes, or of a PDF's page texts.
std::vector<QByteArray> floorWindows(const QString &path)
{
    std::vector<QByteArray> windows;
    const auto cut = [&](const QByteArray &text) {
        const QList<QByteArray> lines = text.split('\n');
        // A file of 100 lines gives windows of 40, 40 and 20 lines; mid() stops at the end of the
        // list. An empty file still gives one empty window, because split() returns one empty
        // piece.
        for (qsizetype i = 0; i < lines.size(); i += 40)
            windows.push_back(lines.mid(i, 40).join('\n'));
    };
    // Pages are cut one by one, so a window does not run across a page break. A PDF that cannot be
    // read adds no windows.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        if (const auto contents = PdfDocumentText::read(path)) {
            for (const QString &page : contents->pages)
                cut(page.toUtf8());
        }
        return windows;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        cut(file.readAll());
    return windows;
}

// Expects a statement whose parameters are path and body, in that order, and leaves the
// transaction to the caller. The path is stored exactly as passed, and floorEditSeconds has to
// build the same string to delete the rows again.
void insertWindows(sqlite3_stmt *insert, const QString &path)
{
    const QByteArray name = path.toUtf8();
    for (const QByteArray &window : floorWindows(path)) {
        // SQLITE_STATIC makes SQLite use these buffers without copying them. Both outlive the
        // step, and the next turn binds a new window before stepping again.
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, window.constData(), int(window.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
}

// --- the two builds, each in a child process ---------------------------------------------------

struct Build {
    double seconds = 0;
    // Not reported by the child: measure fills it in afterwards by counting rows in the finished
    // database.
    qint64 chunks = 0;
    qint64 files = 0;
    double peakMiB = 0;
    double databaseMB = 0;
};

// Runs in the child. The printed "name value" lines are what runBuild parses, so their names must
// match there. A single failed file makes the exit code 1, which stops the whole benchmark in the
// parent instead of timing an incomplete index.
int buildIndex(const QString &database, const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    SearchIndex index(database);
    const SearchIndex::SyncResult result = index.index(sourceFor(root));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds %f\nfiles %d\npeak %f\n", seconds, result.reindexed, residentPeakMiB());
    return result.failed == 0 ? 0 : 1;
}

// Runs in the child and prints the same lines as buildIndex. The timed part covers the scan,
// reading and cutting the files, the inserts, the commit and the close, so the floor pays for its
// file access as well.
int buildFloor(const QString &database, const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    const QHash<QString, SearchIndex::FileStamp> files = SearchIndex::scan(root);
    sqlite3 *db = openPlain(database);
    // Both columns are full-text indexed, so a term can also match in the path. The table name is
    // used again by the vocabulary, the search and the edit.
    sqlite3_exec(db, "CREATE VIRTUAL TABLE floor USING fts5(path, body, tokenize = 'unicode61 remove_diacritics 2')",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO floor(path, body) VALUES(?, ?)", -1, &insert, nullptr);
    // Without one transaction around the loop, SQLite would commit after every window, and the
    // floor would mostly measure commits.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        insertWindows(insert, root + QLatin1Char('/') + it.key());
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one. Closing the last connection also moves the write-ahead log into the database, and that
    // time is included.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("seconds %f\nfiles %lld\npeak %f\n", seconds, static_cast<long long>(files.size()), residentPeakMiB());
    return 0;
}

// Gives 0 when the database cannot be read or the query fails, so a zero in the chunks line can
// mean an error as well as an empty table.
qint64 count(const QString &database, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    IndexTokenizer::registerWith(db);  // the index's table needs its tokenizer even to be counted
    sqlite3_stmt *statement = nullptr;
    qint64 n = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        n = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return n;
}

// Pages not yet moved out of the write-ahead log count too. QFileInfo gives size 0 for a missing
// file, so a log that is gone adds nothing.
double databaseMB(const QString &database)
{
    return megabytes(QFileInfo(database).size() + QFileInfo(database + QStringLiteral("-wal")).size());
}

// Starts this same program with --phase, which main handles before its other arguments. The
// child's output is captured for its figures, while its error output goes straight to the
// terminal.
Build runBuild(const char *phase, const QString &database, const QString &root)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--phase"), QString::fromLatin1(phase), database, root});
    // -1 turns off the default 30-second limit, which a large corpus could exceed.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("the %s build failed", phase);
    std::map<QByteArray, double> values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Lines such as "seconds 12.5" split into two parts; the empty piece after the last
        // newline has one and is skipped. A name that was not printed reads as 0 below.
        if (parts.size() == 2)
            values[parts[0]] = parts[1].toDouble();
    }
    Build build;
    build.seconds = values["seconds"];
    build.files = qint64(values["files"]);
    build.peakMiB = values["peak"];
    // Measured here, after the child has ended, so its connections are closed and the files have
    // their final size.
    build.databaseMB = databaseMB(database);
    return build;
}

// The build of median time, with the median peak.
Build median(std::vector<Build> builds)
{
    std::vector<double> peaks;
    for (const Build &build : builds)
        peaks.push_back(build.peakMiB);
    // Peaks are sorted apart from the builds, so the peak shown may come from another run than the
    // time. The list must not be empty.
    std::sort(peaks.begin(), peaks.end());
    std::sort(builds.begin(), builds.end(), [](const Build &a, const Build &b) { return a.seconds < b.seconds; });
    Build middle = builds[builds.size() / 2];
    middle.peakMiB = peaks[peaks.size() / 2];
    return middle;
}

// --- queries -----------------------------------------------------------------------------------

struct Query {
    QString text;
    // Handed to the index's search alone. floorSearch does not read it, so the file pattern class
    // is set against a floor query over the whole corpus.
    std::optional<QString> pattern;
};

struct QueryClass {
    QString name;
    QList<Query> queries;
};

// Terms of the corpus by the number of chunks that hold them, from the floor's vocabulary.
QList<std::pair<QString, qint64>> vocabulary(const QString &floorDatabase)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(floorDatabase).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The table is created in the temp schema, so it leaves the floor's database file as it is.
    // The 'row' type gives one line per term, and since each row of the floor is one window, its
    // doc column counts windows.
    sqlite3_exec(db, "CREATE VIRTUAL TABLE IF NOT EXISTS temp.vocab USING fts5vocab(main, floor, 'row')", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt *statement = nullptr;
    QList<std::pair<QString, qint64>> terms;
    if (sqlite3_prepare_v2(db, "SELECT term, doc FROM temp.vocab", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            terms.append({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                          sqlite3_column_int64(statement, 1)});
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return terms;
}

// A term the stemmer leaves as it is, so its frequency is the frequency that is searched.
bool plainTerm(const QString &term, int minimumLength)
{
    // Also turns down a term that extractTerms would split, change or drop, because the query
    // would then search for something other than the term that was counted.
    if (term.size() < minimumLength || SearchIndex::stem(term) != term
        || SearchIndex::extractTerms(term) != QStringList{term})
        return false;
    return std::none_of(term.begin(), term.end(), [](QChar c) { return c.isDigit(); });
}

// Builds the five classes in two passes over the vocabulary: first in alphabetical order to find
// the rare terms, then by falling frequency for the others. The chunk count comes from the floor,
// as the term counts do, so the thresholds below fit them.
QList<QueryClass> drawnQueries(const QString &floorDatabase, const QString &root, qint64 chunks)
{
    QList<std::pair<QString, qint64>> terms = vocabulary(floorDatabase);
    // Terms of four characters or more are asked for as prefixes: a rare term is one whose prefix
    // query finds few chunks, counted over every term it is the start of.
    std::sort(terms.begin(), terms.end());
    // Needs the terms in alphabetical order, where those sharing a prefix stand together. Counts
    // are added per term, so a chunk holding two of them counts twice and the sum is an upper
    // bound: 2 chunks for one term and 1 for a longer one give 3, which still passes as rare.
    const auto prefixDocuments = [&](const QString &prefix) {
        qint64 documents = 0;
        auto it = std::lower_bound(terms.cbegin(), terms.cend(), std::pair<QString, qint64>{prefix, 0});
        for (; it != terms.cend() && it->first.startsWith(prefix); ++it)
            documents += it->second;
        return documents;
    };
    QSet<QString> rareTerms;
    for (const auto &[term, documents] : std::as_const(terms)) {
        // The cheap tests come first, so that stemming and the prefix walk run for few terms. At
        // most 2000 rare terms are collected.
        if (documents <= 3 && rareTerms.size() < 2000 && plainTerm(term, 6) && prefixDocuments(term) <= 3)
            rareTerms.insert(term);
    }
    // From here on prefixDocuments can no longer be used, as the alphabetical order is gone.
    std::sort(terms.begin(), terms.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // A fixed seed, so the same term lists give the same queries on the next run.
    QRandomGenerator random(7);
    // Draws with repetition, so a query can hold the same term twice. An empty list gives an empty
    // result, which becomes an empty query text.
    const auto pick = [&](const QStringList &from, int n) {
        QStringList picked;
        for (int i = 0; i < n && !from.isEmpty(); ++i)
            picked.append(from[random.bounded(int(from.size()))]);
        return picked;
    };
    QStringList rare, common, middle, prefixes;
    for (const auto &[term, documents] : std::as_const(terms)) {
        // In this order the first 20 suitable terms are the most frequent ones.
        if (rareTerms.contains(term))
            rare.append(term);
        else if (common.size() < 20 && plainTerm(term, 4))
            common.append(term);
        // With 10000 chunks this takes terms found in 20 to 500 of them. A term may be in both the
        // common and the middle list.
        if (documents >= chunks / 500 && documents <= chunks / 20 && plainTerm(term, 5))
            middle.append(term);
        // Long terms are cut to their first five characters: "container" would be asked for as
        // "conta". With 10000 chunks the full term must occur in at least 50, so the prefix finds
        // no fewer.
        if (documents >= chunks / 200 && term.size() >= 9) {
            const QString prefix = term.left(5);
            if (plainTerm(prefix, 5) && !prefixes.contains(prefix))
                prefixes.append(prefix);
        }
    }
    QStringList folders;
    // Without the subdirectories flag the iterator stays on the first level, so the file patterns
    // are names of top-level folders.
    QDirIterator top(root, QDir::Dirs | QDir::NoDotAndDotDot);
    while (top.hasNext())
        folders.append(QFileInfo(top.next()).fileName());

    QList<QueryClass> classes{{QStringLiteral("rare terms"), {}},
                              {QStringLiteral("common terms"), {}},
                              {QStringLiteral("5-8-term OR"), {}},
                              {QStringLiteral("prefix terms"), {}},
                              {QStringLiteral("file pattern"), {}}};
    // Every class gets 60 queries. The remainders vary their length evenly: one or two terms for
    // the rare and common classes, five to eight for the OR class.
    for (int i = 0; i < 60; ++i) {
        classes[0].queries.append({pick(rare, 1 + i % 2).join(QLatin1Char(' ')), std::nullopt});
        classes[1].queries.append({pick(common, 1 + i % 2).join(QLatin1Char(' ')), std::nullopt});
        classes[2].queries.append({pick(middle, 5 + i % 4).join(QLatin1Char(' ')), std::nullopt});
        classes[3].queries.append({pick(prefixes, 1).join(QString()), std::nullopt});
        classes[4].queries.append({pick(common, 1).join(QString()), pick(folders, 1).join(QString())});
    }
    return classes;
}

QList<QueryClass> givenQueries(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(file));
    QueryClass given{QStringLiteral("given queries"), {}};
    for (const QString &line : QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // The text before the first tab is the query and the part after it the pattern. A line
        // without a tab gets no pattern, which differs from an empty one.
        given.queries.append({parts[0], parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt});
    }
    return {given};
}

struct Latency {
    double p50 = 0, p95 = 0, p99 = 0;
};

Latency percentiles(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // For 180 values, p50 is the sorted element 90 and p99 element 178. An empty list gives 0
    // instead of reading past its end.
    const auto at
        = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
    return {at(0.50), at(0.95), at(0.99)};
}

// Calls run once per query untimed and then once per timed round, so 3 rounds make 4 calls for
// each query. measure relies on this when it averages the hits. The percentiles are taken over the
// rounds together, not per round.
template <typename Run>
Latency time(const QList<Query> &queries, int rounds, Run run)
{
    for (const Query &query : queries)
        run(query);  // warm the page cache
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        for (const Query &query : queries) {
            QElapsedTimer timer;
            timer.start();
            run(query);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    return percentiles(ms);
}

// The floor's query: the same match expression, ranked by plain bm25.
qint64 floorSearch(sqlite3 *db, const Query &query)
{
    // Quoting keeps a term from being read as an FTS5 operator. Terms of four characters or more
    // get a star and match as prefixes: "deploy" becomes "deploy"*, while "log" has to match as a
    // whole word.
    QStringList quoted;
    for (const QString &term : SearchIndex::extractTerms(query.text))
        quoted.append(QLatin1Char('"') + term + QLatin1Char('"')
                      + (term.size() >= 4 ? QStringLiteral("*") : QString()));
    const QByteArray match = quoted.join(QStringLiteral(" OR ")).toUtf8();
    sqlite3_stmt *statement = nullptr;
    // FTS5's bm25 gives lower values to better matches, so ascending order puts the best first.
    sqlite3_prepare_v2(db,
                       "SELECT path, body, bm25(floor) FROM floor WHERE floor MATCH ? ORDER BY bm25(floor) LIMIT 200",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, match.constData(), int(match.size()), SQLITE_STATIC);
    qint64 bytes = 0;
    // Reading both columns makes SQLite fetch the matching rows, so the floor pays for getting the
    // text and not just for ranking.
    while (sqlite3_step(statement) == SQLITE_ROW)
        bytes += sqlite3_column_bytes(statement, 0) + sqlite3_column_bytes(statement, 1);
    sqlite3_finalize(statement);
    return bytes;
}

// --- resyncs -----------------------------------------------------------------------------------

// The floor of a resync that finds nothing changed: walking the tree and reading each file's size
// and time.
double floorWalkSeconds(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root.toStdString(), error)) {
        // The sum has no meaning of its own; it gives the size and time that are read a use.
        // Symbolic links to files are left out.
        if (entry.is_regular_file(error) && !entry.is_symlink(error))
            total += qint64(entry.file_size(error)) + entry.last_write_time(error).time_since_epoch().count() % 2;
    }
    Q_UNUSED(total);
    return double(timer.nsecsElapsed()) / 1e9;
}

// A median-sized note: the file an edit is timed on.
QString editedFile(const QString &root)
{
    QList<std::pair<qint64, QString>> notes;
    const QHash<QString, SearchIndex::FileStamp> files = SearchIndex::scan(root);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().endsWith(QLatin1String(".md")))
            notes.append({it.value().size, it.key()});
    }
    // Without Markdown notes, some file from the scan stands in; an empty corpus gives an empty
    // name.
    if (notes.isEmpty())
        return files.isEmpty() ? QString() : files.cbegin().key();
    // Sorted by size and then by path, so notes of equal size do not make the choice depend on the
    // hash's order.
    std::sort(notes.begin(), notes.end());
    return notes[notes.size() / 2].second;
}

// The floor of one edit: the file's rows deleted by path and its windows inserted again.
double floorEditSeconds(const QString &database, const QString &root, const QString &relative)
{
    // Opening the database and preparing the statements stay outside the timer. What is timed is
    // the delete, reading and cutting the file again, the inserts and the commit.
    sqlite3 *db = openPlain(database);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO floor(path, body) VALUES(?, ?)", -1, &insert, nullptr);
    sqlite3_stmt *remove = nullptr;
    // A full-text table has no ordinary index on path, so this comparison looks at every row, and
    // its cost grows with the corpus.
    sqlite3_prepare_v2(db, "DELETE FROM floor WHERE path = ?", -1, &remove, nullptr);
    const QString path = root + QLatin1Char('/') + relative;
    const QByteArray name = path.toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_text(remove, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_step(remove);
    insertWindows(insert, path);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_finalize(insert);
    sqlite3_finalize(remove);
    sqlite3_close(db);
    return seconds;
}

// --- output ------------------------------------------------------------------------------------

void row(const char *name, double index, double floor, const char *unit, const QString &goal = {})
{
    // A floor of zero prints the ratio 0.00 instead of dividing by it. The temporary string behind
    // qPrintable lives until the end of the whole call, so the pointer is still valid when printf
    // reads it.
    std::printf("  %-30s %12.3f %12.3f %8.2fx  %s%s\n", name, index, floor, floor > 0 ? index / floor : 0.0, unit,
                goal.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + goal));
}

QString verdict(bool met, const QString &goal)
{
    return QStringLiteral("goal %1: %2").arg(goal, met ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

// The steps build on each other: the databases of the last build round serve the counts, the
// no-change resync, the edit and the searches. The unchanged resync must come before the edit, and
// the floor must be built before queries can be drawn from its vocabulary. Both databases lie in a
// temporary folder that goes away on return.
void measure(const QString &label, const QString &root, const QString &queriesFile)
{
    QTemporaryDir work;
    const QString indexDatabase = work.filePath(QStringLiteral("search.sqlite"));
    const QString floorDatabase = work.filePath(QStringLiteral("floor.sqlite"));
    std::printf("\n== %s: %s\n   load average before: %s\n", qPrintable(label), qPrintable(root),
                qPrintable(loadAverage()));
    std::fflush(stdout);

    // Both builds three times in turn, so that a change in the machine's load falls on both;
    // the medians are shown.
    std::vector<Build> indexBuilds, floorBuilds;
    for (int round = 0; round < 3; ++round) {
        // The side files go with the database, as a leftover log does not belong to a new one.
        // Starting from nothing also matters for the index: with its old database it would find
        // the files already stored and have little to build.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(indexDatabase + suffix);
            QFile::remove(floorDatabase + suffix);
        }
        indexBuilds.push_back(runBuild("index", indexDatabase, root));
        floorBuilds.push_back(runBuild("floor", floorDatabase, root));
    }
    Build index = median(indexBuilds);
    Build floor = median(floorBuilds);
    index.chunks = count(indexDatabase, "SELECT count(*) FROM chunks");
    floor.chunks = count(floorDatabase, "SELECT count(*) FROM floor");
    qint64 bytes = 0;
    const QHash<QString, SearchIndex::FileStamp> files = SearchIndex::scan(root);
    for (const SearchIndex::FileStamp &stamp : files)
        bytes += stamp.size;

    std::printf("  %-30s %12s %12s %9s\n", "", "index", "floor", "ratio");
    std::printf("  %-30s %12lld %12lld\n", "files", static_cast<long long>(index.files),
                static_cast<long long>(floor.files));
    std::printf("  %-30s %12lld %12lld\n", "chunks", static_cast<long long>(index.chunks),
                static_cast<long long>(floor.chunks));
    row("MB read", megabytes(bytes), megabytes(bytes), "MB");
    row("full build", index.seconds, floor.seconds, "s",
        verdict(index.seconds <= 1.5 * floor.seconds, QStringLiteral("at most 1.5x the floor")));
    // The one row where a ratio above 1 means the index is the faster of the two.
    row("files/s", double(index.files) / index.seconds, double(floor.files) / floor.seconds, "files/s");
    row("peak resident", index.peakMiB, floor.peakMiB, "MiB",
        verdict(index.peakMiB < 150, QStringLiteral("under 150 MiB")));
    row("database", index.databaseMB, floor.databaseMB, "MB");

    // Opened in this process on the index the last child left behind. Opening it is outside the
    // timer, so the resync figure covers index() alone.
    SearchIndex search(indexDatabase);
    const SearchIndex::Source source = sourceFor(root);
    QElapsedTimer timer;
    timer.start();
    const SearchIndex::SyncResult unchanged = search.index(source);
    const double resync = double(timer.nsecsElapsed()) / 1e9;
    // Nothing has changed since the build, so a count other than 0 means the figure below includes
    // reading files again.
    if (unchanged.reindexed != 0)
        std::printf("  (the no-change resync re-read %d files)\n", unchanged.reindexed);
    row("no-change resync (floor: walk)", resync, floorWalkSeconds(root), "s",
        verdict(resync < 0.5, QStringLiteral("under 0.5 s")));

    // An edit as the index sees one: the stored time no longer matches the file's.
    const QString edited = editedFile(root);
    {
        // Changing the stored row instead of the file leaves the corpus as it was. This second
        // connection is closed before the timed resync begins.
        sqlite3 *db = openPlain(indexDatabase);
        sqlite3_stmt *touch = nullptr;
        sqlite3_prepare_v2(db, "UPDATE files SET mtime = mtime - 10 WHERE path = ?", -1, &touch, nullptr);
        const QByteArray path = edited.toUtf8();
        sqlite3_bind_text(touch, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_step(touch);
        sqlite3_finalize(touch);
        sqlite3_close(db);
    }
    timer.restart();
    const SearchIndex::SyncResult one = search.index(source);
    const double editSeconds = double(timer.nsecsElapsed()) / 1e9;
    // Exactly the one altered row should be noticed; any other count is printed, since the time
    // would then stand for different work.
    if (one.reindexed != 1)
        std::printf("  (the edited-file resync re-read %d files)\n", one.reindexed);
    row("one edited file (floor: DELETE by path + INSERT)", editSeconds, floorEditSeconds(floorDatabase, root, edited),
        "s");

    const QList<QueryClass> classes
        = queriesFile.isEmpty() ? drawnQueries(floorDatabase, root, floor.chunks) : givenQueries(queriesFile);
    sqlite3 *plain = nullptr;
    sqlite3_open_v2(QFile::encodeName(floorDatabase).constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    std::printf("  search latency, ms (p50 / p95 / p99)\n");
    for (const QueryClass &queryClass : classes) {
        // True for an empty list as well, so a class without queries is skipped too, and the
        // average of hits further down does not divide by zero.
        if (std::all_of(queryClass.queries.begin(), queryClass.queries.end(),
                        [](const Query &query) { return query.text.isEmpty(); })) {
            std::printf("  %-16s (the corpus has no such terms)\n", qPrintable(queryClass.name));
            continue;
        }
        qint64 hits = 0;
        // Hits are summed over the warm-up pass and the three timed rounds, hence the factor 4 in
        // the average: 60 queries make 240 calls.
        const Latency ours = time(queryClass.queries, 3, [&](const Query &query) {
            hits += search.search(query.text, {source}, 8, 2, query.pattern).size();
        });
        const Latency bare = time(queryClass.queries, 3, [&](const Query &query) { floorSearch(plain, query); });
        // Judges p50 and p99; p95 is printed without a goal. With a floor of 2 ms at p50 and 5 ms
        // at p99, the index may take up to 3 ms and 10 ms.
        const bool met = ours.p50 <= 1.5 * bare.p50 && ours.p99 <= 2 * bare.p99;
        std::printf("  %-16s %7.2f / %7.2f / %7.2f   floor %7.2f / %7.2f / %7.2f   ratio %5.2f / %5.2f / %5.2f  %s"
                    "  (e.g. \"%s\"%s, %.1f hits)\n",
                    qPrintable(queryClass.name), ours.p50, ours.p95, ours.p99, bare.p50, bare.p95, bare.p99,
                    ours.p50 / bare.p50, ours.p95 / bare.p95, ours.p99 / bare.p99,
                    qPrintable(verdict(met, QStringLiteral("p50 <= 1.5x, p99 <= 2x"))),
                    qPrintable(queryClass.queries.value(0).text),
                    queryClass.queries.value(0).pattern
                        ? qPrintable(QStringLiteral(" in ") + *queryClass.queries.value(0).pattern)
                        : "",
                    double(hits) / double(4 * queryClass.queries.size()));
    }
    sqlite3_close(plain);
    std::printf("   load average after: %s\n", qPrintable(loadAverage()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    // The child's call has exactly five arguments, counting the program name, and is handled
    // first, so that a build runs without the GUI application and its memory.
    if (argc == 5 && qstrcmp(argv[1], "--phase") == 0) {
        QCoreApplication app(argc, argv);
        const QString database = QString::fromLocal8Bit(argv[3]);
        const QString root = QString::fromLocal8Bit(argv[4]);
        return qstrcmp(argv[2], "index") == 0 ? buildIndex(database, root) : buildFloor(database, root);
    }
    // Must be set before QGuiApplication is created, which picks its platform then. Offscreen lets
    // it start without a display; a platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString corpus;
    QString queries;
    const QStringList arguments = app.arguments();
    // Options are read in pairs, so a last option without a value is ignored, and an unknown one
    // is skipped together with its value. --generate acts as soon as it is met, so what follows it
    // has no effect.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--corpus"))
            corpus = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--queries"))
            queries = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--generate"))
            return SearchCorpus::generate(arguments[i + 1], 10000).markdown > 0 ? 0 : 1;
    }
    if (!corpus.isEmpty()) {
        // The path is made absolute once, so the children, the index's source and the floor's
        // stored paths share the same root.
        measure(QStringLiteral("corpus"), QFileInfo(corpus).absoluteFilePath(), queries);
        return 0;
    }
    // Each generated corpus has its own temporary folder, removed at the end of its turn, so the
    // small one is gone before the large one is written.
    for (const int notes : {1000, 10000}) {
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        const SearchCorpus::Summary summary = SearchCorpus::generate(dir.path(), notes);
        std::printf("\ngenerated in %.1f s: %d Markdown notes (%d with CR LF), %d code files, %d PDF files, %.1f MB\n",
                    double(timer.elapsed()) / 1000.0, summary.markdown, summary.crlf, summary.code, summary.pdf,
                    megabytes(summary.bytes));
        measure(QStringLiteral("%1k notes").arg(notes / 1000), dir.path(), queries);
    }
    return 0;
}
