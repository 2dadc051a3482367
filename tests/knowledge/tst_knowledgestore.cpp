/*
 * Drives KnowledgeStore through its public calls: adding, picking and removing bases, reading the
 * stored list back, and searching. Fixture::store() hands a temporary folder, an index and a
 * picker to a new store. Adding a folder makes it the active base and puts the list in index.json
 * through the storage queue, while the index is filled later and follows edits to the notes. That
 * is why the tests drain the queue before they read the file, and poll with a time limit before
 * they rely on search hits or on deleted folders.
 */
#include "folderwatcher.h"
#include "jsoncoding.h"
#include "knowledgestore.h"
#include "notesfolder.h"
#include "storagequeue.h"
#include "testfiles.h"
#include "ziparchive.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The watcher's latency is two seconds; a loaded machine may take longer to index.
constexpr int bound = 20000;

// A knowledge folder with its own index, and a picker that answers as the test says.
struct Fixture {
    // Has to be declared before index, whose initializer asks it for a path.
    QTemporaryDir dir;
    // Shared with the stores made from this fixture, so a second store finds the rows of the
    // first, as after a restart. A test that wants another index replaces it before calling
    // store().
    std::shared_ptr<SearchIndex> index = std::make_shared<SearchIndex>(dir.filePath(QStringLiteral("search.sqlite")));
    // Copied into the environment by store(), so it has to be set before that call; a later change
    // does not reach a store that exists.
    std::function<QCoro::Task<std::optional<QString>>(KnowledgeStore::Pick)> pick;

    std::unique_ptr<KnowledgeStore> store()
    {
        KnowledgeStore::Environment environment;
        environment.directory = dir.path();
        environment.index = index;
        environment.pick = pick;
        return std::make_unique<KnowledgeStore>(environment);
    }
    QString path(const QString &relative) const
    {
        return dir.filePath(relative);
    }
    // The entries of the knowledge folder besides the index's database.
    QStringList folders() const
    {
        // Directories alone are listed, which leaves out index.json too. An empty result therefore
        // means that no extracted copy and no wiki folder is there.
        return QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// Counts results within the store's own sources, up to 8: the progress test has 24 or 25 matching
// notes and expects 8.
int hits(const KnowledgeStore &store, const QString &word)
{
    return int(store.searchIndex().search(word, store.searchSources(), 8, 2).size());
}

// Runs the event loop until the base is added, which does not mean that its files are searchable
// yet. A failure ends the program, because QVERIFY returns without a value and so cannot be used
// in a function that has to return one.
KnowledgeBase addFolder(KnowledgeStore &store, const QString &path)
{
    const std::optional<KnowledgeBase> base = QCoro::waitFor(store.addFolder(path));
    if (!base)
        qFatal("could not add %s", qPrintable(path));
    return *base;
}

// Writes go through a queue, so it is drained first; otherwise the list read here could be an
// older one. Content that does not decode, or is not an array, comes back as an empty array, so an
// empty result does not prove that an empty list was stored.
QJsonArray storedList(const Fixture &fixture)
{
    if (!storageQueue().drain())
        qFatal("the storage queue did not drain");
    return JsonCoding::decode(TestFiles::read(fixture.path(QStringLiteral("index.json"))))
        .value_or(QJsonValue())
        .toArray();
}

// Makes a record without touching the disk, with a new id on each call and a fixed date. The
// values go in by position, so the order of KnowledgeBase's fields matters here.
KnowledgeBase base(const QString &name, const QString &root, int fileCount = 0)
{
    return KnowledgeBase{QUuid::createUuid(),
                         name,
                         root,
                         fileCount,
                         name,
                         false,
                         QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate)};
}

}  // namespace

class TestKnowledgeStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutBasesNothingIsQueued()
    {
        Fixture fixture;
        const auto store = fixture.store();
        QVERIFY(store->bases().isEmpty());
        QVERIFY(store->searchSources().isEmpty());
        QVERIFY(!store->indexStatus());
        // Creating a store must not write a list when there is nothing to keep.
        QVERIFY(!QFileInfo::exists(fixture.path(QStringLiteral("index.json"))));
    }

    void addingAFolderWritesIndexesActivatesAndSurvivesARestart()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("garden.md"), "# Garden\nThe rhubarb needs compost in spring.");
        notes.write(QStringLiteral("Work/plan.md"), "# Plan\nQuarterly roadmap.");
        // Declared outside the block so that it outlives the first store and can be compared with
        // what the second one loads.
        KnowledgeBase added;
        {
            // The block destroys this store before the next one opens the same folder and index.
            const auto store = fixture.store();
            QSignalSpy bases(store.get(), &KnowledgeStore::basesChanged);
            added = addFolder(*store, notes.root());
            QCOMPARE(store->activeKBId(), added.id);
            QCOMPARE(store->bases(), QList<KnowledgeBase>{added});
            QVERIFY(bases.count() >= 1);
            QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("rhubarb")), 1, bound);

            const QJsonArray list = storedList(fixture);
            QCOMPARE(list.size(), 1);
            const QJsonObject record = list.at(0).toObject();
            // QJsonObject returns its keys sorted, so this fixes the exact set of stored fields,
            // whatever order they were inserted in. A renamed or added field fails here.
            QCOMPARE(record.keys(),
                     QStringList({QStringLiteral("createdAt"), QStringLiteral("fileCount"), QStringLiteral("id"),
                                  QStringLiteral("isExtracted"), QStringLiteral("name"), QStringLiteral("rootURL"),
                                  QStringLiteral("sourcePath")}));
            QCOMPARE(record.value(QStringLiteral("id")).toString(), added.sourceId());
            // On disk the root is a file URL, while in memory rootURL holds a plain path.
            QCOMPARE(record.value(QStringLiteral("rootURL")).toString(), QUrl::fromLocalFile(notes.root()).toString());
            // The note in the subfolder counts as well as the one at the top.
            QCOMPARE(record.value(QStringLiteral("fileCount")).toInt(), 2);
            QVERIFY(!record.value(QStringLiteral("isExtracted")).toBool());
        }
        const auto restarted = fixture.store();
        QCOMPARE(restarted->bases().size(), 1);
        QCOMPARE(restarted->bases().constFirst().id, added.id);
        QCOMPARE(restarted->bases().constFirst().rootURL, added.rootURL);
        QVERIFY(!restarted->activeKBId());  // the active base is not kept
        // There is no waiting here: the rows written before the restart have to answer at once.
        QCOMPARE(hits(*restarted, QStringLiteral("roadmap")), 1);
    }

    void anEquivalentPathFindsTheBaseThatIsThere()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "alpha");
        const auto store = fixture.store();
        const KnowledgeBase first = addFolder(*store, notes.root());
        // Cleared so that the last comparison shows the second add making the base active again.
        store->setActiveKBId(std::nullopt);
        // The path differs only in spelling, so the existing base comes back unchanged and the
        // other name given here is ignored.
        const std::optional<KnowledgeBase> again
            = QCoro::waitFor(store->addFolder(notes.root() + QStringLiteral("/./"), QStringLiteral("Other name")));
        QCOMPARE(again, first);
        QCOMPARE(store->bases().size(), 1);
        QCOMPARE(store->activeKBId(), first.id);
    }

    // Without a name the base is called after its folder, which the progress test relies on when
    // it builds the expected status.
    void aGivenNameReplacesTheFolders()
    {
        Fixture fixture;
        NotesFolder notes;
        const auto store = fixture.store();
        const std::optional<KnowledgeBase> added
            = QCoro::waitFor(store->addFolder(notes.root(), QStringLiteral("My Vault")));
        QVERIFY(added);
        QCOMPARE(added->name, QStringLiteral("My Vault"));
        QCOMPARE(store->bases().constFirst().name, QStringLiteral("My Vault"));
    }

    void whatCannotBeAddedLeavesNothingBehind()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("manual.pdf"), "%PDF-1.4");
        notes.write(QStringLiteral("broken.zip"), "PK not an archive");
        const auto store = fixture.store();
        // Each call covers one message, so it is repeated before the second add. The test also
        // fails if the announced message does not arrive.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^KnowledgeIngestor error: ")));
        QVERIFY(!QCoro::waitFor(store->addFolder(notes.path(QStringLiteral("manual.pdf")))));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^KnowledgeIngestor error: ")));
        QVERIFY(!QCoro::waitFor(store->addFolder(notes.path(QStringLiteral("broken.zip")))));
        QVERIFY(store->bases().isEmpty());
        QVERIFY(!store->activeKBId());
        // A failed archive must not leave a half-made folder behind.
        QCOMPARE(fixture.folders(), QStringList());
    }

    void aBadRecordIsSkippedAndTheFileKeptAside()
    {
        Fixture fixture;
        NotesFolder notes;
        // The bad record is stored ahead of this one, so the reader has to carry on after a
        // failure to reach it.
        QJsonObject good = toJson(base(QStringLiteral("Garden"), notes.root(), 3));
        QJsonObject bad = toJson(base(QStringLiteral("Broken"), notes.root()));
        // One missing field is enough to make a record unreadable.
        bad.remove(QStringLiteral("fileCount"));
        const QByteArray stored = JsonCoding::encode(QJsonArray{bad, good});
        TestFiles::write(fixture.path(QStringLiteral("index.json")), stored);
        const auto store = fixture.store();
        QCOMPARE(store->bases().size(), 1);
        QCOMPARE(store->bases().constFirst().name, QStringLiteral("Garden"));
        // The copy set aside is written through the storage queue too, so it may not exist before
        // this.
        QVERIFY(storageQueue().drain());
        const QStringList aside
            = QDir(fixture.dir.path()).entryList({QStringLiteral("index.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The copy has the original bytes, including the record that was skipped, so nothing is
        // lost when the list is written again.
        QCOMPARE(TestFiles::read(fixture.path(aside.constFirst())), stored);
    }

    void aRecordWhoseRootIsNoAbsolutePathIsSkipped_data()
    {
        QTest::addColumn<QString>("rootURL");
        // Without a slash after the scheme, the URL's path is relative and names no definite
        // folder.
        QTest::newRow("relative") << QStringLiteral("file:notes");
        // Found by fuzzing: read as a relative path, it was written back as another one.
        QTest::newRow("colons") << QStringLiteral("file:::::::::metes");
    }
    void aRecordWhoseRootIsNoAbsolutePathIsSkipped()
    {
        QFETCH(QString, rootURL);
        NotesFolder notes;
        QJsonObject bad = toJson(base(QStringLiteral("Broken"), notes.root()));
        bad.insert(QStringLiteral("rootURL"), rootURL);
        const QJsonObject good = toJson(base(QStringLiteral("Garden"), notes.root(), 3));
        // Decodes the bytes directly, without a store. The skipped flag is how the caller learns
        // that a record was left out although the decoding as a whole succeeded.
        const std::optional<KnowledgeBaseList::Decoded> decoded
            = KnowledgeBaseList::decode(JsonCoding::encode(QJsonArray{bad, good}));
        QVERIFY(decoded);
        QVERIFY(decoded->skipped);
        QCOMPARE(decoded->bases.size(), 1);
        QCOMPARE(decoded->bases.constFirst().name, QStringLiteral("Garden"));
    }

    void aListThatIsNotJsonReadsAsNoBases()
    {
        Fixture fixture;
        // Here no single record can be saved, as the text breaks off inside the array. The store
        // still starts, and the file is kept aside as it is for one bad record.
        TestFiles::write(fixture.path(QStringLiteral("index.json")), "[{");
        const auto store = fixture.store();
        QVERIFY(store->bases().isEmpty());
        QVERIFY(storageQueue().drain());
        QCOMPARE(QDir(fixture.dir.path()).entryList({QStringLiteral("index.json.unreadable-*")}, QDir::Files).size(),
                 1);
    }

    void theActiveBaseComesFirst()
    {
        Fixture fixture;
        const auto store = fixture.store();
        const KnowledgeBase a = base(QStringLiteral("A"), QStringLiteral("/n/A"));
        const KnowledgeBase b = base(QStringLiteral("B"), QStringLiteral("/n/B"));
        const KnowledgeBase c = base(QStringLiteral("C"), QStringLiteral("/n/C"));
        // B is made active from the middle of the list, so the expected order B, A, C shows that
        // it moves to the front while the others keep their order.
        store->setBases({a, b, c});
        store->setActiveKBId(b.id);
        QStringList names;
        for (const SearchIndex::Source &source : store->searchSources())
            names.append(source.name);
        QCOMPARE(names, QStringList({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(store->searchSources().constFirst().id, b.sourceId());
    }

    // The rows lie on both sides of the limit: 24 files stay silent and 25 are reported.
    void progressIsShownFromTwentyFiveFiles_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("shown");
        QTest::newRow("24") << 24 << false;
        QTest::newRow("25") << 25 << true;
    }
    void progressIsShownFromTwentyFiveFiles()
    {
        QFETCH(int, files);
        QFETCH(bool, shown);
        Fixture fixture;
        NotesFolder notes;
        for (int i = 0; i < files; ++i)
            notes.write(QStringLiteral("n%1.md").arg(i), "note");
        const auto store = fixture.store();
        QStringList statuses;
        // Connected before the folder is added, so that no change is missed. A cleared status is
        // recorded as "none", which makes the end of the progress visible in the list.
        connect(store.get(), &KnowledgeStore::indexStatusChanged, store.get(),
                [&] { statuses.append(store->indexStatus().value_or(QStringLiteral("none"))); });
        addFolder(*store, notes.root());
        // The rows are searchable a moment before the worker's reports reach the store.
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("note")), 8, bound);
        if (shown) {
            // Two entries are expected for 25 files: a single report that is already complete, and
            // then the clearing.
            QTRY_COMPARE_WITH_TIMEOUT(statuses.size(), 2, bound);
            const QString name = QFileInfo(notes.root()).fileName();
            QCOMPARE(statuses,
                     QStringList({QStringLiteral("Indexing %1… 25 of 25 files").arg(name), QStringLiteral("none")}));
        } else {
            // The absence of a signal cannot be waited for, so the test gives a late one a second
            // to turn up.
            QTest::qWait(1000);
            QCOMPARE(statuses, QStringList());
        }
        QVERIFY(!store->indexStatus());
        QCOMPARE(store->bases().constFirst().fileCount, files);
    }

    void theNotesLanguagesAreFoundAfterASynchronisation()
    {
        Fixture fixture;
        NotesFolder notes;
        for (int i = 0; i < 30; ++i)
            notes.write(QStringLiteral("en%1.md").arg(i),
                        "This is what the team said, and it was not what we had hoped for with the plan.");
        for (int i = 0; i < 20; ++i)
            notes.write(QStringLiteral("de%1.md").arg(i),
                        "Das ist nicht das, was die Gruppe und der Chef mit dem Plan wollten, aber es ist gut.");
        const auto store = fixture.store();
        // Before any notes are indexed there is no section at all, not an empty one.
        QVERIFY(!store->noteLanguagesSection());
        addFolder(*store, notes.root());
        // The index samples every fifth chunk, and the folder walk decides which files those are, so
        // either language may come out the more frequent.
        const auto sorted = [](QStringList codes) {
            codes.sort();
            return codes;
        };
        QTRY_COMPARE_WITH_TIMEOUT(sorted(store->noteLanguages()),
                                  QStringList({QStringLiteral("de"), QStringLiteral("en")}), bound);
        // The sentence names the languages in the order of noteLanguages(), so the expected text
        // is chosen by whichever comes first.
        const QString names = store->noteLanguages().constFirst() == QStringLiteral("en")
            ? QStringLiteral("English and German")
            : QStringLiteral("German and English");
        QCOMPARE(*store->noteLanguagesSection(),
                 QStringLiteral("## Note languages\nThe user's notes are written in ") + names
                     + QStringLiteral(", whatever language the question is in. A search only finds the words a note "
                                      "actually uses, so when a search does not find the answer, search once more "
                                      "with the keywords translated into the other language."));
    }

    void fileCountsChangeOnlyWhenTheyDiffer()
    {
        Fixture fixture;
        const auto store = fixture.store();
        const KnowledgeBase a = base(QStringLiteral("A"), QStringLiteral("/n/A"), 4);
        store->setBases({a});
        QSignalSpy bases(store.get(), &KnowledgeStore::basesChanged);
        // An id that belongs to no base and a count equal to the present one must both pass
        // without a signal.
        store->setFileCount(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), 9);
        store->setFileCount(a.sourceId(), 4);
        QCOMPARE(bases.count(), 0);
        // The store holds a base by now but the stored list is still empty: neither setBases() nor
        // the two calls above wrote it.
        QVERIFY(storedList(fixture).isEmpty());
        // Going from 4 to 5 is a real change, so it gives one signal and writes the list.
        store->setFileCount(a.sourceId(), 5);
        QCOMPARE(bases.count(), 1);
        QCOMPARE(storedList(fixture).at(0).toObject().value(QStringLiteral("fileCount")).toInt(), 5);
    }

    void aClosedIndexKeepsTheCounts()
    {
        Fixture fixture;
        // No folder can be created under /proc, so the database cannot be opened. The index has to
        // be replaced before store() hands it on.
        fixture.index = std::make_shared<SearchIndex>(QStringLiteral("/proc/velnora/search.sqlite"));
        QVERIFY(!fixture.index->isOpen());
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "a");
        notes.write(QStringLiteral("b.md"), "b");
        const auto store = fixture.store();
        addFolder(*store, notes.root());
        // Created after the add, so the signals of the add itself are not counted. wait()
        // returning false means that none came within a second.
        QSignalSpy bases(store.get(), &KnowledgeStore::basesChanged);
        QVERIFY(!bases.wait(1000));
        // The count of 2 comes from adding the folder. An index that holds no rows must not
        // replace it with its own number.
        QCOMPARE(store->bases().constFirst().fileCount, 2);
    }

    void editsAreFoundSoonAfter()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("Projects/plan.md"), "# Plan\nnothing yet");
        const auto store = fixture.store();
        addFolder(*store, notes.root());
        // Waits for the first indexing to finish. If the file were changed earlier, that first
        // pass could pick up the new text, and the watcher would not be tested.
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("nothing")), 1, bound);

        notes.write(QStringLiteral("Projects/plan.md"), "# Plan\nthe marigold decision");
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("marigold")), 1, bound);

        // The file follows right after its two new folders, so it has to be found even if it was
        // written before they were being watched.
        QVERIFY(QDir().mkpath(notes.path(QStringLiteral("New/Sub"))));
        notes.write(QStringLiteral("New/Sub/idea.md"), "a zeppelin idea");
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("zeppelin")), 1, bound);

        // The words stay the same and the path changes, so the test looks at the path of the hit.
        // value(0) gives an empty result while there are no hits, which lets the polling go on.
        QVERIFY(QDir().rename(notes.path(QStringLiteral("Projects")), notes.path(QStringLiteral("Archive"))));
        QTRY_COMPARE_WITH_TIMEOUT(
            store->searchIndex().search(QStringLiteral("marigold"), store->searchSources(), 8, 2).value(0).path,
            QStringLiteral("Archive/plan.md"), bound);
        // An edit under the new name shows that the renamed folder is still being followed.
        notes.write(QStringLiteral("Archive/plan.md"), "# Plan\nthe tangerine decision");
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("tangerine")), 1, bound);
    }

    void removingAnArchiveBaseDeletesItsRowsCopyAndWiki()
    {
        Fixture fixture;
        QTemporaryDir work;
        const QString archive = work.filePath(QStringLiteral("Trip.zip"));
        ZipArchive::write(archive, {{QStringLiteral("itinerary.md"), "ferry to the island of Hydra"}});
        const auto store = fixture.store();
        const KnowledgeBase added = addFolder(*store, archive);
        QVERIFY(added.isExtracted);
        // An archive is unpacked into the knowledge folder, so this copy belongs to the store and
        // may be deleted with the base.
        QVERIFY(added.rootURL.startsWith(fixture.dir.path() + QLatin1Char('/')));
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("hydra")), 1, bound);
        // The root lies one level down in the unpacked copy, so its parent is what has to
        // disappear.
        const QString copy = QFileInfo(added.rootURL).absolutePath();
        // A base's wiki lives in a folder named after its source id. It is made by hand here so
        // that there is something to delete.
        const QString wiki = fixture.path(added.sourceId() + QStringLiteral("/wiki"));
        QVERIFY(QDir().mkpath(wiki));
        TestFiles::write(wiki + QStringLiteral("/index.md"), "# Wiki");

        store->removeBase(added.id);
        QVERIFY(store->bases().isEmpty());
        QVERIFY(!store->activeKBId());
        // The copy goes once the synchronisations queued before are done reading it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(copy), bound);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(fixture.path(added.sourceId())), bound);
        QVERIFY(storedList(fixture).isEmpty());
        // The removed base is no longer among searchSources(), so a search through those would
        // find nothing even if its rows remained. Naming the old source directly shows that the
        // rows are gone.
        const SearchIndex::Source gone{added.sourceId(), added.name, added.rootURL};
        QTRY_VERIFY_WITH_TIMEOUT(store->searchIndex().search(QStringLiteral("hydra"), {gone}, 8, 2).isEmpty(), bound);
        // The user's own archive stays where it was; the unpacked copy alone is deleted.
        QVERIFY(QFileInfo::exists(archive));
    }

    void removingAFolderBaseKeepsTheUsersFiles()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "quince");
        const auto store = fixture.store();
        const KnowledgeBase kept = addFolder(*store, notes.root());
        NotesFolder other;
        // Added second, so it is the active base when it is removed.
        const KnowledgeBase removed = addFolder(*store, other.root());
        QCOMPARE(store->activeKBId(), removed.id);
        const QString wiki = fixture.path(removed.sourceId() + QStringLiteral("/wiki"));
        QVERIFY(QDir().mkpath(wiki));
        store->removeBase(removed.id);
        QCOMPARE(store->bases(), QList<KnowledgeBase>{kept});
        QVERIFY(!store->activeKBId());  // no other base becomes active
        // For a folder base the root is the user's own folder, so it has to stay, while the wiki
        // folder inside the knowledge folder goes.
        QVERIFY(QFileInfo::exists(other.root()));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(fixture.path(removed.sourceId())), bound);
        QCOMPARE(TestFiles::read(notes.path(QStringLiteral("a.md"))), QByteArray("quince"));

        // An id no base has rewrites the same list.
        store->removeBase(QUuid::createUuid());
        QCOMPARE(storedList(fixture).size(), 1);
    }

    void thePickerAddsWhatIsChosen()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "persimmon");
        QList<KnowledgeStore::Pick> asked;
        const QString chosen = notes.root();
        // A coroutine does not copy its lambda's captures into its own frame; they stay in the
        // function object, which has to outlive a pending pick.
        fixture.pick = [&asked, chosen](KnowledgeStore::Pick kind) -> QCoro::Task<std::optional<QString>> {
            asked.append(kind);
            co_return chosen;
        };
        const auto store = fixture.store();
        QSignalSpy ingesting(store.get(), &KnowledgeStore::isIngestingChanged);
        // Returns before the pick is done, so the results below are polled for.
        store->addFromPicker(KnowledgeStore::Pick::Folder);
        QTRY_COMPARE_WITH_TIMEOUT(store->bases().size(), 1, bound);
        QTRY_VERIFY_WITH_TIMEOUT(!store->isIngesting(), bound);
        QCOMPARE(asked, QList<KnowledgeStore::Pick>{KnowledgeStore::Pick::Folder});
        QCOMPARE(store->ingestProgress(), QString());
        QCOMPARE(store->activeKBId(), store->bases().constFirst().id);
        // The root is kept in its cleaned form, which lets another spelling of the same path be
        // matched to it.
        QCOMPARE(store->bases().constFirst().rootURL, QDir::cleanPath(notes.root()));
        QCOMPARE(fixture.folders(), QStringList());  // a folder base needs no folder of its own
        QTRY_COMPARE_WITH_TIMEOUT(hits(*store, QStringLiteral("persimmon")), 1, bound);
    }

    // One base per folder: two adds started together, the same folder through a link, and a pick
    // of a folder that is a base all come to the one base, which becomes the active one.
    void oneBasePerFolder()
    {
        Fixture fixture;
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "kumquat");
        NotesFolder links;
        links.link(QStringLiteral("notes"), notes.root());
        fixture.pick = [chosen = links.path(QStringLiteral("notes"))](
                           KnowledgeStore::Pick) -> QCoro::Task<std::optional<QString>> { co_return chosen; };
        const auto store = fixture.store();
        // QCoro tasks start when they are called, so both adds are under way before either is
        // waited for. Looking for an existing base just once at the start could let both create
        // one.
        QCoro::Task<std::optional<KnowledgeBase>> first = store->addFolder(notes.root());
        QCoro::Task<std::optional<KnowledgeBase>> second = store->addFolder(notes.root() + QStringLiteral("/."));
        const std::optional<KnowledgeBase> one = QCoro::waitFor(std::move(first));
        const std::optional<KnowledgeBase> other = QCoro::waitFor(std::move(second));
        QVERIFY(one && other);
        QCOMPARE(store->bases().size(), 1);
        QCOMPARE(one->id, other->id);
        QCOMPARE(storedList(fixture).size(), 1);

        NotesFolder elsewhere;
        // Makes another base active, so that the next comparison cannot pass merely because the
        // first base still was.
        addFolder(*store, elsewhere.root());
        QCOMPARE(store->bases().size(), 2);
        // The link has a different path from the root of the first base, so the two match only if
        // links are resolved.
        QCOMPARE(addFolder(*store, links.path(QStringLiteral("notes"))).id, one->id);
        QCOMPARE(store->activeKBId(), one->id);

        // Moves the active base away again, this time ahead of the pick.
        addFolder(*store, elsewhere.root());
        store->addFromPicker(KnowledgeStore::Pick::Folder);
        // Waiting for the flag to clear works because addFromPicker() sets it before returning;
        // otherwise this could pass before the pick began.
        QTRY_VERIFY_WITH_TIMEOUT(!store->isIngesting(), bound);
        QCOMPARE(store->bases().size(), 2);
        QCOMPARE(store->activeKBId(), one->id);
        QCOMPARE(fixture.folders(), QStringList());
    }

    void aCancelledPickChangesNothingAndASecondPickWaits()
    {
        Fixture fixture;
        int asked = 0;
        fixture.pick = [&asked](KnowledgeStore::Pick) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            // The timer lives in the coroutine's frame, so it stays alive across the wait. Its 300
            // ms keep the first pick open while the second is tried.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(300);
            co_await timer;
            co_return std::nullopt;
        };
        const auto store = fixture.store();
        store->addFromPicker(KnowledgeStore::Pick::ZipArchive);
        // Read without waiting: the flag and the progress text are set before addFromPicker()
        // returns.
        QVERIFY(store->isIngesting());
        QCOMPARE(store->ingestProgress(), QStringLiteral("Scanning files…"));
        store->addFromPicker(KnowledgeStore::Pick::Folder);  // ignored while the first runs
        QTRY_VERIFY_WITH_TIMEOUT(!store->isIngesting(), bound);
        // One question in total shows that the second pick was dropped, not held back until the
        // first ended.
        QCOMPARE(asked, 1);
        QCOMPARE(store->ingestProgress(), QString());
        QVERIFY(store->bases().isEmpty());
        QCOMPARE(fixture.folders(), QStringList());
        // A cancelled pick must not even cause an empty list to be written.
        QVERIFY(!QFileInfo::exists(fixture.path(QStringLiteral("index.json"))));
    }
};

QTEST_GUILESS_MAIN(TestKnowledgeStore)
#include "tst_knowledgestore.moc"
