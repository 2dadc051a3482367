/*
 * Tests FolderWatcher in two ways: a table checks how changed paths map to watched roots, and the
 * other tests alter real temporary folders and wait for signals. A live test attaches a spy to
 * rootsChanged, starts watching, waits for the `watching` signal and then touches files, because a
 * change made earlier might go unseen. Reports carry roots in resolved form, so expected values
 * mostly pass through FolderWatcher::resolved first. Silence is tested by letting a fixed wait run
 * out.
 */
#include "folderwatcher.h"
#include "notesfolder.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Short, so that a test sees a second report soon after the first.
constexpr double latency = 0.2;
// Milliseconds. A wait ends as soon as its signal arrives, so the large value costs time only when
// a report is missing.
constexpr int bound = 10000;

// The 300 ms interval keeps a test that depends on repeated rescans far below `bound`.
FileEventStream::Options quickRescans(int watchLimit = 0)
{
    FileEventStream::Options options;
    options.rescanInterval = std::chrono::milliseconds(300);
    options.watchLimit = watchLimit;
    return options;
}

// Starts watching and waits until changes from now on are seen.
void startWatching(FolderWatcher &watcher, const QStringList &roots)
{
    // The spy has to exist before watch() is called, or a signal sent straight away would be lost.
    QSignalSpy watching(&watcher, &FolderWatcher::watching);
    watcher.watch(roots, latency);
    QVERIFY(watching.wait(bound));
}

// Waits for a report that names `root`; earlier reports of other roots are passed over.
bool reports(QSignalSpy &spy, const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    // Queued reports are used up before waiting, since a report may have arrived between two
    // calls. takeFirst removes what it reads, so one report cannot satisfy two calls, while
    // reports behind the match stay for the next call.
    for (;;) {
        while (!spy.isEmpty()) {
            if (spy.takeFirst().at(0).toStringList().contains(root))
                return true;
        }
        // Each wait gets just the time that is left: if reports of other roots took 4000 ms, the
        // next wait may last 6000. Checking the elapsed time first keeps the timeout from going
        // negative.
        if (timer.elapsed() > bound || !spy.wait(int(bound - timer.elapsed())))
            return false;
    }
}

}  // namespace

class TestFolderWatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whichRootsChanged_data()
    {
        // Column names must match the QFETCH names in whichRootsChanged. `changed` is the expected
        // result for `paths` under `roots`.
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("changed");
        const QStringList one{QStringLiteral("/n/Notes")};
        QTest::newRow("a note") << one << QStringList{QStringLiteral("/n/Notes/a.md")} << one;
        QTest::newRow("five notes, one report")
            << one
            << QStringList{QStringLiteral("/n/Notes/a.md"), QStringLiteral("/n/Notes/b.md"),
                           QStringLiteral("/n/Notes/c/d.md"), QStringLiteral("/n/Notes/e.md"),
                           QStringLiteral("/n/Notes/f.md")}
            << one;
        QTest::newRow("the root itself") << one << one << one;
        // The result follows the order of the roots and not of the paths: A's path comes first
        // here, yet B is listed first.
        QTest::newRow("two roots, in their order")
            << QStringList{QStringLiteral("/n/B"), QStringLiteral("/n/A")}
            << QStringList{QStringLiteral("/n/A/x.md"), QStringLiteral("/n/B/y.md")}
            << QStringList{QStringLiteral("/n/B"), QStringLiteral("/n/A")};
        // One hidden folder anywhere between the root and the file is enough to drop the path,
        // even if the file's own name is visible.
        QTest::newRow("an editor's hidden folder")
            << one << QStringList{QStringLiteral("/n/Notes/.obsidian/workspace.json")} << QStringList();
        QTest::newRow("a repository") << one << QStringList{QStringLiteral("/n/Notes/.git/index")} << QStringList();
        QTest::newRow("dependencies") << one << QStringList{QStringLiteral("/n/Notes/app/node_modules/x/index.js")}
                                      << QStringList();
        QTest::newRow("a hidden file") << one << QStringList{QStringLiteral("/n/Notes/.DS_Store")} << QStringList();
        QTest::newRow("a skipped name is compared whole")
            << one << QStringList{QStringLiteral("/n/Notes/builds/a.md")} << one;
        // Only what lies below the root is judged: unpacked archives live in a hidden data folder.
        QTest::newRow("a root in a hidden folder")
            << QStringList{QStringLiteral("/home/u/.local/share/Velnora/knowledge/X/files")}
            << QStringList{QStringLiteral("/home/u/.local/share/Velnora/knowledge/X/files/a.md")}
            << QStringList{QStringLiteral("/home/u/.local/share/Velnora/knowledge/X/files")};
        // The skipped name `tmp` stands above the root, so it does not count; what is judged is
        // `a.md`.
        QTest::newRow("a root in a skipped folder")
            << QStringList{QStringLiteral("/tmp/Notes")} << QStringList{QStringLiteral("/tmp/Notes/a.md")}
            << QStringList{QStringLiteral("/tmp/Notes")};
        // A bare prefix test would fail here: "/n/Notes2/a.md" begins with "/n/Notes" as text, but
        // lies in the other root.
        QTest::newRow("a neighbour with a longer name")
            << QStringList{QStringLiteral("/n/Notes"), QStringLiteral("/n/Notes2")}
            << QStringList{QStringLiteral("/n/Notes2/a.md")} << QStringList{QStringLiteral("/n/Notes2")};
        QTest::newRow("outside every root") << one << QStringList{QStringLiteral("/n/Other/a.md")} << QStringList();
    }
    void whichRootsChanged()
    {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, changed);
        QCOMPARE(FolderWatcher::changedRoots(roots, paths), changed);
    }

    void editsNewFoldersAndMovesAreReported()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("Projects/plan.md"), "plan");
        FolderWatcher watcher(quickRescans());
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        // The watcher is given the plain path but reports the resolved one, which differs where
        // the temporary folder is reached through a link.
        const QString root = FolderWatcher::resolved(notes.root());
        startWatching(watcher, {notes.root()});

        notes.write(QStringLiteral("Projects/plan.md"), "plan, edited");
        QVERIFY(reports(changed, root));

        // Two levels appear in one call, and the next write goes into the inner one, so watching
        // has to reach folders nested inside a new folder.
        QVERIFY(QDir(root).mkpath(QStringLiteral("Later/Deeper")));
        QVERIFY(reports(changed, root));
        notes.write(QStringLiteral("Later/Deeper/new.md"), "new");
        QVERIFY(reports(changed, root));

        // The edit after this uses the new name, so the watcher must follow a folder through its
        // renaming.
        QVERIFY(QDir(root).rename(QStringLiteral("Projects"), QStringLiteral("Archive")));
        QVERIFY(reports(changed, root));
        notes.write(QStringLiteral("Archive/plan.md"), "plan, moved and edited");
        QVERIFY(reports(changed, root));

        // A folder moved in from elsewhere is watched as well.
        NotesFolder elsewhere;
        elsewhere.write(QStringLiteral("Imported/old.md"), "old");
        // The folder arrives with its file already inside; the edit that follows needs the
        // folder's contents to be picked up on arrival.
        QVERIFY(QDir().rename(elsewhere.path(QStringLiteral("Imported")), notes.path(QStringLiteral("Imported"))));
        QVERIFY(reports(changed, root));
        notes.write(QStringLiteral("Imported/old.md"), "old, edited");
        QVERIFY(reports(changed, root));
    }

    void hiddenAndSkippedFoldersStayQuiet()
    {
        NotesFolder notes;
        notes.write(QStringLiteral(".obsidian/workspace.json"), "{}");
        notes.write(QStringLiteral("node_modules/x/index.js"), "x");
        FolderWatcher watcher(quickRescans());
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        startWatching(watcher, {notes.root()});
        notes.write(QStringLiteral(".obsidian/workspace.json"), "{\"a\": 1}");
        notes.write(QStringLiteral("node_modules/x/index.js"), "y");
        notes.write(QStringLiteral(".DS_Store"), "z");
        // 1500 ms is more than seven latencies and five rescan intervals, so a late report would
        // still be caught.
        QVERIFY(!changed.wait(1500));
        // A visible note must get through on the same watcher, which shows that the silence came
        // from skipping and not from a watcher that had stopped.
        notes.write(QStringLiteral("note.md"), "n");
        QVERIFY(reports(changed, FolderWatcher::resolved(notes.root())));
    }

    void aRootThroughALinkIsReportedResolved()
    {
        NotesFolder notes;
        NotesFolder links;
        // The root is handed over through a link, yet both roots() and the reports must name the
        // folder the link leads to.
        links.link(QStringLiteral("Notes"), notes.root());
        FolderWatcher watcher(quickRescans());
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        startWatching(watcher, {links.path(QStringLiteral("Notes"))});
        QCOMPARE(watcher.roots(), QStringList{FolderWatcher::resolved(notes.root())});
        notes.write(QStringLiteral("a.md"), "a");
        QVERIFY(reports(changed, FolderWatcher::resolved(notes.root())));
    }

    void theSameRootsLeaveTheStreamAlone()
    {
        NotesFolder a;
        NotesFolder b;
        FolderWatcher watcher(quickRescans());
        QSignalSpy watching(&watcher, &FolderWatcher::watching);
        startWatching(watcher, {a.root(), b.root()});
        watcher.watch({a.root(), b.root()}, latency);
        // wait() counts signals that arrive while it runs, so the one startWatching already used
        // does not disturb this check.
        QVERIFY(!watching.wait(500));
        watcher.watch({b.root(), a.root()}, latency);  // another order is another list
        QVERIFY(watching.wait(bound));

        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        // An empty list is also answered with `watching`, after which a write to a former root
        // must stay unreported. Watching can then begin again on the same object.
        watcher.watch({}, latency);
        QVERIFY(watching.wait(bound));
        a.write(QStringLiteral("a.md"), "a");
        QVERIFY(!changed.wait(1000));
        startWatching(watcher, {a.root()});
        a.write(QStringLiteral("a.md"), "again");
        QVERIFY(reports(changed, FolderWatcher::resolved(a.root())));
    }

    void beyondTheWatchLimitRootsAreRescanned()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("Deep/a.md"), "a");
        FolderWatcher watcher(quickRescans(1));  // the root's own folder only
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        startWatching(watcher, {notes.root()});
        // Reported at every rescan, so a change in the unwatched folder is picked up all the same.
        QVERIFY(reports(changed, FolderWatcher::resolved(notes.root())));
        // Nothing was written after watching began, so both reports come from rescans; the second
        // shows that they repeat.
        QVERIFY(reports(changed, FolderWatcher::resolved(notes.root())));
    }

    void aMissingRootIsWatchedOnceItExists()
    {
        NotesFolder parent;
        const QString root = parent.path(QStringLiteral("Later"));
        FolderWatcher watcher(quickRescans());
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        // `watching` must come even though the root does not exist yet, or this call would fail.
        startWatching(watcher, {root});
        QVERIFY(QDir().mkpath(root));
        parent.write(QStringLiteral("Later/a.md"), "a");
        QVERIFY(reports(changed, root));
        // Drops reports left from creating the folder, so they are not mistaken for the edit's.
        changed.clear();
        parent.write(QStringLiteral("Later/a.md"), "edited");
        QVERIFY(reports(changed, root));
    }

    // Long before the next rescan: a deleted root is looked for at every gather interval.
    void aRootDeletedAndMadeAgainIsWatchedAgain()
    {
        NotesFolder parent;
        const QString root = FolderWatcher::resolved(parent.path(QStringLiteral("Notes")));
        parent.write(QStringLiteral("Notes/a.md"), "a");
        FileEventStream::Options options;
        // Ten minutes is far beyond `bound`, so no rescan can be what finds the new root.
        options.rescanInterval = std::chrono::minutes(10);
        FolderWatcher watcher(options);
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        startWatching(watcher, {root});
        QVERIFY(QDir(root).removeRecursively());
        // The deletion is itself a change of the root and has to be reported before the folder is
        // made again.
        QVERIFY(reports(changed, root));
        QVERIFY(QDir().mkpath(root));
        parent.write(QStringLiteral("Notes/b.md"), "b");
        QVERIFY(reports(changed, root));
        // Watched again, not only noticed: a later edit is reported too.
        QTest::qWait(int(latency * 1000 * 2));
        // The pause before this, 0.2 × 1000 × 2 = 400 ms, gives late reports of the first write
        // time to arrive and be cleared here.
        changed.clear();
        parent.write(QStringLiteral("Notes/b.md"), "edited");
        QVERIFY(reports(changed, root));
    }

    // A write whose events come apart (the file is written, then closed a moment later) is one
    // change: it is reported once, and no second report keeps the next change waiting.
    void oneWriteIsOneReport()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "a");
        FolderWatcher watcher;
        QSignalSpy changed(&watcher, &FolderWatcher::rootsChanged);
        QSignalSpy watching(&watcher, &FolderWatcher::watching);
        // With one second of latency, the 50 ms between write and close fall well inside one
        // gathering period.
        watcher.watch({notes.root()}, 1.0);
        QVERIFY(watching.wait(bound));
        QFile file(notes.path(QStringLiteral("a.md")));
        // Unbuffered sends the text to the file at write(), not at close(); otherwise both events
        // would come together and the test would lose its point.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        file.write("more\n");
        QTest::qWait(50);
        file.close();
        QVERIFY(changed.wait(bound));
        // Two and a half latencies, long enough for an unwanted second report to show up. wait()
        // leaves signals in the spy, so its size counts them from the start.
        QTest::qWait(2500);
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "tst_folderwatcher.moc"
