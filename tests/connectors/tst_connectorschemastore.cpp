/*
 * Exercises the cache of schema digests that ConnectorSchemaStore keeps for the frappe, notion,
 * airtable and linear platforms: storing, reloading from disk, refreshing by age, and following
 * changes of credentials. Tests run against a temporary cache file and fresh settings that init()
 * builds before each of them. Fetches are replaced in one of two ways: by a coroutine that waits
 * for the Gate signal, so a test can look at the store in mid-fetch, or by local fake HTTP servers
 * whose addresses are put into the defaults. Writes to the cache go through the storage queue, so
 * it is drained before the file is read back.
 */
#include "airtableconnector.h"
#include "connectorschemastore.h"
#include "fakehttpserver.h"
#include "jsoncoding.h"
#include "keychainhelper.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "settingsstore.h"
#include "storagequeue.h"
#include "userdefaults.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Platform = ConnectorSchemaStore::Platform;

// Stands in for a connector's network round trip: the digest arrives when the test opens it.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // One emission resumes the fetches waiting at that moment. A fetch that starts afterwards
    // connects anew and needs an emission of its own, which is why some tests emit twice.
    void opened();
};

namespace {

// The coroutine keeps `gate`, `calls` and `settings` as a pointer or reference across its
// suspension, so all three must outlive the fetch. `fails` is copied into the coroutine and is
// fixed once the call is made.
QCoro::Task<std::optional<QString>> gatedFetch(Gate *gate, int *calls, const SettingsStore &settings, bool fails)
{
    // Counting comes before the suspension. A QCoro task runs at once up to its first wait, so a
    // test can check the count directly after refresh() without turning the event loop.
    ++*calls;
    co_await qCoro(gate, &Gate::opened);
    if (fails)
        co_return std::nullopt;
    // Credentials are read when the fetch runs, not when it was asked for.
    co_return QStringLiteral("teams of ") + settings.linearApiKey();
}

// Returns an empty object when the queue does not drain, the file cannot be opened or its content
// does not decode, so a broken cache shows up as a failed comparison in the calling test.
QJsonObject readCache(const QString &path)
{
    // The store's write may still be queued; reading without the drain could see the file as it
    // was before.
    if (!storageQueue().drain())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return JsonCoding::decode(file.readAll()).value_or(QJsonValue()).toObject();
}

// The file is closed, and its bytes flushed, when `file` leaves scope, so a store constructed
// after this call finds the full content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A cache entry fetched `hoursAgo` hours ago.
QByteArray cached(const char *platform, const char *digest, int hoursAgo)
{
    // The offset is in seconds: 25 hours become -90000. The result is two neighbouring array
    // elements, the platform name and its entry, so several results can be joined with a comma
    // inside `byPlatform`. The digest is inserted without escaping and must hold no quote or
    // backslash.
    const QString time = JsonCoding::encodeDate(QDateTime::currentDateTimeUtc().addSecs(-hoursAgo * 3600));
    return QByteArray("\"") + platform + "\", {\"digest\": \"" + digest + "\", \"fetchedAt\": \"" + time.toUtf8()
        + "\"}";
}

// The platforms in the cache file with their digests.
QMap<QString, QString> cachedDigests(const QString &path)
{
    // The cache is one flat array in which names and entries alternate: name at 0, entry at 1,
    // name at 2 and so on.
    const QJsonArray pairs = readCache(path).value(QLatin1String("byPlatform")).toArray();
    QMap<QString, QString> digests;
    // Stepping by two while asking for `i + 1` skips a trailing name that has no entry.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        digests.insert(pairs.at(i).toString(), pairs.at(i + 1).toObject().value(QLatin1String("digest")).toString());
    // QMap orders by key, so callers can compare its keys with an alphabetical list whatever the
    // order in the file.
    return digests;
}

// A Notion search that shows one page, named after the token it was asked with.
FakeResponse pageOfToken(const RecordedRequest &request)
{
    // Drops the seven characters of "Bearer ", so "Bearer ntn-1" gives "ntn-1". The digest built
    // from this page then tells which key the request carried.
    const QByteArray token = request.header("Authorization").mid(7);
    return FakeResponse::reply(200,
                               "{\"results\":[{\"object\":\"page\",\"properties\":{\"title\":{\"type\":"
                               "\"title\",\"title\":[{\"plain_text\":\"Page of "
                                   + token + "\"}]}}}]}");
}

}  // namespace

// Fixture whose members are rebuilt or reset by init(), except the gate, which holds no state
// between emissions.
class TestConnectorSchemaStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // m_settings is built on m_defaults, whose file lies in m_dir. Members are destroyed in
    // reverse order of declaration, so the directory goes last.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    Gate m_gate;
    // Number of gated fetches started in the current test, whether or not they have finished.
    int m_calls = 0;
    // Read when gateLinear() runs, so a test that wants failing fetches must set it before that
    // call.
    bool m_fails = false;

    // The path stays the same within a test, so constructing a second store on it acts as a
    // restart of the program.
    QString cachePath() const
    {
        return m_dir->filePath(QStringLiteral("connector_schemas.json"));
    }

    // Replaces the fetcher of the linear platform alone; the others keep their own. Call it before
    // the refresh that should be gated.
    void gateLinear(ConnectorSchemaStore &store)
    {
        Gate *gate = &m_gate;
        int *calls = &m_calls;
        const bool fails = m_fails;
        // The lambda is a plain function that passes its captures on as arguments. Were it a
        // coroutine itself, its captures would live in the lambda object and could be gone by the
        // time the fetch resumes.
        store.setFetcher(Platform::linear, [gate, calls, fails](const SettingsStore &settings) {
            return gatedFetch(gate, calls, settings, fails);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The fake servers are on this machine, so a proxy configured on the system must not get
        // between them and the requests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        // Credentials pass through the keychain, not through the temporary directory. They are
        // overwritten before the new SettingsStore is built so that keys set by one test do not
        // count as set in the next.
        for (const QString &account : SettingsStore::credentialAccounts)
            QVERIFY(KeychainHelper::save(QString(), account));
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        // Nothing reaches a real service unless a test points it at one of its own.
        for (const QString &key :
             {NotionConnector::apiRootKey, AirtableConnector::apiRootKey, LinearConnector::apiRootKey})
            m_defaults->setString(key, QString());
        m_settings = std::make_unique<SettingsStore>(*m_defaults);
        m_calls = 0;
        m_fails = false;
    }

    void storingADigestPublishesAndWritesTheCache()
    {
        ConnectorSchemaStore store(cachePath());
        QSignalSpy changed(&store, &ConnectorSchemaStore::linearDigestChanged);
        // The cache format takes whole seconds, so the stored time may lie slightly before the
        // call. With a second of margin, a call at 05.7 stored as 05 still passes, since the bound
        // is 04.7.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        store.storeDigest(QStringLiteral("Team ENG: Todo, Doing, Done"), Platform::linear);
        QCOMPARE(store.linearDigest(), QStringLiteral("Team ENG: Todo, Doing, Done"));
        QCOMPARE(changed.size(), 1);
        const QDateTime fetchedAt = *store.lastFetchedAt(Platform::linear);
        QVERIFY(fetchedAt >= before);

        const QJsonArray pairs = readCache(cachePath()).value(QLatin1String("byPlatform")).toArray();
        // One platform takes two elements, its name and its entry.
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs.at(0).toString(), QStringLiteral("linear"));
        QCOMPARE(pairs.at(1).toObject().value(QLatin1String("digest")).toString(),
                 QStringLiteral("Team ENG: Todo, Doing, Done"));
        QCOMPARE(pairs.at(1).toObject().value(QLatin1String("fetchedAt")).toString(),
                 JsonCoding::encodeDate(fetchedAt));

        // Storing no digest clears it: the change is signalled a second time and the whole entry
        // leaves the file. The fetch time survives in the running store only, because the emptied
        // array has no place for it.
        store.storeDigest(std::nullopt, Platform::linear);
        QVERIFY(!store.linearDigest());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(store.lastFetchedAt(Platform::linear), fetchedAt);  // clearing keeps the time
        QCOMPARE(readCache(cachePath()), (QJsonObject{{QStringLiteral("byPlatform"), QJsonArray()}}));
    }

    void theCacheComesBackAtTheNextStart()
    {
        {
            ConnectorSchemaStore store(cachePath());
            store.storeDigest(QStringLiteral("DocTypes: Customer, Item"), Platform::frappe);
            store.storeDigest(QStringLiteral("Bases: CRM"), Platform::airtable);
            // Without this drain the second store could be constructed before the first one's
            // writes reach the file.
            QVERIFY(storageQueue().drain());
        }
        ConnectorSchemaStore restarted(cachePath());
        QCOMPARE(restarted.frappeDigest(), QStringLiteral("DocTypes: Customer, Item"));
        QCOMPARE(restarted.airtableDigest(), QStringLiteral("Bases: CRM"));
        QVERIFY(!restarted.notionDigest());
        QVERIFY(!restarted.linearDigest());
        QVERIFY(restarted.lastFetchedAt(Platform::frappe));
    }

    void anUnusableCacheIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A valid entry used by several rows, so that the defect named by the row is the only
        // reason to reject the file.
        const QByteArray entry = "{\"digest\": \"d\", \"fetchedAt\": \"2026-01-02T03:04:05Z\"}";
        QTest::newRow("not JSON") << QByteArray("byPlatform: linear");
        QTest::newRow("no byPlatform") << QByteArray("{}");
        QTest::newRow("an object, not an array") << QByteArray("{\"byPlatform\": {\"linear\": " + entry + "}}");
        // The reading is all or nothing: the entry for linear is complete here, yet the unpaired
        // name after it makes the store drop that one too. The row with an unknown platform
        // expects the same.
        QTest::newRow("odd length") << QByteArray("{\"byPlatform\": [\"linear\", " + entry + ", \"notion\"]}");
        QTest::newRow("unknown platform")
            << QByteArray("{\"byPlatform\": [\"linear\", " + entry + ", \"jira\", " + entry + "]}");
        QTest::newRow("no digest") << QByteArray(
            "{\"byPlatform\": [\"linear\", {\"fetchedAt\": \"2026-01-02T03:04:05Z\"}]}");
        // The time differs from the valid entry only by ".5", which is enough to make the cache
        // unusable.
        QTest::newRow("fractional seconds") << QByteArray(
            "{\"byPlatform\": [\"linear\", {\"digest\": \"d\", \"fetchedAt\": \"2026-01-02T03:04:05.5Z\"}]}");
    }

    void anUnusableCacheIsIgnored()
    {
        QFETCH(QByteArray, bytes);
        writeFile(cachePath(), bytes);
        ConnectorSchemaStore store(cachePath());
        // The digests are checked directly after construction, so the file has to be in place
        // before the store is created.
        for (Platform platform : {Platform::frappe, Platform::notion, Platform::airtable, Platform::linear})
            QVERIFY(!store.digest(platform));
    }

    void refreshFetchesOnlyWhatIsStaleOrForced_data()
    {
        QTest::addColumn<qint64>("ageSeconds");  // negative: never fetched
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("never fetched") << qint64(-1) << false << true;
        QTest::newRow("an hour old") << qint64(3600) << false << false;
        QTest::newRow("an hour old, forced") << qint64(3600) << true << true;
        // The limit itself counts as stale: by the time refresh() compares, the age is 86400
        // seconds or slightly more.
        QTest::newRow("a day old") << qint64(86400) << false << true;
    }

    void refreshFetchesOnlyWhatIsStaleOrForced()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, force);
        QFETCH(bool, fetches);
        // A negative age writes no file, which leaves the store without any fetch time for the
        // platform.
        if (ageSeconds >= 0) {
            const QString time = JsonCoding::encodeDate(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
            writeFile(cachePath(),
                      "{\"byPlatform\": [\"linear\", {\"digest\": \"old\", \"fetchedAt\": \"" + time.toUtf8()
                          + "\"}]}");
        }
        ConnectorSchemaStore store(cachePath());
        gateLinear(store);
        store.refresh(Platform::linear, *m_settings, force);
        // Both checks run before the event loop turns, so they show that refresh() starts the
        // fetch, or declines it, within the call.
        QCOMPARE(m_calls, fetches ? 1 : 0);
        QCOMPARE(store.isFetching(Platform::linear), fetches);
        // In the row that fetches nothing no one is waiting, so the emission has no effect there.
        Q_EMIT m_gate.opened();
        QTRY_VERIFY(!store.isFetching(Platform::linear));
    }

    void oneFetchPerPlatformAtATime()
    {
        ConnectorSchemaStore store(cachePath());
        gateLinear(store);
        m_settings->setLinearApiKey(QStringLiteral("lin-1"));
        store.refresh(Platform::linear, *m_settings, true);
        // Even a forced refresh starts no second fetch while one is running for the same platform.
        store.refresh(Platform::linear, *m_settings, true);
        QCOMPARE(m_calls, 1);
        QVERIFY(store.isFetching(Platform::linear));
        QVERIFY(!store.linearDigest());

        // A key changed while the fetch ran: that result is dropped, and the new key is fetched.
        m_settings->setLinearApiKey(QStringLiteral("lin-2"));
        Q_EMIT m_gate.opened();
        // The first fetch reads its key after the gate opens, so its text already says "lin-2". It
        // is dropped all the same: what counts is that the key changed during the fetch, not what
        // the result looks like. The second fetch then waits for a second emission, and the store
        // reports itself as fetching throughout.
        QTRY_COMPARE(m_calls, 2);
        QVERIFY(store.isFetching(Platform::linear));
        QVERIFY(!store.linearDigest());
        Q_EMIT m_gate.opened();
        QTRY_VERIFY(!store.isFetching(Platform::linear));
        QCOMPARE(m_calls, 2);
        QCOMPARE(store.linearDigest(), QStringLiteral("teams of lin-2"));
        const QJsonArray pairs = readCache(cachePath()).value(QLatin1String("byPlatform")).toArray();
        QCOMPARE(pairs.size(), 2);
    }

    void aFailedFetchClearsTheDigest()
    {
        // Must precede gateLinear(), which copies the flag into the fetcher.
        m_fails = true;
        ConnectorSchemaStore store(cachePath());
        store.storeDigest(QStringLiteral("old"), Platform::linear);
        const QDateTime fetchedAt = *store.lastFetchedAt(Platform::linear);
        gateLinear(store);
        store.refresh(Platform::linear, *m_settings, true);
        Q_EMIT m_gate.opened();
        QTRY_VERIFY(!store.isFetching(Platform::linear));
        QVERIFY(!store.linearDigest());
        // A failed fetch does not move the time forward, so it does not make the platform look
        // freshly fetched.
        QCOMPARE(store.lastFetchedAt(Platform::linear), fetchedAt);
    }

    // The Frappe digest comes from the site the settings name, with the key pair they hold.
    void fetchesTheFrappeDigestFromTheSite()
    {
        FakeHttpServer site;
        site.enqueue(QStringLiteral("/api/resource/DocType"),
                     FakeResponse::reply(200, "{\"data\":[{\"name\":\"Issue\",\"module\":\"Support\"}]}"));
        // The slash added here must not lead to a double slash, since the reply is queued for the
        // exact path "/api/resource/DocType".
        m_settings->setFrappeBaseURL(site.baseUrl() + u'/');
        m_settings->setFrappeApiKey(QStringLiteral("key-1"));
        m_settings->setFrappeApiSecret(QStringLiteral("secret-1"));
        ConnectorSchemaStore store(cachePath());
        // The other platforms have no keys in this test; frappe has all three of its settings and
        // is the one expected to fetch.
        store.refreshAll(*m_settings);
        QVERIFY(store.isFetching(Platform::frappe));
        QTRY_VERIFY(!store.isFetching(Platform::frappe));
        QCOMPARE(store.frappeDigest(),
                 QStringLiteral("DocTypes the user can read, grouped by module:\n"
                                "- **Support**: Issue\n\n"
                                "Hints:\n"
                                "- For support tickets / help-desk queries, use the `Issue` "
                                "DocType."));
        QCOMPARE(site.requests().size(), 1);
        QCOMPARE(site.requests().first().header("Authorization"), QByteArray("token key-1:secret-1"));
    }

    // At launch a digest less than a day old is kept and the others are fetched from their
    // services, each with its own key; the cache file then holds all of them.
    void atLaunchOnlyStaleDigestsAreFetched()
    {
        FakeHttpServer notion;
        FakeHttpServer airtable;
        FakeHttpServer linear;
        // A responder answers whatever Notion request comes, while the Airtable replies below are
        // queued by path: first the bases, then the tables of the base "app1", which makes the two
        // requests counted later.
        notion.setResponder(pageOfToken);
        airtable.enqueue(QStringLiteral("/v0/meta/bases"),
                         FakeResponse::reply(200, "{\"bases\":[{\"id\":\"app1\",\"name\":\"CRM\"}]}"));
        airtable.enqueue(QStringLiteral("/v0/meta/bases/app1/tables"),
                         FakeResponse::reply(200, "{\"tables\":[{\"name\":\"Accounts\"}]}"));
        m_defaults->setString(NotionConnector::apiRootKey, notion.baseUrl());
        m_defaults->setString(AirtableConnector::apiRootKey, airtable.baseUrl());
        m_defaults->setString(LinearConnector::apiRootKey, linear.baseUrl());
        m_settings->setNotionApiKey(QStringLiteral("ntn-1"));
        m_settings->setAirtableApiKey(QStringLiteral("pat-1"));
        m_settings->setLinearApiKey(QStringLiteral("lin-1"));
        // Around the limit of 24 hours, 25 is stale and 23 is fresh. Airtable has no entry and
        // therefore counts as never fetched.
        writeFile(cachePath(),
                  "{\"byPlatform\": [" + cached("notion", "old pages", 25) + ", " + cached("linear", "cached teams", 23)
                      + "]}");

        ConnectorSchemaStore store(cachePath());
        store.refreshAll(*m_settings);
        QTRY_VERIFY(!store.isFetching(Platform::notion) && !store.isFetching(Platform::airtable));
        QCOMPARE(store.notionDigest(), QStringLiteral("Notion content the integration can see:\nPages: Page of ntn-1"));
        QCOMPARE(store.airtableDigest(),
                 QStringLiteral("Airtable bases (use the IDs in airtable_list_records calls):\n"
                                "- **CRM** (`app1`): Accounts"));
        QCOMPARE(store.linearDigest(), QStringLiteral("cached teams"));
        QCOMPARE(notion.requests().size(), 1);
        QCOMPARE(airtable.requests().size(), 2);
        QCOMPARE(airtable.requests().first().header("Authorization"), QByteArray("Bearer pat-1"));
        // The key for linear is set and its server would record a request, so the zero is due to
        // the age of the digest alone.
        QCOMPARE(linear.requests().size(), 0);
        QCOMPARE(cachedDigests(cachePath()).keys(), (QStringList{"airtable", "linear", "notion"}));
    }

    // A key typed in three steps while the first fetch runs: that fetch is made with the first
    // letter and dropped, and one fetch with the whole key gives the only digest. Clearing the key
    // clears the digest and its place in the file.
    void aKeyTypedInThreeSteps()
    {
        FakeHttpServer notion;
        bool holdFirst = true;
        notion.setResponder([&holdFirst](const RecordedRequest &request) {
            FakeResponse response = pageOfToken(request);
            // std::exchange yields true for the first request and false from then on, so one reply
            // is held back until release() and later ones go out at once.
            if (std::exchange(holdFirst, false)) {
                FakeResponse held = FakeResponse::stream({}, 0, "application/json");
                held.thenHeld(response.chunks.first().bytes);
                return held;
            }
            return response;
        });
        m_defaults->setString(NotionConnector::apiRootKey, notion.baseUrl());
        ConnectorSchemaStore store(cachePath());
        store.follow(*m_settings);
        QSignalSpy changed(&store, &ConnectorSchemaStore::notionDigestChanged);

        m_settings->setNotionApiKey(QStringLiteral("n"));
        // Waiting until the server holds the reply makes sure the request with "n" has gone out
        // before the key changes again.
        QTRY_COMPARE(notion.heldCount(), 1);
        m_settings->setNotionApiKey(QStringLiteral("nt"));
        m_settings->setNotionApiKey(QStringLiteral("ntn"));
        notion.release();
        QTRY_VERIFY(store.notionDigest());
        QTRY_VERIFY(!store.isFetching(Platform::notion));
        QCOMPARE(store.notionDigest(), QStringLiteral("Notion content the integration can see:\nPages: Page of ntn"));
        // One signal for three changes of the key: the dropped result was never published, and the
        // key "nt" never reached the server, as the two requests below show.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(notion.requests().size(), 2);
        QCOMPARE(notion.requests().at(0).header("Authorization"), QByteArray("Bearer n"));
        QCOMPARE(notion.requests().at(1).header("Authorization"), QByteArray("Bearer ntn"));
        QCOMPARE(cachedDigests(cachePath()).keys(), QStringList{"notion"});

        m_settings->setNotionApiKey(QString());
        // Clearing takes effect within the setter, without a wait, and sends no further request.
        QVERIFY(!store.notionDigest());
        QCOMPARE(cachedDigests(cachePath()), (QMap<QString, QString>()));
        QCOMPARE(notion.requests().size(), 2);
    }

    // At launch only platforms whose credentials are all set are fetched; the others keep what
    // the cache holds for them.
    void refreshAllSkipsIncompleteCredentials()
    {
        // At 25 hours both entries are stale, so age cannot be the reason why the frappe digest is
        // kept.
        const QString dayOld = JsonCoding::encodeDate(QDateTime::currentDateTimeUtc().addSecs(-25 * 3600));
        writeFile(cachePath(),
                  "{\"byPlatform\": [\"frappe\", {\"digest\": \"cached DocTypes\", \"fetchedAt\": \"" + dayOld.toUtf8()
                      + "\"}, \"linear\", {\"digest\": \"cached teams\", \"fetchedAt\": \"" + dayOld.toUtf8()
                      + "\"}]}");
        // The API secret is left out on purpose; two of the three frappe settings are not enough
        // for a fetch.
        m_settings->setFrappeBaseURL(QStringLiteral("http://127.0.0.1:9"));
        m_settings->setFrappeApiKey(QStringLiteral("key-1"));
        m_settings->setLinearApiKey(QStringLiteral("lin-1"));
        ConnectorSchemaStore store(cachePath());
        gateLinear(store);
        store.refreshAll(*m_settings);
        QVERIFY(!store.isFetching(Platform::frappe));
        QCOMPARE(store.frappeDigest(), QStringLiteral("cached DocTypes"));
        QCOMPARE(m_calls, 1);
        Q_EMIT m_gate.opened();
        QTRY_VERIFY(!store.isFetching(Platform::linear));
        QCOMPARE(store.linearDigest(), QStringLiteral("teams of lin-1"));
    }

    void followsTheConnectorCredentials()
    {
        ConnectorSchemaStore store(cachePath());
        // Storing stamps the digests with the current time, so any fetch seen below comes from the
        // change of a key and not from age.
        store.storeDigest(QStringLiteral("notion pages"), Platform::notion);
        store.storeDigest(QStringLiteral("airtable bases"), Platform::airtable);
        store.storeDigest(QStringLiteral("linear teams"), Platform::linear);
        gateLinear(store);
        store.follow(*m_settings);

        m_settings->setNotionApiKey(QString());
        // Only the platform whose credential was set reacts; the two digests checked next stay as
        // they were.
        QVERIFY(!store.notionDigest());
        QCOMPARE(store.airtableDigest(), QStringLiteral("airtable bases"));
        QCOMPARE(store.linearDigest(), QStringLiteral("linear teams"));

        // A new key forces a fetch although the digest is fresh.
        m_settings->setLinearApiKey(QStringLiteral("lin-new"));
        // follow() starts the fetch inside the setter, so it can be counted before the event loop
        // runs.
        QCOMPARE(m_calls, 1);
        Q_EMIT m_gate.opened();
        QTRY_VERIFY(!store.isFetching(Platform::linear));
        QCOMPARE(store.linearDigest(), QStringLiteral("teams of lin-new"));

        m_settings->setFrappeBaseURL(QStringLiteral("https://erp.example"));
        QVERIFY(!store.frappeDigest());
    }
};

// Runs on QCoreApplication, whose event loop the signals, sockets and waits need, with no display.
// The moc include below is required because classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestConnectorSchemaStore)
#include "tst_connectorschemastore.moc"
