#include "todostore.h"
#include "userdefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestTodoStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;

    QByteArray stored() const
    {
        // The fallback can't be mistaken for a saved list, so an absent key fails a comparison
        // visibly.
        return m_defaults->data(TodoStore::storageKey).value_or("<missing>");
    }

    // Keys the defaults file holds beside "todos" for values kept aside.
    QStringList keptAside() const
    {
        QSettings file(m_defaults->filePath(), QSettings::IniFormat);
        return file.allKeys().filter(QRegularExpression(QStringLiteral("^todos\\.unreadable-\\d{8}T\\d{6}Z(-\\d+)?$")));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
    }

    void addsAnythingButWhiteSpace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("added");
        QTest::newRow("three spaces") << "   " << false;
        QTest::newRow("a tab") << "\t" << false;
        // White space beyond ASCII is refused too.
        QTest::newRow("an ideographic space") << QString(QChar(0x3000)) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces around a word are kept") << "  Call Bob  " << true;
        // The rule is therefore not the one of QString::trimmed(), which would leave nothing of a
        // line feed.
        QTest::newRow("a line feed is text") << "\n" << true;
    }

    void addsAnythingButWhiteSpace()
    {
        QFETCH(QString, text);
        QFETCH(bool, added);
        TodoStore store(*m_defaults);
        store.add(text);
        QCOMPARE(store.todos().size(), added ? 1 : 0);
        // A refused text must not even write an empty list, so the key stays absent.
        QCOMPARE(m_defaults->contains(TodoStore::storageKey), added);
        if (added) {
            QCOMPARE(store.todos().first().text, text);
            QVERIFY(!store.todos().first().done);
        }
    }

    void theListSurvivesARestart()
    {
        QUuid first;
        {
            // The inner scope destroys this store before the stored bytes are read, so what
            // follows relies on saved data alone.
            TodoStore store(*m_defaults);
            store.add(QStringLiteral("Email Anna"));
            store.add(QStringLiteral("Renew passport"));
            first = store.todos().first().id;
            store.toggle(first);
            QCOMPARE(store.pendingCount(), 1);
        }
        const QJsonArray json = QJsonDocument::fromJson(stored()).array();
        QCOMPARE(json.size(), 2);
        const QJsonObject entry = json.first().toObject();
        // QJsonObject returns its keys sorted, so this checks the set of keys and not the order in
        // which they were added.
        QCOMPARE(entry.keys(), (QStringList{"done", "id", "text"}));
        // Ids are stored in upper case without braces, which differs from QUuid's default text.
        QCOMPARE(entry.value("id").toString(), first.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(entry.value("done"), QJsonValue(true));
        QVERIFY(!stored().contains('\n'));  // compact

        TodoStore again(*m_defaults);
        QCOMPARE(again.todos().size(), 2);
        QCOMPARE(again.todos().first(), (Todo{first, QStringLiteral("Email Anna"), true}));
        QCOMPARE(again.todos().last().text, QStringLiteral("Renew passport"));
        QCOMPARE(again.pendingCount(), 1);
    }

    void everyChangeIsStored()
    {
        TodoStore store(*m_defaults);
        store.add(QStringLiteral("a"));
        store.add(QStringLiteral("b"));
        store.add(QStringLiteral("c"));
        const QUuid a = store.todos().at(0).id;
        const QUuid c = store.todos().at(2).id;
        QSignalSpy changed(&store, &TodoStore::todosChanged);

        // a ends up done and c goes there and back, so b and c are pending. All three toggles are
        // announced.
        store.toggle(a);
        store.toggle(c);
        store.toggle(c);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(store.pendingCount(), 2);

        // A toggle that finds nothing does not store; every other operation does.
        m_defaults->setData(TodoStore::storageKey, "sentinel");
        store.toggle(QUuid::createUuid());
        QCOMPARE(stored(), QByteArray("sentinel"));
        store.remove(QUuid::createUuid());
        // Shows that removing an unknown id still wrote the list: had "sentinel" stayed, the new
        // store could not have read it and would be empty.
        QCOMPARE(TodoStore(*m_defaults).todos(), store.todos());

        store.clearCompleted();
        QCOMPARE(store.todos().size(), 2);
        QCOMPARE(store.todos().first().text, QStringLiteral("b"));
        m_defaults->setData(TodoStore::storageKey, "sentinel");
        // Nothing is completed any more, as a went in the call before, yet the list is written
        // again.
        store.clearCompleted();
        QVERIFY(stored() != "sentinel");

        store.remove(c);
        QCOMPARE(store.todos().size(), 1);
        store.setTodos({});
        QCOMPARE(stored(), QByteArray("[]"));
    }

    void anEmptyListReadsAndWritesAsTwoBytes()
    {
        m_defaults->setData(TodoStore::storageKey, "[ ]");
        TodoStore store(*m_defaults);
        QVERIFY(store.todos().isEmpty());
        QCOMPARE(stored(), QByteArray("[]"));  // a successful load stores the list afresh
        QVERIFY(keptAside().isEmpty());
    }

    void anUnreadableValueIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("value");
        // A well-formed id, so that the rows using it fail for the reason they name and not
        // because of the id.
        const QByteArray id = "\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"";
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        QTest::newRow("an object") << QByteArray("{\"todos\": []}");
        QTest::newRow("no done") << QByteArray("[{" + id + ",\"text\":\"a\"}]");
        QTest::newRow("done as text") << QByteArray("[{" + id + ",\"text\":\"a\",\"done\":\"no\"}]");
        QTest::newRow("id not a UUID") << QByteArray("[{\"id\":\"42\",\"text\":\"a\",\"done\":false}]");
        // The good first entry doesn't save the list: one bad entry makes the whole value
        // unreadable.
        QTest::newRow("one bad entry of two")
            << QByteArray("[{" + id + ",\"text\":\"a\",\"done\":false},{\"text\":\"b\"}]");
    }

    void anUnreadableValueIsKeptAside()
    {
        QFETCH(QByteArray, value);
        m_defaults->setData(TodoStore::storageKey, value);

        TodoStore store(*m_defaults);
        QVERIFY(store.todos().isEmpty());
        QCOMPARE(stored(), value);  // untouched until the first change
        const QStringList aside = keptAside();
        QCOMPARE(aside.size(), 1);
        // The copy holds the exact bytes, not a repaired or partly parsed list.
        QCOMPARE(m_defaults->data(aside.first()), std::optional<QByteArray>(value));

        store.load();  // reading again keeps no second copy
        QCOMPARE(keptAside().size(), 1);

        // The first change replaces the unreadable value with a list of one entry. From then on
        // the copy kept aside is what still holds the old bytes.
        store.add(QStringLiteral("Call Bob"));
        QCOMPARE(QJsonDocument::fromJson(stored()).array().size(), 1);
        QCOMPARE(m_defaults->data(aside.first()), std::optional<QByteArray>(value));
    }

    void aValidListWithANilIdReads()
    {
        // QUuid::fromString also gives a null id for text it can't parse, so a null result alone
        // must not be taken for a bad entry. The second id is in lower case and must equal its
        // upper-case form.
        m_defaults->setData(TodoStore::storageKey,
                            R"([{"id":"00000000-0000-0000-0000-000000000000","text":"x","done":false},)"
                            R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","text":"y","done":true}])");
        TodoStore store(*m_defaults);
        QCOMPARE(store.todos().size(), 2);
        QVERIFY(store.todos().first().id.isNull());
        QCOMPARE(store.todos().last().id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    }
};

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestTodoStore)
#include "tst_todostore.moc"
