/*
 * Runs a store of custom tools against the JSON file it keeps and compares the list in memory with
 * what reaches the disk. The store's writes pass through a shared queue, so the queue has to be
 * drained before the file says anything; namesOnDisk() does that itself. A test begins with no
 * file, because init() clears it, and may put one in place before building its store. A second
 * store built afterwards plays the part of a restarted program.
 */
#include "apppaths.h"
#include "customtoolstore.h"
#include "storagequeue.h"
#include "testdata.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The names in the file once every queued write has run; none when there is no file.
std::optional<QStringList> namesOnDisk()
{
    // QVERIFY returns without a value and so does not fit a function with a result; a stuck queue
    // ends the run instead.
    if (!storageQueue().drain(30000))
        qFatal("storage queue stuck");
    // A missing file gives nullopt and a stored empty list gives an empty QStringList, so tests
    // can tell "never written" from "no tools".
    if (!QFile::exists(AppPaths::customToolsFile()))
        return std::nullopt;
    QStringList names;
    for (const CustomToolSpec &spec :
         CustomToolSpec::listFromBytes(TestFiles::read(AppPaths::customToolsFile())).value_or(QList<CustomToolSpec>()))
        names.append(spec.name);
    return names;
}

QStringList names(const QList<CustomToolSpec> &specs)
{
    QStringList result;
    for (const CustomToolSpec &spec : specs)
        result.append(spec.name);
    return result;
}

QStringList names(const QList<AIToolDefinition> &definitions)
{
    QStringList result;
    for (const AIToolDefinition &definition : definitions)
        result.append(definition.name);
    return result;
}

// Leaves the id to CustomToolSpec. Two specs made with one name stay separate tools in the store,
// which lookups() relies on.
CustomToolSpec tool(const QString &name)
{
    CustomToolSpec spec;
    spec.name = name;
    spec.description = QStringLiteral("Does ") + name;
    spec.urlTemplate = QStringLiteral("https://example.com/") + name;
    return spec;
}

}  // namespace

class TestCustomToolStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A write left over from the previous test could otherwise recreate the file after the
        // loop has deleted it.
        QVERIFY(storageQueue().drain());
        // The trailing star also catches copies set aside as custom_tools.json.unreadable-*, which
        // a later test counts.
        for (const QString &name :
             QDir(AppPaths::root()).entryList({QStringLiteral("custom_tools.json*")}, QDir::Files))
            QFile::remove(AppPaths::root() + "/" + name);
    }

    void keepsTheUsersOrderAndSurvivesARestart()
    {
        CustomToolStore store;
        QVERIFY(store.specs().isEmpty());
        QCOMPARE(namesOnDisk(), std::nullopt);  // no file until the first change
        QSignalSpy changed(&store, &CustomToolStore::specsChanged);
        for (const char *name : {"first", "second", "third"})
            store.upsert(tool(QString::fromLatin1(name)));

        // The copy keeps its id, so upsert() replaces the entry at index 1 although the name
        // changes.
        CustomToolSpec edited = store.specs().at(1);
        edited.name = QStringLiteral("second_edited");
        edited.timeoutSeconds = 90;
        store.upsert(edited);
        store.upsert(tool(QStringLiteral("fourth")));
        // Three inserts, one edit and one more insert: one signal for each upsert().
        QCOMPARE(changed.size(), 5);
        QCOMPARE(names(store.specs()), (QStringList{"first", "second_edited", "third", "fourth"}));
        QCOMPARE(namesOnDisk(), names(store.specs()));

        CustomToolStore reopened;
        QCOMPARE(reopened.specs(), store.specs());
    }

    void removeAndSwitch()
    {
        CustomToolStore store;
        store.upsert(tool(QStringLiteral("a")));
        store.upsert(tool(QStringLiteral("b")));
        const QUuid a = store.specs().first().id;

        store.setEnabled(false, a);
        QVERIFY(!store.specs().first().enabled);
        QVERIFY(storageQueue().drain());
        // value(0) on an empty list would give a default spec, which is enabled, so a lost list
        // fails here too.
        QVERIFY(!CustomToolStore().specs().value(0).enabled);

        // With the file gone, its return shows whether the next call wrote.
        QFile::remove(AppPaths::customToolsFile());
        store.setEnabled(true, QUuid::createUuid());  // no such tool: nothing written
        QCOMPARE(namesOnDisk(), std::nullopt);

        store.remove(QUuid::createUuid());  // no such tool: the list is written anyway
        QCOMPARE(namesOnDisk(), (QStringList{"a", "b"}));
        store.remove(a);
        QCOMPARE(names(store.specs()), QStringList{"b"});
        QCOMPARE(namesOnDisk(), QStringList{"b"});
    }

    // Only enabled tools are offered, but every tool is found by its exact name; duplicate
    // names are not refused here, and the first one counts.
    void lookups()
    {
        CustomToolStore store;
        store.upsert(tool(QStringLiteral("lookup")));
        store.upsert(tool(QStringLiteral("Lookup")));
        CustomToolSpec twin = tool(QStringLiteral("lookup"));
        twin.timeoutSeconds = 5;
        store.upsert(twin);
        QCOMPARE(names(store.toolDefinitions()), (QStringList{"lookup", "Lookup", "lookup"}));
        // Walks a copy, since setEnabled() changes the store's own list during the loop.
        for (const CustomToolSpec &spec : QList<CustomToolSpec>(store.specs()))
            store.setEnabled(false, spec.id);
        QVERIFY(store.toolDefinitions().isEmpty());

        // tool() leaves the default of 20 and the twin has 5, so 20 proves the first of the two
        // was found, even while disabled.
        QCOMPARE(store.spec(QStringLiteral("lookup"))->timeoutSeconds, qint64(20));
        QCOMPARE(store.spec(QStringLiteral("Lookup"))->name, QStringLiteral("Lookup"));
        QVERIFY(!store.spec(QStringLiteral("LOOKUP")));

        QCOMPARE(store.names(), (QSet<QString>{"lookup", "Lookup"}));
        // The id names a tool to leave out: without "Lookup" the set is {"lookup"}, while an
        // unknown id leaves out nothing.
        QCOMPARE(store.names(store.specs().at(1).id), QSet<QString>{"lookup"});
        QCOMPARE(store.names(QUuid::createUuid()), (QSet<QString>{"lookup", "Lookup"}));
    }

    void readsTheStoredFile()
    {
        const QByteArray bytes = TestData::read(QStringLiteral("tools/custom_tools.json"));
        TestFiles::write(AppPaths::customToolsFile(), bytes);
        CustomToolStore store;
        QCOMPARE(names(store.specs()), (QStringList{"lookup_order", "file_note"}));
        QCOMPARE(names(store.toolDefinitions()), QStringList{"lookup_order"});
        QVERIFY(storageQueue().drain());
        QCOMPARE(TestFiles::read(AppPaths::customToolsFile()), bytes);  // reading writes nothing
    }

    // A file that does not read starts an empty list, but stays beside the new one.
    void anUnreadableFileIsSetAsideBeforeTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One tool lacking one field makes the whole list unreadable. The replacement needs the
        // fixture's exact spacing and comma.
        QTest::newRow("one tool without enabled")
            << TestData::read(QStringLiteral("tools/custom_tools.json")).replace("\"enabled\": false,", "");
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        QTest::newRow("an object") << QByteArray("{}");
    }
    void anUnreadableFileIsSetAsideBeforeTheFirstSave()
    {
        QFETCH(QByteArray, bytes);
        TestFiles::write(AppPaths::customToolsFile(), bytes);
        CustomToolStore store;
        QVERIFY(store.specs().isEmpty());
        store.upsert(tool(QStringLiteral("fresh")));
        QCOMPARE(namesOnDisk(), QStringList{"fresh"});
        // The end of the name varies, hence the pattern; the copy must hold the old bytes
        // unchanged.
        const QStringList aside = QDir(AppPaths::root()).entryList({"custom_tools.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestFiles::read(AppPaths::root() + "/" + aside.first()), bytes);
    }

    void anEmptyListReadsAsNoTools()
    {
        TestFiles::write(AppPaths::customToolsFile(), "[]");
        CustomToolStore store;
        QVERIFY(store.specs().isEmpty());
        // The file still exists, so the result is an empty list and not nullopt.
        QCOMPARE(namesOnDisk(), QStringList());
        QVERIFY(QDir(AppPaths::root()).entryList({"custom_tools.json.unreadable-*"}, QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCustomToolStore)
#include "tst_customtoolstore.moc"
