/*
 * Tests the SQLite index behind the knowledge search: how it follows a folder, what it does after
 * refused writes, damaged databases and a killed process, and how it ranks, filters and cites
 * hits. Tests write notes, synchronise and then judge the result by the counts returned, by
 * searches or by querying the tables directly. The tables files and chunks have to agree after a
 * sync, which verifyConsistent() checks against the notes on disk. The program has its own main()
 * because the kill test starts the same binary again as the process to be killed.
 */
#include "indexrows.h"
#include "knowledgesearchtext.h"
#include "notesfolder.h"
#include "searchindex.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {

// Makes main() act as the child of killedDuringABatch() in place of running the tests.
const char syncArgument[] = "--sync-until-killed";

// An index in a fresh data folder over one notes folder.
struct Fixture {
    // The order of the members matters. They are set up from top to bottom, and database needs
    // data, index needs database and source needs notes. They are destroyed in reverse, so the
    // index is closed before the data folder is removed.
    NotesFolder notes;
    QTemporaryDir data;
    QString database = data.filePath(QStringLiteral("knowledge/search.sqlite"));
    std::unique_ptr<SearchIndex> index = std::make_unique<SearchIndex>(database);
    SearchIndex::Source source{QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("Notes"),
                               notes.root()};

    // A sync writes only what changed since the last one, so the counts a test expects depend on
    // the calls before it.
    SearchIndex::SyncResult sync()
    {
        return index->index(source);
    }
    // The old index is closed first. With the assignment alone the new one would be opened while
    // the old one still held the database.
    void reopen()
    {
        index.reset();
        index = std::make_unique<SearchIndex>(database);
    }
    QStringList files() const
    {
        // Reads the table itself, so it also shows files that no search can return. SQL promises
        // no order without ORDER BY, hence the sort.
        QStringList paths = IndexRows::query(database, QStringLiteral("SELECT path FROM files"));
        paths.sort();
        return paths;
    }
    QStringList chunkedFiles() const
    {
        // A file has a row for each of its chunks, so the paths are made distinct.
        QStringList paths = IndexRows::query(database, QStringLiteral("SELECT DISTINCT path FROM chunks"));
        paths.sort();
        return paths;
    }
    // "path:line" of each hit.
    QStringList found(const QString &query, int limit = 8, int perFile = 2,
                      const std::optional<QString> &filter = std::nullopt) const
    {
        // Keeps the order of the ranking; tests that expect several places sort them before
        // comparing.
        QStringList places;
        for (const SearchIndex::Hit &hit : index->search(query, {source}, limit, perFile, filter))
            places.append(hit.path + QLatin1Char(':') + QString::number(hit.line));
        return places;
    }
};

// The braces fill SyncResult by position. result(1, 2, 4) means one file written, two removed,
// four seen in the folder and none failed.
SearchIndex::SyncResult result(int reindexed, int removed, int scanned, int failed = 0)
{
    return {reindexed, removed, scanned, failed};
}

// Every chunk belongs to a file row, and every file row of a file with text under `root` has
// its chunks.
void verifyConsistent(const QString &database, const QString &root)
{
    // Checks the first direction: chunks without a file row would still be found by a search,
    // though a sync would no longer know of their file.
    const QStringList orphans = IndexRows::query(
        database,
        QStringLiteral("SELECT DISTINCT source, path FROM chunks WHERE NOT EXISTS "
                       "(SELECT 1 FROM files WHERE files.source = chunks.source AND files.path = chunks.path)"));
    // On failure the macro returns from this helper only. The failure is recorded, but the calling
    // test goes on.
    QVERIFY2(orphans.isEmpty(), qPrintable(orphans.join(QLatin1Char(' '))));
    const QStringList chunked = IndexRows::query(database, QStringLiteral("SELECT DISTINCT path FROM chunks"));
    for (const QString &path : IndexRows::query(database, QStringLiteral("SELECT path FROM files"))) {
        // Chunks the file on disk again to learn what to expect: a file without text, such as
        // blank.md, has a row but no chunks. Paths are compared without their source, so each file
        // with a row must also exist under root.
        const bool hasText = !SearchIndex::chunkFile(root + QLatin1Char('/') + path).isEmpty();
        QVERIFY2(chunked.contains(path) == hasText, qPrintable(path));
    }
}

// Repeats the note 1 to 7 times so that the files differ in length: i = 6 gives seven copies, i =
// 7 one again.
QByteArray prose(int i)
{
    return QStringLiteral("# Note %1\n\nThe quarterly plan number %1 lists budgets, hiring and travel.\n"
                          "## Details\nEach line repeats the topic %1 in other words.\n")
        .arg(i)
        .repeated(1 + i % 7)
        .toUtf8();
}

// The child: indexes a large folder, reporting each batch, until it is killed.
int syncUntilKilled(const QString &database, const QString &root)
{
    SearchIndex index(database);
    const SearchIndex::Source source{QStringLiteral("K"), QStringLiteral("Killed"), root};
    int batches = 0;
    // stdout is a pipe to the parent and therefore buffered in blocks. Without the flush the
    // reports would reach the parent late and in bulk, and the kill would not fall where the test
    // wants it.
    index.index(source, [&](int, int) {
        std::printf("batch %d\n", ++batches);
        std::fflush(stdout);
    });
    // Tells the parent that the sync ended before the kill, which makes the run useless for the
    // test.
    std::printf("finished\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void syncFollowsTheFolder()
    {
        Fixture f;
        f.notes.write(QStringLiteral("a.md"), "# Alpha\nalpha one\n## More\nalpha two");
        f.notes.write(QStringLiteral("b.md"), "bravo old text");
        f.notes.write(QStringLiteral("c.txt"), "charlie");
        f.notes.write(QStringLiteral("binary.md"), QByteArray("bin\0ary", 7));
        f.notes.write(QStringLiteral("blank.md"), "  \n\n");
        NotesFolder outside;
        outside.write(QStringLiteral("secret.md"), "alpha password");
        f.notes.link(QStringLiteral("linked"), outside.root());
        // Five files: the link to a folder outside is not followed, so secret.md is not counted.
        // binary.md and blank.md count as written although they give no chunks, and their rows
        // keep the next sync from reading them again.
        QCOMPARE(f.sync(), result(5, 0, 5));
        QCOMPARE(f.files(), QStringList({"a.md", "b.md", "binary.md", "blank.md", "c.txt"}));
        QCOMPARE(f.chunkedFiles(), QStringList({"a.md", "b.md", "c.txt"}));  // read, but nothing to store
        // The -wal file shows that the database uses write-ahead logging.
        QVERIFY(QFile::exists(f.database + QStringLiteral("-wal")));

        // Nothing changed: nothing read, no progress.
        int progressCalls = 0;
        QCOMPARE(f.index->index(f.source, [&](int, int) { ++progressCalls; }), result(0, 0, 5));
        QCOMPARE(progressCalls, 0);

        // A millisecond's drift of the clock is no change; two are.
        f.notes.setModified(QStringLiteral("c.txt"), 1'700'000'000, 0);
        QCOMPARE(f.sync(), result(1, 0, 5));
        // The first time set was stored by the sync above. 0.5 ms from it is within the tolerance,
        // 2.5 ms is not. The text stays the same throughout, so the time is the only sign of a
        // change.
        f.notes.setModified(QStringLiteral("c.txt"), 1'700'000'000, 500'000);
        QCOMPARE(f.sync(), result(0, 0, 5));
        f.notes.setModified(QStringLiteral("c.txt"), 1'700'000'000, 2'500'000);
        QCOMPARE(f.sync(), result(1, 0, 5));

        // A changed file's chunks are replaced, not added to.
        f.notes.write(QStringLiteral("b.md"), "bravo new words");
        f.notes.setModified(QStringLiteral("b.md"), 1'700'000'000, 0);
        QCOMPARE(f.sync(), result(1, 0, 5));
        // Chunks left from the old version would show up here as another hit or in the search for
        // "old" below.
        QCOMPARE(f.found(QStringLiteral("bravo")), QStringList{QStringLiteral("b.md:1")});
        QVERIFY(f.found(QStringLiteral("old")).isEmpty());

        // A move is a removal and a new file in the same run; a deletion takes the rows away.
        QVERIFY(QDir().mkpath(f.notes.path(QStringLiteral("d"))));
        QVERIFY(QFile::rename(f.notes.path(QStringLiteral("c.txt")), f.notes.path(QStringLiteral("d/c.txt"))));
        f.notes.remove(QStringLiteral("a.md"));
        // Written is d/c.txt, removed are a.md and the former c.txt, and four files are left in
        // the folder.
        QCOMPARE(f.sync(), result(1, 2, 4));
        QCOMPARE(f.files(), QStringList({"b.md", "binary.md", "blank.md", "d/c.txt"}));
        QCOMPARE(f.found(QStringLiteral("charlie")), QStringList{QStringLiteral("d/c.txt:1")});
        QVERIFY(f.found(QStringLiteral("alpha")).isEmpty());
        verifyConsistent(f.database, f.notes.root());

        // A root that is gone scans as empty: everything of it is removed.
        f.source.root = f.notes.path(QStringLiteral("gone"));
        // The four rows include those of binary.md and blank.md, which have no chunks to delete.
        QCOMPARE(f.sync(), result(0, 4, 0));
        QVERIFY(f.files().isEmpty());
    }

    void writesFortyFilesABatch()
    {
        Fixture f;
        // 85 files make two full batches and a rest of 5. The callback gets the running total
        // after each batch, so the last call is 85 of 85.
        for (int i = 0; i < 85; ++i)
            f.notes.write(QStringLiteral("notes/%1.md").arg(i), prose(i));
        QList<std::pair<int, int>> calls;
        QCOMPARE(f.index->index(f.source,
                                [&](int done, int total) {
                                    calls.append({done, total});
                                }),
                 result(85, 0, 85));
        QCOMPARE(calls, (QList<std::pair<int, int>>{{40, 85}, {80, 85}, {85, 85}}));
        verifyConsistent(f.database, f.notes.root());
    }

    // Two synchronisations of one source at once (a folder event during a sync) write each file once.
    void concurrentSyncsWriteEachFileOnce()
    {
        Fixture f;
        for (int i = 0; i < 200; ++i)
            f.notes.write(QStringLiteral("n%1.md").arg(i), prose(i));
        // Both runs use the same SearchIndex object. How they divide the files is open, so only
        // the sum is checked: a file written by both would take it above 200. result() waits for
        // its run, so both have ended before the tables are read.
        QFuture<SearchIndex::SyncResult> first = QtConcurrent::run([&] { return f.sync(); });
        QFuture<SearchIndex::SyncResult> second = QtConcurrent::run([&] { return f.sync(); });
        QCOMPARE(first.result().reindexed + second.result().reindexed, 200);
        verifyConsistent(f.database, f.notes.root());
        qint64 chunks = 0;
        // Chunking the files afresh gives the number of rows there should be. A file stored twice
        // would exceed it even if the table of files looked right.
        for (int i = 0; i < 200; ++i)
            chunks += SearchIndex::chunkFile(f.notes.path(QStringLiteral("n%1.md").arg(i))).size();
        QCOMPARE(IndexRows::query(f.database, QStringLiteral("SELECT count(*) FROM chunks")),
                 QStringList{QString::number(chunks)});
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("quotes and query syntax") << QStringLiteral("say \"hi\" AND (x OR y*)^:.md");
        QTest::newRow("no token at all") << QStringLiteral("_-_.md");
        QTest::newRow("non-Latin") << QStringLiteral("Заметки/会议.md");
        QTest::newRow("a path that is a prefix of another") << QStringLiteral("plan.md");
    }
    // A changed file's rows are found by its path whatever the path holds.
    void paths()
    {
        QFETCH(QString, path);
        Fixture f;
        f.notes.write(path, "first version");
        // This path begins with "plan.md" and also ends in it, so finding rows by a prefix or by
        // the words of a path would hit the wrong file.
        f.notes.write(QStringLiteral("plan.md.bak/plan.md"), "other first");
        QCOMPARE(f.sync().failed, 0);
        // The new text is longer, so the file differs in size even if both writes fall within the
        // tolerance for the time.
        f.notes.write(path, "second version, longer");
        f.notes.remove(QStringLiteral("plan.md.bak/plan.md"));
        f.sync();
        QCOMPARE(f.found(QStringLiteral("version")), QStringList{path + QStringLiteral(":1")});
        // Both old texts held "first". One was replaced and one deleted, so a hit here would mean
        // that rows were left behind.
        QVERIFY(f.found(QStringLiteral("first")).isEmpty());
        verifyConsistent(f.database, f.notes.root());
    }

    void otherSchemasAreEmptied_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("schema 1") << QStringLiteral("INSERT INTO meta VALUES('schema', '1')");
        QTest::newRow("schema 2, whole runs of CJK") << QStringLiteral("INSERT INTO meta VALUES('schema', '2')");
        QTest::newRow("no schema row") << QString();
    }
    void otherSchemasAreEmptied()
    {
        QFETCH(QString, setup);
        Fixture f;
        f.notes.write(QStringLiteral("a.md"), "alpha");
        // The index is closed before its files are deleted. The -wal and -shm files have to go as
        // well, or SQLite could meet an old log beside the new database.
        f.index.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(f.database + suffix);
        // A database of another layout, made by hand with a row for a.md but no chunks. Were the
        // row kept, the index would claim a file whose text it cannot find. Opening has to empty
        // the table, and the sync below then writes a.md.
        IndexRows::exec(f.database,
                        QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
                                       "CREATE TABLE files(source TEXT, path TEXT, mtime REAL, size INTEGER);"
                                       "INSERT INTO files VALUES('%1', 'a.md', 1e12, 5);")
                            .arg(f.source.id));
        if (!setup.isEmpty())
            IndexRows::exec(f.database, setup);
        f.reopen();
        QVERIFY(f.index->isOpen());
        QVERIFY(f.files().isEmpty());
        // Opening stores the current number, whether the row held 1 or 2 or was absent.
        QCOMPARE(IndexRows::query(f.database, QStringLiteral("SELECT value FROM meta WHERE key = 'schema'")),
                 QStringList{QStringLiteral("3")});
        QCOMPARE(f.sync(), result(1, 0, 1));
    }

    void damagedDatabaseIsMadeAfresh_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a database") << QByteArray("these are no pages of SQLite at all").repeated(300);
        // The 16 bytes are the signature at the start of an SQLite file, given with a length to
        // keep their closing zero. The start looks like a database, so the damage shows only in
        // what follows.
        QTest::newRow("a header and garbage") << QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\x5a');
    }
    void damagedDatabaseIsMadeAfresh()
    {
        QFETCH(QByteArray, bytes);
        Fixture f;
        f.notes.write(QStringLiteral("a.md"), "alpha");
        f.sync();
        f.index.reset();
        // All three files are overwritten, so the log holds nothing from which the old content
        // could be restored.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile file(f.database + suffix);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        f.reopen();
        QVERIFY(f.index->isOpen());
        // The notes themselves are untouched, so a fresh database only costs reading the one file
        // again.
        QCOMPARE(f.sync(), result(1, 0, 1));
        QCOMPARE(f.found(QStringLiteral("alpha")), QStringList{QStringLiteral("a.md:1")});
    }

    void unusableDatabaseLeavesTheIndexClosed()
    {
        Fixture f;
        f.index.reset();
        QVERIFY(QFile::remove(f.database));
        QFile::remove(f.database + QStringLiteral("-wal"));
        QFile::remove(f.database + QStringLiteral("-shm"));
        // The folder is not empty, so it cannot simply be deleted to make room for a database.
        QVERIFY(QDir().mkpath(f.database + QStringLiteral("/inside")));  // a folder where the file should be
        f.notes.write(QStringLiteral("a.md"), "alpha");
        f.reopen();
        QVERIFY(!f.index->isOpen());
        // A closed index returns zeros and does not count the folder's files, although a.md is
        // there. Searching and removing a source have to work without a database too.
        QCOMPARE(f.sync(), result(0, 0, 0));
        QVERIFY(f.found(QStringLiteral("alpha")).isEmpty());
        f.index->removeSource(f.source.id);
        QVERIFY(QFileInfo(f.database + QStringLiteral("/inside")).isDir());  // left as it was
    }

    void failedWriteIsTriedAgain_data()
    {
        QTest::addColumn<bool>("indexedBefore");
        QTest::newRow("a new file") << false;
        QTest::newRow("a changed file") << true;
    }
    // The trigger refuses one file's row in the middle of a sync. The test checks that the other
    // files get in, that b.md keeps its former state as a whole and that the next sync tries it
    // again.
    void failedWriteIsTriedAgain()
    {
        QFETCH(bool, indexedBefore);
        Fixture f;
        f.notes.write(QStringLiteral("a.md"), "alpha");
        f.notes.write(QStringLiteral("b.md"), "bravo before");
        f.notes.write(QStringLiteral("c.md"), "charlie");
        if (indexedBefore) {
            QCOMPARE(f.sync(), result(3, 0, 3));
            f.notes.write(QStringLiteral("b.md"), "bravo after the change");
            f.notes.write(QStringLiteral("c.md"), "charlie changed");
        }
        // As a full disk would, the database refuses the file's row.
        IndexRows::exec(f.database,
                        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON files WHEN NEW.path = 'b.md' "
                                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // On a first sync a.md and c.md are written. On a second one a.md is unchanged, so only
        // c.md is. b.md counts as failed both times.
        const int written = indexedBefore ? 1 : 2;
        QCOMPARE(f.sync(), result(written, 0, 3, 1));
        QCOMPARE(f.found(QStringLiteral("charlie")), QStringList{QStringLiteral("c.md:1")});  // the others are in
        // The old text of b.md must still be found if there was one, and no chunks may stay if
        // there was none. So a file's chunks and its row have to be replaced together or not at
        // all.
        QCOMPARE(f.found(QStringLiteral("before")),
                 indexedBefore ? QStringList{QStringLiteral("b.md:1")} : QStringList());
        verifyConsistent(f.database, f.notes.root());

        IndexRows::exec(f.database, QStringLiteral("DROP TRIGGER refuse"));
        // Only b.md is written. Its row is missing or still describes the old version, so it is
        // seen as changed, while the other two are not read again.
        QCOMPARE(f.sync(), result(1, 0, 3));
        QCOMPARE(f.found(QStringLiteral("bravo")), QStringList{QStringLiteral("b.md:1")});
        // The word is gone only where b.md was changed. In the row "a new file" the text still
        // says "bravo before", so it has to be found.
        QVERIFY(f.found(QStringLiteral("before")).isEmpty() == indexedBefore);
        verifyConsistent(f.database, f.notes.root());
    }

    void killedDuringABatch_data()
    {
        QTest::addColumn<int>("batches");  // reported before the kill
        // 800 files at 40 a batch make 20 batches, so even after 12 of them 320 files are left for
        // the kill to interrupt.
        for (int batches : {1, 5, 12})
            QTest::addRow("after %d batches", batches) << batches;
    }
    void killedDuringABatch()
    {
        QFETCH(int, batches);
        NotesFolder notes;
        const int fileCount = 800;
        // Each note is repeated another 20 times to make a batch take longer. With short notes the
        // sync could end before the kill arrives.
        for (int i = 0; i < fileCount; ++i)
            notes.write(QStringLiteral("folder%1/note%2.md").arg(i % 9).arg(i), prose(i).repeated(20));
        QTemporaryDir data;
        const QString database = data.filePath(QStringLiteral("search.sqlite"));

        QProcess child;
        // stdout stays captured, as the reports are counted from it, while the child's error
        // messages go to the test's own error output.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program. With its name these make the four arguments that main() looks
        // for, in the order it reads them: marker, database, root.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(syncArgument), database, notes.root()});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // Counts in all the output so far, since one read may bring part of a line or several
        // lines. The loop also ends on "finished": a sync that was too fast then fails with its
        // own message and not by waiting for more output.
        while (output.count("batch ") < batches && !output.contains("finished")) {
            QVERIFY2(child.waitForReadyRead(60000), "the child stopped reporting");
            output += child.readAllStandardOutput();
        }
        QVERIFY2(!output.contains("finished"), "the sync ended before the kill");
        child.kill();  // SIGKILL, in the middle of chunking or writing the next batch
        QVERIFY(child.waitForFinished(30000));
        // A killed process counts as crashed. A normal exit would mean that the child ended by
        // itself.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        verifyConsistent(database, notes.root());
        const int kept = int(IndexRows::query(database, QStringLiteral("SELECT path FROM files")).size());
        // A batch is reported after it is committed, so what was reported must have survived: at
        // least 200 files after 5 batches. More are possible, as the child runs on until the
        // signal arrives.
        QVERIFY(kept >= 40 * batches);
        QVERIFY(kept < fileCount);

        // The next sync writes what the killed one did not, and the index ends as a fresh one would.
        SearchIndex index(database);
        // The id has to be the child's "K", since rows belong to a source by its id. Under another
        // one the kept files would not count as known.
        const SearchIndex::Source source{QStringLiteral("K"), QStringLiteral("Killed"), notes.root()};
        // If 240 files were kept, 560 are written now, and none of the kept ones is read again.
        QCOMPARE(index.index(source), result(fileCount - kept, 0, fileCount));
        verifyConsistent(database, notes.root());
        QTemporaryDir freshData;
        const QString freshDatabase = freshData.filePath(QStringLiteral("search.sqlite"));
        QCOMPARE(SearchIndex(freshDatabase).index(source), result(fileCount, 0, fileCount));
        // Row ids depend on the order of writing and differ between the two databases, so the
        // content is compared, sorted by that same content.
        const QString rows
            = QStringLiteral("SELECT path, line, heading, title, body FROM chunks ORDER BY path, line, body");
        QCOMPARE(IndexRows::query(database, rows), IndexRows::query(freshDatabase, rows));
    }

    void removeSourceLeavesTheOthers()
    {
        Fixture f;
        f.notes.write(QStringLiteral("a.md"), "shared word alpha");
        NotesFolder other;
        other.write(QStringLiteral("b.md"), "shared word bravo");
        const SearchIndex::Source second{QStringLiteral("22222222-2222-2222-2222-222222222222"),
                                         QStringLiteral("Other"), other.root()};
        // Only the first source is indexed here. The second has notes on disk but no rows yet, so
        // searching it finds nothing until it is indexed below.
        f.sync();
        // Searched while only the first source has rows, and again once the second has them.
        QVERIFY(f.index->search(QStringLiteral("shared"), {second}, 8, 2).isEmpty());
        f.index->index(second);
        QCOMPARE(f.index->search(QStringLiteral("shared"), {second}, 8, 2).size(), 1);
        // value(0) gives a default hit for an empty list, so a missing hit fails the comparison
        // and does not read past the end.
        QCOMPARE(f.index->search(QStringLiteral("shared"), {f.source}, 8, 2).value(0).source, f.source);
        QCOMPARE(f.index->search(QStringLiteral("shared"), {f.source, second}, 8, 2).size(), 2);
        f.index->removeSource(f.source.id);
        // Both sources are still asked for, so the first one's hit is missing because its rows are
        // gone and not because it was filtered out.
        const QList<SearchIndex::Hit> hits = f.index->search(QStringLiteral("shared"), {f.source, second}, 8, 2);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].source, second);
        QCOMPARE(IndexRows::query(f.database, QStringLiteral("SELECT path FROM files")), QStringList{"b.md"});
    }

    void rankedHitsWithContext()
    {
        Fixture f;
        // Lines are counted from the top of the file, front matter included: the title block is 1
        // to 3, the heading 4 and the line about the rewrite 8.
        f.notes.write(QStringLiteral("Meetings/2024-05 kickoff.md"),
                      "---\ntitle: Kickoff\n---\n# Decisions\n\nWe met on Monday.\n\n"
                      "  The login rewrite is postponed until June.  \nOwner: Dana\nBudget unchanged\nNext review\n");
        f.notes.write(QStringLiteral("ideas.md"), "login login login login ideas for later");
        f.notes.write(QStringLiteral("other.md"), "nothing relevant here");
        f.sync();
        const QList<SearchIndex::Hit> hits = f.index->search(QStringLiteral("login rewrite"), {f.source}, 8, 2);
        QCOMPARE(hits.size(), 2);
        const SearchIndex::Hit &best = hits[0];
        QCOMPARE(best.path, QStringLiteral("Meetings/2024-05 kickoff.md"));  // both terms beat one term often
        QCOMPARE(best.line, 8);
        QCOMPARE(best.text, QStringLiteral("The login rewrite is postponed until June."));
        QCOMPARE(best.heading, QStringLiteral("Decisions"));
        QCOMPARE(best.coverage, 1.0);
        QVERIFY(!best.isPDF);
        QList<SearchIndex::ContextLine> context{{6, QStringLiteral("We met on Monday.")},
                                                {9, QStringLiteral("Owner: Dana")},
                                                {10, QStringLiteral("Budget unchanged")},
                                                {11, QStringLiteral("Next review")}};
        QCOMPARE(best.context, context);  // two lines before, three after, blank ones left out
        QCOMPARE(hits[1].path, QStringLiteral("ideas.md"));
        // ideas.md holds one of the two terms: 1 / 2. Repeating it four times raises neither its
        // coverage nor its rank above the note with both.
        QCOMPARE(hits[1].coverage, 0.5);
        QVERIFY(hits[0].score > hits[1].score);
        QCOMPARE(best.source, f.source);
    }

    void longLinesAreCut()
    {
        Fixture f;
        // 500 characters but 1,000 bytes in UTF-8, so a cut by bytes would give other sizes. The
        // hit's line has 507 characters and is cut to 400, the context line to 300.
        const QString line = QStringLiteral("é").repeated(500);
        f.notes.write(QStringLiteral("a.md"), (QStringLiteral("target ") + line + QLatin1Char('\n') + line).toUtf8());
        f.sync();
        const QList<SearchIndex::Hit> hits = f.index->search(QStringLiteral("target"), {f.source}, 8, 2);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].text.size(), 400);
        QCOMPARE(hits[0].context.size(), 1);
        QCOMPARE(hits[0].context[0].text.size(), 300);
    }

    void limits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("perFile");
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("fromBig");  // hits from the file with many strong chunks
        // big.md has three matching chunks and ten small files have one each. At 2 a file the 8
        // hits are two from big.md and six small ones; at 5 a file big.md gives all three it has
        // and five small ones follow.
        QTest::newRow("8, 2 a file") << 8 << 2 << 8 << 2;
        QTest::newRow("3, 1 a file") << 3 << 1 << 3 << 1;
        QTest::newRow("8, 5 a file") << 8 << 5 << 8 << 3;
        QTest::newRow("no hits wanted") << 0 << 2 << 0 << 0;
        QTest::newRow("none from any file") << 8 << 0 << 0 << 0;
    }
    void limits()
    {
        QFETCH(int, limit);
        QFETCH(int, perFile);
        QFETCH(int, hits);
        QFETCH(int, fromBig);
        Fixture f;
        // Each heading starts a chunk, and three times "zebra" in a short text ranks above once in
        // a longer line. big.md therefore comes first, and only the limit per file keeps its share
        // down.
        f.notes.write(QStringLiteral("big.md"),
                      "# One\nzebra zebra zebra\n# Two\nzebra zebra zebra\n# Three\nzebra zebra zebra\n");
        for (int i = 0; i < 10; ++i)
            f.notes.write(QStringLiteral("small%1.md").arg(i), "a zebra among many other words in a longer line");
        f.sync();
        const QList<SearchIndex::Hit> found = f.index->search(QStringLiteral("zebra"), {f.source}, limit, perFile);
        QCOMPARE(found.size(), hits);
        QCOMPARE(std::count_if(found.begin(), found.end(),
                               [](const SearchIndex::Hit &hit) { return hit.path == QLatin1String("big.md"); }),
                 fromBig);
    }

    // A file pattern or a source that the 200 best rows of the whole index miss is still found.
    void filtersApplyBeforeTheLimit()
    {
        Fixture f;
        // With 250 strong files the 200 best rows are all theirs. A filter applied to those rows
        // afterwards would find neither the weak file nor the other source.
        for (int i = 0; i < 250; ++i)
            f.notes.write(QStringLiteral("strong/%1.md").arg(i), "kiwi kiwi kiwi");
        f.notes.write(QStringLiteral("weak/pdf-notes/a.md"),
                      "one kiwi among a great many other words that make this chunk long and its match weak");
        f.sync();
        NotesFolder other;
        other.write(QStringLiteral("b.md"), "one kiwi among a great many other words that make this chunk long");
        const SearchIndex::Source second{QStringLiteral("B"), QStringLiteral("Other"), other.root()};
        f.index->index(second);

        // Proves the premise: without a pattern the weak file is not among the first 200 hits, at
        // one hit a file.
        QVERIFY(!f.found(QStringLiteral("kiwi"), 200, 1).contains(QStringLiteral("weak/pdf-notes/a.md:1")));
        QCOMPARE(f.found(QStringLiteral("kiwi"), 8, 2, QStringLiteral("*.pdf")),
                 QStringList{QStringLiteral("weak/pdf-notes/a.md:1")});
        const QList<SearchIndex::Hit> hits = f.index->search(QStringLiteral("kiwi"), {second}, 8, 2);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].source, second);
    }

    void pathFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"Docs/Über.md:1", "docs.md:1", "pdf-notes/a.md:1", "scan.pdf:1"};
        // The pattern is not a glob. What counts of "*.pdf" is "pdf", which is found in the name
        // of a folder as well as in an ending.
        QTest::newRow("*.pdf") << QStringLiteral("*.pdf") << QStringList{"pdf-notes/a.md:1", "scan.pdf:1"};
        QTest::newRow("folded") << QStringLiteral("UBER") << QStringList{"Docs/Über.md:1"};
        // The slash still counts: docs.md begins with the same letters but has no slash after
        // them, so it stays out.
        QTest::newRow("folder") << QStringLiteral("docs/*") << QStringList{"Docs/Über.md:1"};
        // Without stars, dots and blanks nothing is left to filter by. That has to mean all files,
        // not none.
        QTest::newRow("only a star") << QStringLiteral("*") << all;
        QTest::newRow("only a dot") << QStringLiteral(" . ") << all;
        QTest::newRow("nothing matches") << QStringLiteral("nowhere") << QStringList();
    }
    void pathFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        Fixture f;
        f.notes.write(QStringLiteral("Docs/Über.md"), "walrus");
        f.notes.write(QStringLiteral("docs.md"), "walrus");
        f.notes.write(QStringLiteral("pdf-notes/a.md"), "walrus");
        f.notes.writePdf(QStringLiteral("scan.pdf"), {{QStringLiteral("walrus")}});
        f.sync();
        QStringList places = f.found(QStringLiteral("walrus"), 8, 2, filter);
        places.sort();
        QCOMPARE(places, found);
    }

    // A file pattern passes over other files' rows by row id; the rows of each file move as they
    // are rewritten, moved, refused or removed.
    void pathFilterFollowsChanges()
    {
        Fixture f;
        f.notes.write(QStringLiteral("docs/a.md"), "walrus one");
        f.notes.write(QStringLiteral("notes/b.md"), "walrus two");
        NotesFolder other;
        // The same path exists in both sources, so keeping rows apart by path alone would mix the
        // two up.
        other.write(QStringLiteral("docs/a.md"), "walrus elsewhere");
        const SearchIndex::Source second{QStringLiteral("B"), QStringLiteral("Other"), other.root()};
        f.sync();
        f.index->index(second);
        // Searches the first source only, with a pattern that picks the docs folder. The places
        // are sorted because the rank of similar texts is not the point here.
        const auto inDocs = [&](const QString &query) {
            QStringList places = f.found(query, 8, 2, QStringLiteral("docs"));
            places.sort();
            return places;
        };
        QCOMPARE(inDocs(QStringLiteral("walrus")), QStringList{QStringLiteral("docs/a.md:1")});

        f.notes.write(QStringLiteral("docs/a.md"), "a walrus changed\n\nwalrus again");
        f.notes.setModified(QStringLiteral("docs/a.md"), 1'700'000'000, 0);
        QVERIFY(QDir().mkpath(f.notes.path(QStringLiteral("docs"))));
        QVERIFY(QFile::rename(f.notes.path(QStringLiteral("notes/b.md")), f.notes.path(QStringLiteral("docs/b.md"))));
        // Written are docs/a.md and docs/b.md, removed is notes/b.md. The other source's docs/a.md
        // does not enter the counts, as sync() covers one source.
        QCOMPARE(f.sync(), result(2, 1, 2));
        QCOMPARE(inDocs(QStringLiteral("walrus")), QStringList({"docs/a.md:1", "docs/b.md:1"}));
        QCOMPARE(inDocs(QStringLiteral("changed")), QStringList{QStringLiteral("docs/a.md:1")});
        // The moved file may no longer be reached through its old folder.
        QVERIFY(f.found(QStringLiteral("walrus"), 8, 2, QStringLiteral("notes")).isEmpty());

        IndexRows::exec(f.database,
                        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON files WHEN NEW.path = "
                                       "'docs/c.md' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        f.notes.write(QStringLiteral("docs/c.md"), "walrus three");
        QCOMPARE(f.sync().failed, 1);
        // The refused file must leave nothing behind that the pattern could lead to. Once the
        // trigger is gone, the next sync brings it in.
        QVERIFY(inDocs(QStringLiteral("three")).isEmpty());
        IndexRows::exec(f.database, QStringLiteral("DROP TRIGGER refuse"));
        QCOMPARE(f.sync(), result(1, 0, 3));
        QCOMPARE(inDocs(QStringLiteral("three")), QStringList{QStringLiteral("docs/c.md:1")});

        // With both sources asked for, the docs/a.md that holds "elsewhere" has to be credited to
        // the second and not to its namesake.
        const QList<SearchIndex::Hit> both
            = f.index->search(QStringLiteral("elsewhere"), {f.source, second}, 8, 2, QStringLiteral("docs"));
        QCOMPARE(both.size(), 1);
        QCOMPARE(both[0].source, second);
        f.index->removeSource(f.source.id);
        QVERIFY(inDocs(QStringLiteral("walrus")).isEmpty());
        QCOMPARE(f.index->search(QStringLiteral("walrus"), {second}, 8, 2, QStringLiteral("docs")).size(), 1);
        // The rows left belong to the second source but are checked against the first one's
        // folder. That works because both have a docs/a.md with text.
        verifyConsistent(f.database, f.notes.root());
    }

    void pdfHitsCiteThePage()
    {
        Fixture f;
        // An ending in capitals must count as a PDF too.
        f.notes.writePdf(QStringLiteral("Manual.PDF"),
                         {{QStringLiteral("Introduction")},
                          {QStringLiteral("Safety"), QStringLiteral("Never open the casing"),
                           QStringLiteral("while the device is charging")}});
        f.sync();
        const QList<SearchIndex::Hit> hits = f.index->search(QStringLiteral("casing"), {f.source}, 8, 2);
        QCOMPARE(hits.size(), 1);
        QVERIFY(hits[0].isPDF);
        // For a PDF the line is the page, so the hit and its context lines all carry the 2,
        // although "casing" stands on the second line of that page.
        QCOMPARE(hits[0].line, 2);
        QCOMPARE(hits[0].heading, QStringLiteral("Page 2"));
        QCOMPARE(hits[0].text, QStringLiteral("Never open the casing"));
        QVERIFY(!hits[0].context.isEmpty());
        for (const SearchIndex::ContextLine &line : hits[0].context)
            QCOMPARE(line.line, 2);
    }

    // The share of terms a hit covers is what its title, heading, path and body hold as tokens.
    void coverageCountsEveryColumn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("body") << QStringLiteral("a.md") << QByteArray("panda api budget");
        QTest::newRow("heading") << QStringLiteral("a.md") << QByteArray("# Budget\npanda");
        QTest::newRow("title from front matter") << QStringLiteral("a.md") << QByteArray("---\ntitle: Api\n---\npanda");
        QTest::newRow("path") << QStringLiteral("budgets/api.md") << QByteArray("panda");
        QTest::newRow("a short term is whole") << QStringLiteral("a.md") << QByteArray("panda apis budgeting");
        QTest::newRow("folded") << QStringLiteral("a.md") << QByteArray("PANDA BÜDGET");
    }
    void coverageCountsEveryColumn()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        Fixture f;
        f.notes.write(path, text);
        f.sync();
        // Two of the words are plurals of what most rows hold, so whether a term counts is up to
        // SearchIndex::covers() and not to plain equality.
        const QString query = QStringLiteral("pandas api budgets");
        const QList<SearchIndex::Hit> hits = f.index->search(query, {f.source}, 8, 2);
        QCOMPARE(hits.size(), 1);
        // Works out the expected share from the index's own chunking and tokenising of the same
        // file, joining the four columns into one set of tokens. The test thereby holds the search
        // to what covers() says; two terms covered out of three give 2 / 3.
        const SearchIndex::Chunk chunk = SearchIndex::chunkFile(f.notes.path(path)).first();
        const QStringList tokens = SearchIndex::tokenize(chunk.title + QLatin1Char(' ') + chunk.heading
                                                         + QLatin1Char(' ') + path + QLatin1Char(' ') + chunk.body);
        const QSet<QString> tokenSet(tokens.begin(), tokens.end());
        const QStringList terms = SearchIndex::extractTerms(query);
        const auto covered = std::count_if(terms.begin(), terms.end(),
                                           [&](const QString &term) { return SearchIndex::covers(term, tokenSet); });
        // The division is the same one of whole numbers on both sides, so the doubles can be
        // compared directly.
        QCOMPARE(hits[0].coverage, double(covered) / double(terms.size()));
    }

    // Words written without spaces: each is found where a note holds it, and not where its
    // characters only stand apart.
    void cjkWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("files");
        const QStringList ja{QStringLiteral("ja.md")};
        const QStringList zh{QStringLiteral("zh.md")};
        const QStringList ko{QStringLiteral("ko.md")};
        QTest::newRow("東京") << QStringLiteral("東京") << ja;
        QTest::newRow("東京都") << QStringLiteral("東京都") << ja;
        QTest::newRow("会議") << QStringLiteral("会議") << ja;
        // zh.md has the Chinese spelling of this word, whose first character is another one, so
        // only ja.md is expected.
        QTest::newRow("予算") << QStringLiteral("予算") << ja;
        QTest::newRow("予算案") << QStringLiteral("予算案") << ja;
        QTest::newRow("メモ") << QStringLiteral("メモ") << ja;
        QTest::newRow("北京") << QStringLiteral("北京") << zh;
        QTest::newRow("图书馆") << QStringLiteral("图书馆") << zh;
        QTest::newRow("讨论") << QStringLiteral("讨论") << zh;
        QTest::newRow("회의") << QStringLiteral("회의") << ko;
        QTest::newRow("회의실") << QStringLiteral("회의실") << ko;
        QTest::newRow("예산") << QStringLiteral("예산") << ko;
        QTest::newRow("a word among others") << QStringLiteral("予算 budget") << ja;
        // The character closes a run of three in cat.md. An index that held only pairs of
        // neighbours would miss it.
        QTest::newRow("one character, at a run's end") << QStringLiteral("猫") << QStringList{QStringLiteral("cat.md")};
        // Letters, a digit and characters without a space between them, in the query as in the
        // note.
        QTest::newRow("a word after Latin letters") << QStringLiteral("Q3売上") << QStringList{QStringLiteral("q3.md")};
        // apart.md has both characters with another one between them, and ja.md has them in two
        // separate words. Matching single characters would return both files.
        QTest::newRow("characters only apart") << QStringLiteral("京会") << QStringList();
        // In apart.md these two are the end of one word and the start of another, with a particle
        // between them.
        QTest::newRow("a word's characters in other words") << QStringLiteral("社議") << QStringList();
        QTest::newRow("Latin is as before") << QStringLiteral("budget") << ja;
    }
    void cjkWords()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, files);
        Fixture f;
        f.notes.write(QStringLiteral("ja.md"), "# 会議メモ\n東京都の会議で予算案を決めた。budget\n");
        f.notes.write(QStringLiteral("zh.md"), "我们在北京图书馆开会，讨论预算。\n");
        f.notes.write(QStringLiteral("ko.md"), "서울 회의실에서 예산 회의를 했다.\n");
        f.notes.write(QStringLiteral("apart.md"), "会社の議題、京と会の字。\n");
        f.notes.write(QStringLiteral("cat.md"), "うちの三毛猫\n");
        f.notes.write(QStringLiteral("q3.md"), "Q3売上の話\n");
        f.sync();
        QStringList found;
        // Takes the part before the first colon, which is the path because no name here contains
        // one. A file can give two hits, so duplicates go before the lists are compared.
        for (const QString &place : f.found(query))
            found.append(place.section(QLatin1Char(':'), 0, 0));
        found.removeDuplicates();
        found.sort();
        QCOMPARE(found, files);
        // The hit is the line that holds the word.
        QString word = query;
        // Keeps only the characters beyond ASCII: "Q3" is dropped from the query with a digit and
        // " budget" from the mixed one, so that the hit's line has to hold the word itself. For
        // the plain Latin query nothing is left, and the check passes for any line.
        word.removeIf([](QChar c) { return c.unicode() < 0x80; });
        for (const SearchIndex::Hit &hit : f.index->search(query, {f.source}, 8, 2))
            QVERIFY2(hit.text.contains(word), qPrintable(hit.text));
        // The tool the model calls finds it alike.
        const QString tool = kbSearch(*f.index, query, std::nullopt, {f.source});
        QCOMPARE(tool.startsWith(QLatin1String("No results")), files.isEmpty());
        for (const QString &file : std::as_const(files))
            QVERIFY2(tool.contains(QLatin1Char('\n') + file + QLatin1Char(':')), qPrintable(tool));
    }

    void queriesWithoutTerms()
    {
        Fixture f;
        f.notes.write(QStringLiteral("a.md"), "anything");
        f.sync();
        // Punctuation alone gives no term to search for, which has to end in an empty list and not
        // in a syntax error from the database.
        QVERIFY(f.found(QStringLiteral("?! -- ...")).isEmpty());
        // An empty list of sources means no source, not all of them.
        QVERIFY(f.index->search(QStringLiteral("anything"), {}, 8, 2).isEmpty());
        // Quotes, OR and NOT have a meaning in SQLite's full-text queries. Typed by a user they
        // must not act as operators, or this query would be malformed.
        QCOMPARE(f.found(QStringLiteral("\"anything\" OR NOT")), QStringList{QStringLiteral("a.md:1")});
    }
};

int main(int argc, char **argv)
{
    // Checked before any test starts. Without this branch the child would run the tests itself and
    // so start children of its own. The strings come from the command line, hence the local
    // encoding.
    if (argc == 4 && qstrcmp(argv[1], syncArgument) == 0) {
        QCoreApplication app(argc, argv);
        return syncUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QGuiApplication app(argc, argv);
    TestSearchIndex test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchindex.moc"
