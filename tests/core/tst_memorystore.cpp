#include "apppaths.h"
#include "jsoncoding.h"
#include "memorystore.h"
#include "storagequeue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
}

QStringList contents(const QList<Memory> &memories)
{
    QStringList result;
    for (const Memory &memory : memories)
        result.append(memory.content);
    return result;
}

// What the file holds once every queued write has run.
QList<Memory> onDisk()
{
    if (!storageQueue().drain(30000))
        qFatal("storage queue stuck");
    return Memory::listFromBytes(readFile(AppPaths::memoriesFile())).value_or(QList<Memory>());
}

const char *oneMemory
    = R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","content":"Prefers metric units","category":"preference","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z","accessCount":7}])";

}  // namespace

class TestMemoryStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(storageQueue().drain());
        for (const QString &name : QDir(AppPaths::root()).entryList({QStringLiteral("memories.json*")}, QDir::Files))
            QFile::remove(AppPaths::root() + "/" + name);
    }

    void addsNewestFirstAndSavesEachChange()
    {
        MemoryStore store;
        QVERIFY(store.memories().isEmpty());
        QVERIFY(!store.promptSection());  // none, not a header without lines
        QSignalSpy changed(&store, &MemoryStore::memoriesChanged);

        store.add("Works in Lisbon", MemoryCategory::Fact);
        store.add("Answer in British English", MemoryCategory::Instruction);
        store.add("", MemoryCategory::Context);  // the callers trim and refuse; the store does not
        QCOMPARE(changed.size(), 3);
        QCOMPARE(contents(store.memories()), (QStringList{"", "Answer in British English", "Works in Lisbon"}));
        const Memory &first = store.memories().last();
        QCOMPARE(first.accessCount, qint64(0));
        QCOMPARE(first.createdAt, first.updatedAt);
        QCOMPARE(contents(onDisk()), contents(store.memories()));

        // Everything survives a restart, dates cut to the second.
        MemoryStore reopened;
        QCOMPARE(contents(reopened.memories()), contents(store.memories()));
        QCOMPARE(reopened.memories().last().category, MemoryCategory::Fact);
        QCOMPARE(JsonCoding::encodeDate(reopened.memories().last().createdAt), JsonCoding::encodeDate(first.createdAt));
    }

    void duplicates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("added");
        QTest::addColumn<bool>("isDuplicate");
        QTest::newRow("letter case") << "Likes Green Tea"
                                     << "likes GREEN tea" << true;
        QTest::newRow("composed and decomposed accents") << "caf\u00e9 at noon"
                                                         << "Cafe\u0301 at noon" << true;
        QTest::newRow("non-Latin case") << "\u0391\u03b8\u03ae\u03bd\u03b1"
                                        << "\u03b1\u03b8\u03ae\u03bd\u03b1" << true;
        QTest::newRow("a leading space") << "Likes tea"
                                         << " Likes tea" << false;
        QTest::newRow("different words") << "Likes tea"
                                         << "Likes coffee" << false;
    }
    void duplicates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, added);
        QFETCH(bool, isDuplicate);
        MemoryStore store;
        store.add(stored, MemoryCategory::Preference);
        onDisk();
        QFile::remove(AppPaths::memoriesFile());
        store.add(added, MemoryCategory::Fact);  // any category
        QCOMPARE(store.memories().size(), isDuplicate ? 1 : 2);
        onDisk();
        QCOMPARE(QFile::exists(AppPaths::memoriesFile()), !isDuplicate);  // a duplicate writes nothing
    }

    void updateChangesTheTextOnly()
    {
        MemoryStore store;
        store.add("Lives in Porto", MemoryCategory::Fact);
        store.add("Prefers short answers", MemoryCategory::Preference);
        const Memory before = store.memories().last();
        QTRY_VERIFY(QDateTime::currentDateTimeUtc() > before.updatedAt);

        store.update(before.id, "Prefers short answers");  // equal to another memory: still done
        const Memory after = store.memories().last();
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.content, QStringLiteral("Prefers short answers"));
        QCOMPARE(after.category, MemoryCategory::Fact);
        QCOMPARE(after.createdAt, before.createdAt);
        QVERIFY(after.updatedAt > before.updatedAt);
        QCOMPARE(contents(onDisk()), (QStringList{"Prefers short answers", "Prefers short answers"}));

        QFile::remove(AppPaths::memoriesFile());
        store.update(QUuid::createUuid(), "nobody");
        onDisk();
        QVERIFY(!QFile::exists(AppPaths::memoriesFile()));  // no match: nothing written
    }

    void removeAlwaysRewrites()
    {
        MemoryStore store;
        store.add("one", MemoryCategory::Fact);
        store.add("two", MemoryCategory::Fact);
        store.remove(store.memories().first().id);
        QCOMPARE(contents(onDisk()), QStringList{"one"});

        QFile::remove(AppPaths::memoriesFile());
        store.remove(QUuid::createUuid());
        QCOMPARE(contents(store.memories()), QStringList{"one"});
        QCOMPARE(contents(onDisk()), QStringList{"one"});
    }

    void promptSection()
    {
        MemoryStore store;
        store.add("Uses a standing desk\nand a split keyboard", MemoryCategory::Context);
        QCOMPARE(*store.promptSection(),
                 QStringLiteral("## What I know about you\n- [Context] Uses a standing desk\nand a split keyboard"));
        store.add("Name is Ines", MemoryCategory::Fact);
        QCOMPARE(*store.promptSection(),
                 QStringLiteral("## What I know about you\n- [Fact] Name is Ines\n"
                                "- [Context] Uses a standing desk\nand a split keyboard"));
    }

    void readsTheStoredFormat()
    {
        writeFile(AppPaths::memoriesFile(), oneMemory);
        MemoryStore store;
        QCOMPARE(store.memories().size(), 1);
        const Memory &memory = store.memories().first();
        QCOMPARE(memory.category, MemoryCategory::Preference);
        QCOMPARE(memory.accessCount, qint64(7));
        store.add("Second", MemoryCategory::Instruction);
        onDisk();
        const QJsonArray written = QJsonDocument::fromJson(readFile(AppPaths::memoriesFile())).array();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(1).toObject(), QJsonDocument::fromJson(oneMemory).array().at(0).toObject());
        QCOMPARE(written.at(0).toObject().value("category").toString(), QStringLiteral("instruction"));
        QCOMPARE(written.at(0).toObject().value("accessCount").toInt(-1), 0);
    }

    void unreadableFileIsSetAsideBeforeTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noCount = QByteArray(oneMemory).replace(",\"accessCount\":7", "");
        QTest::newRow("entry without accessCount") << noCount;
        QTest::newRow("category in capitals") << QByteArray(oneMemory).replace("\"preference\"", "\"Preference\"");
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
    }
    void unreadableFileIsSetAsideBeforeTheNextSave()
    {
        QFETCH(QByteArray, bytes);
        writeFile(AppPaths::memoriesFile(), bytes);
        MemoryStore store;
        QVERIFY(store.memories().isEmpty());
        store.add("Fresh start", MemoryCategory::Fact);
        QCOMPARE(contents(onDisk()), QStringList{"Fresh start"});
        const QStringList aside = QDir(AppPaths::root()).entryList({"memories.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(AppPaths::root() + "/" + aside.first()), bytes);
    }

    void emptyArrayLoadsAsNoMemories()
    {
        writeFile(AppPaths::memoriesFile(), "[]");
        MemoryStore store;
        QVERIFY(store.memories().isEmpty());
        QVERIFY(storageQueue().drain());
        QCOMPARE(readFile(AppPaths::memoriesFile()), QByteArray("[]"));
    }

    void categoriesKeepTheirRawValues()
    {
        QCOMPARE(MemoryCategories::allCases().size(), 4);
        for (MemoryCategory category : MemoryCategories::allCases())
            QCOMPARE(MemoryCategories::fromRawValue(MemoryCategories::rawValue(category)), category);
        QVERIFY(!MemoryCategories::fromRawValue("Fact"));
        QCOMPARE(MemoryCategories::displayName(MemoryCategory::Instruction), QStringLiteral("Instruction"));
    }
};

QTEST_GUILESS_MAIN(TestMemoryStore)
#include "tst_memorystore.moc"
