/*
 * Tests model id normalisation, price lookup across two tables, cost estimates and the store that
 * fetches and caches a remote price feed. The lookup tests build their tables from JSON and call
 * free functions, while the store tests run real HTTP exchanges against a local fake server. Those
 * tests share one pattern: a reply is queued, a store is built on temporary settings, the refresh
 * coroutine is awaited, then the requests, table and settings are checked. Settings must be in
 * place before the store is built where a cached table matters, since that table is available
 * straight after construction. The last test goes through the shared store and the standard
 * settings instead, because the cost estimate takes no table as an argument.
 */
#include "fakehttpserver.h"
#include "modelpricing.h"
#include "pricingstore.h"
#include "userdefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Chosen to differ from the built-in table: gpt-5.4 has no built-in price, and claude-sonnet-4-6
// costs 2 and 12 here against 3 and 15 built in, so a result shows which table it came from. The
// line breaks and padding matter too, as re-serialised JSON would no longer equal these bytes.
const QByteArray kFeed = "{\"updated\": \"2026-12-01\",\n"
                         " \"models\": {\"gpt-5.4\": {\"inputPer1M\": 1.25, \"outputPer1M\": 10},\n"
                         "            \"claude-sonnet-4-6\": {\"inputPer1M\": 2, \"outputPer1M\": 12}}}";

PricingTable tableFrom(const QJsonObject &object)
{
    PricingTable table;
    // The parse result is dereferenced unchecked, so each value must be a complete price object,
    // such as price() produces.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        table.insert(it.key(), *ModelPricing::fromJson(it.value()));
    return table;
}

QJsonObject price(double input, double output)
{
    return ModelPricing{input, output}.toJson();
}

// A port on which nobody listens.
quint16 closedPort()
{
    // The listener gets a free port from the system and is destroyed on return, so later
    // connections to that port are refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace

// Qt Test runs the private slots in declaration order and feeds each X() from the rows of
// X_data(). That order matters for the last test, which leaves a fetched table in the shared
// store.
class TestPricing : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the directory that holds its file, so it is destroyed before that directory
    // when the fixture goes.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<FakeHttpServer> m_server;

    void useFeedOf(const QString &baseURL)
    {
        m_defaults->setString(PricingStore::feedBaseURLKey, baseURL);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so settings,
    // queued replies and recorded requests never carry over between rows. If the check on the
    // server fails, the test itself is not run.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->isListening());
        useFeedOf(m_server->baseUrl());
    }

    void builtInTableHasEveryModel()
    {
        // The exact count makes an added or dropped built-in entry show up here.
        QCOMPARE(builtinModelPricing().size(), 33);
        QCOMPARE(builtinModelPricing().value(QStringLiteral("gemini-2.0-flash-lite")), (ModelPricing{0.075, 0.3}));
    }

    void normalizesIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unchanged") << "gpt-4o"
                                   << "gpt-4o";
        QTest::newRow("latest") << "claude-opus-4-6-latest"
                                << "claude-opus-4-6";
        QTest::newRow("eight-digit date") << "claude-sonnet-4-6-20250929"
                                          << "claude-sonnet-4-6";
        // A trailing group of four digits counts as a date, just as one of eight does; three
        // digits are kept as part of the name.
        QTest::newRow("four digits") << "mistral-large-2407"
                                     << "mistral-large";
        QTest::newRow("three digits stay") << "model-123"
                                           << "model-123";
        QTest::newRow("nine digits: the last eight go") << "model-123456789"
                                                        << "model-123456789";
        // The last hyphenated group is just "18", too short to be a date, so ids of this form keep
        // their date and depend on prefix matching for a price.
        QTest::newRow("hyphenated date stays") << "gpt-4o-mini-2024-07-18"
                                               << "gpt-4o-mini-2024-07-18";
        // Two suffixes go in turn: without "-20250506" the id is "gemini-2.5-pro-preview", and
        // without "-preview" it is "gemini-2.5-pro".
        QTest::newRow("preview in the middle and a date") << "gemini-2.5-pro-preview-20250506"
                                                          << "gemini-2.5-pro";
        QTest::newRow("only the first preview") << "a-preview-b-preview"
                                                << "a-b-preview";
        QTest::newRow("preview then latest") << "x-preview-latest"
                                             << "x";
        QTest::newRow("case matters") << "x-Preview"
                                      << "x-Preview";
    }

    void normalizesIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(normalizeModelId(id), expected);
    }

    void findsPrices_data()
    {
        QTest::addColumn<QJsonObject>("remote");
        QTest::addColumn<QString>("model");
        QTest::addColumn<double>("input");  // negative: no price
        QTest::addColumn<double>("output");

        const QJsonObject none;
        QTest::newRow("built-in exact") << none << "claude-sonnet-4-6" << 3.0 << 15.0;
        QTest::newRow("built-in latest") << none << "claude-opus-4-6-latest" << 5.0 << 25.0;
        QTest::newRow("built-in dated") << none << "claude-sonnet-4-6-20250929" << 3.0 << 15.0;
        // Both gpt-4o and gpt-4o-mini are prefixes of this id; the longer one must decide, or the
        // mini model would be charged at the larger model's price.
        QTest::newRow("longest prefix wins") << none << "gpt-4o-mini-2024-07-18" << 0.15 << 0.6;
        QTest::newRow("short prefix") << none << "o1-pro-experimental" << 15.0 << 60.0;
        QTest::newRow("no price") << none << "gpt-5.4" << -1.0 << -1.0;
        QTest::newRow("preview and date dropped") << none << "gemini-2.5-pro-preview-20250506" << 1.25 << 10.0;
        QTest::newRow("prefix of the normalised id") << none << "grok-3-latest" << 3.0 << 15.0;

        QTest::newRow("remote exact first") << QJsonObject{{"gpt-4o", price(9, 9)}} << "gpt-4o" << 9.0 << 9.0;
        // The hyphenated date survives normalisation, so this hit comes from the remote key being
        // a prefix of the id.
        QTest::newRow("remote knows what the built-ins lack")
            << QJsonObject{{"gpt-5.4", price(1.25, 10)}} << "gpt-5.4-2026-01-01" << 1.25 << 10.0;
        // The rows from here fix the order of the passes: exact id in both tables, then normalised
        // id, then prefix. A remote table therefore does not override a better kind of match in
        // the built-in one.
        QTest::newRow("built-in exact beats remote prefix")
            << QJsonObject{{"gpt-4o", price(9, 9)}} << "gpt-4o-mini" << 0.15 << 0.6;
        QTest::newRow("built-in exact beats remote normalised")
            << QJsonObject{{"claude-haiku-4-5", price(7, 7)}} << "claude-haiku-4-5-20251001" << 1.0 << 5.0;
        QTest::newRow("remote normalised beats built-in prefix")
            << QJsonObject{{"gpt-4o-mini-search", price(7, 7)}} << "gpt-4o-mini-search-latest" << 7.0 << 7.0;
        // Prefix length is compared across both tables: gpt-4o-mini has 11 characters against 6
        // for the remote gpt-4o, so the built-in price wins although the remote table comes first.
        QTest::newRow("longer built-in prefix beats shorter remote prefix")
            << QJsonObject{{"gpt-4o", price(2.5, 10)}} << "gpt-4o-mini-2024-07-18" << 0.15 << 0.6;
        QTest::newRow("longer remote prefix beats shorter built-in prefix")
            << QJsonObject{{"grok-3-mini-f", price(8, 8)}} << "grok-3-mini-fast" << 8.0 << 8.0;
        // Both tables hold grok-3-mini, so the lengths are equal and the earlier table in the list
        // wins.
        QTest::newRow("remote prefix on a tie")
            << QJsonObject{{"grok-3-mini", price(8, 8)}} << "grok-3-mini-fast" << 8.0 << 8.0;
        QTest::newRow("remote empty key ignored")
            << QJsonObject{{"", price(8, 8)}} << "someone-elses-model" << -1.0 << -1.0;
        QTest::newRow("remote empty key leaves built-ins") << QJsonObject{{"", price(8, 8)}} << "o3-mini" << 1.1 << 4.4;
    }

    void findsPrices()
    {
        QFETCH(QJsonObject, remote);
        QFETCH(QString, model);
        QFETCH(double, input);
        QFETCH(double, output);
        const PricingTable table = tableFrom(remote);
        // The order of the list is significant: the remote table goes first so that it wins exact
        // hits and prefix ties.
        const auto found = findPricing(model, {&table, &builtinModelPricing()});
        if (input < 0) {
            QVERIFY(!found);
        } else {
            QVERIFY(found);
            QCOMPARE(*found, (ModelPricing{input, output}));
        }
    }

    void estimatesCost_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("inputTokens");
        QTest::addColumn<qint64>("outputTokens");
        QTest::addColumn<double>("expected");  // negative: none
        // 1000 input tokens at 3 per million give 0.003 and 500 output tokens at 15 give 0.0075,
        // together 0.0105.
        QTest::newRow("sonnet") << "claude-sonnet-4-6" << qint64(1000) << qint64(500) << 0.0105;
        // Without tokens the estimate is absent rather than zero, so callers must handle a missing
        // value even for a known model.
        QTest::newRow("no tokens") << "claude-sonnet-4-6" << qint64(0) << qint64(0) << -1.0;
        QTest::newRow("negative counts") << "claude-sonnet-4-6" << qint64(-5) << qint64(0) << -1.0;
        QTest::newRow("output only") << "claude-sonnet-4-6" << qint64(0) << qint64(1) << 15e-6;
        QTest::newRow("unknown model") << "gpt-5.4" << qint64(1000) << qint64(1000) << -1.0;
    }

    void estimatesCost()
    {
        QFETCH(QString, model);
        QFETCH(qint64, inputTokens);
        QFETCH(qint64, outputTokens);
        QFETCH(double, expected);
        const auto cost = estimateCost(model, inputTokens, outputTokens);
        if (expected < 0) {
            QVERIFY(!cost);
        } else {
            QVERIFY(cost);
            // The comparison is relative, which suits these tiny non-zero amounts; on failure all
            // 17 significant digits are printed.
            QVERIFY2(qFuzzyCompare(*cost, expected), qPrintable(QString::number(*cost, 'g', 17)));
        }
    }

    void fetchesCachesAndWaitsBeforeFetchingAgain()
    {
        m_server->enqueue(QStringLiteral("/api/pricing.json"), FakeResponse::reply(200, kFeed));
        PricingStore store(*m_defaults);
        QVERIFY(store.remote()->isEmpty());
        // One second of slack, so that a stored time cut to whole seconds would still pass.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QCoro::waitFor(store.refreshIfNeeded());

        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
        QCOMPARE(m_server->requests().first().target, QByteArray("/api/pricing.json"));
        QCOMPARE(store.remote()->size(), 2);
        QCOMPARE(store.remote()->value(QStringLiteral("gpt-5.4")), (ModelPricing{1.25, 10}));
        QCOMPARE(m_defaults->data(PricingStore::cacheKey), kFeed);  // byte for byte
        const auto fetchedAt = m_defaults->date(PricingStore::fetchedAtKey);
        QVERIFY(fetchedAt && *fetchedAt >= before);

        // The fetch time has just been stored, so this call must return without a second request.
        QCoro::waitFor(store.refreshIfNeeded());
        QCOMPARE(m_server->requests().size(), 1);

        // The next start serves the cached table without fetching.
        PricingStore restarted(*m_defaults);
        QCOMPARE(*restarted.remote(), *store.remote());
        QCoro::waitFor(restarted.refreshIfNeeded());
        QCOMPARE(m_server->requests().size(), 1);
    }

    void refetchesOnlyWhenStale_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("19 hours") << qint64(19 * 3600) << false;
        // The limit is inclusive: an age of exactly 72000 seconds is already stale.
        QTest::newRow("20 hours exactly") << qint64(72000) << true;
        QTest::newRow("a week") << qint64(7 * 86400) << true;
        // A fetch time ahead of the clock counts as stale; otherwise a clock that was set back
        // would hold off refreshes until it caught up.
        QTest::newRow("in the future") << qint64(-3600) << true;
    }

    void refetchesOnlyWhenStale()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, fetches);
        // A fetch time is stored without any cached table, so the row that does not fetch ends
        // with an empty table: the time alone decides.
        m_defaults->setDate(PricingStore::fetchedAtKey, QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
        m_server->enqueue(QStringLiteral("/api/pricing.json"), FakeResponse::reply(200, kFeed));
        PricingStore store(*m_defaults);
        QCoro::waitFor(store.refreshIfNeeded());
        QCOMPARE(m_server->requests().size(), fetches ? 1 : 0);
        QCOMPARE(store.remote()->size(), fetches ? 2 : 0);
    }

    void aFailedFetchKeepsTheCache_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        QTest::newRow("server error") << 500 << QByteArray("{}") << false;
        // The body is a valid feed, so this row proves that the status is checked as well as the
        // content.
        QTest::newRow("not found") << 404 << kFeed << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << false;
        QTest::newRow("no updated") << 200
                                    << QByteArray("{\"models\": {\"a\": {\"inputPer1M\": 1, \"outputPer1M\": 2}}}")
                                    << false;
        QTest::newRow("a price missing") << 200
                                         << QByteArray("{\"updated\": \"x\", \"models\": {\"a\": {\"inputPer1M\": 1}}}")
                                         << false;
        QTest::newRow("a price as text")
            << 200
            << QByteArray("{\"updated\": \"x\", \"models\": {\"a\": {\"inputPer1M\": \"1\", \"outputPer1M\": 2}}}")
            << false;
        QTest::newRow("empty models") << 200 << QByteArray("{\"updated\": \"x\", \"models\": {}}") << false;
        // Status and body are unused here, because the request never reaches the fake server.
        QTest::newRow("connection refused") << 0 << QByteArray() << true;
    }

    void aFailedFetchKeepsTheCache()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);

        const QByteArray cached("{\"updated\": \"old\", \"models\": {\"cached-model\": {\"inputPer1M\": 4, "
                                "\"outputPer1M\": 8}}}");
        // 80000 seconds is past the 72000 second limit, so a fetch is due.
        const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-80000);
        m_defaults->setData(PricingStore::cacheKey, cached);
        m_defaults->setDate(PricingStore::fetchedAtKey, stale);
        if (refused)
            useFeedOf(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        else
            m_server->enqueue(QStringLiteral("/api/pricing.json"), FakeResponse::reply(status, body));

        PricingStore store(*m_defaults);
        // Failures are logged as errors; an empty feed is only noted at debug level.
        if (!body.contains("\"models\": {}"))
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Pricing feed ")));
        // An expected message that never arrives fails the test, so the rows that registered one
        // also prove that the failure is logged.
        QCoro::waitFor(store.refreshIfNeeded());

        QCOMPARE(m_server->requests().size(), refused ? 0 : 1);
        QCOMPARE(store.remote()->value(QStringLiteral("cached-model")), (ModelPricing{4, 8}));
        QCOMPARE(store.remote()->size(), 1);
        QCOMPARE(m_defaults->data(PricingStore::cacheKey), cached);
        // The old time must stay: a new one would make the store wait out the full interval after
        // a failure.
        QCOMPARE(m_defaults->date(PricingStore::fetchedAtKey), stale);

        // Nothing was accepted, so the next call asks again.
        m_server->enqueue(QStringLiteral("/api/pricing.json"), FakeResponse::reply(200, kFeed));
        // Matters for the refused row, which pointed elsewhere. The store already exists, so the
        // address has to be read at refresh time.
        useFeedOf(m_server->baseUrl());
        QCoro::waitFor(store.refreshIfNeeded());
        // Two entries, not three: the fetched table replaces the cached one instead of being
        // merged into it.
        QCOMPARE(store.remote()->size(), 2);
    }

    void aSilentFeedGivesUp()
    {
        FakeResponse silent = FakeResponse::reply(200, QByteArray("{\"updated\": \"x\", \"mod"));
        // The announced length exceeds the bytes sent and the connection then stalls, so the
        // client keeps waiting until its own timeout ends the fetch.
        silent.contentLength = 4096;
        m_server->enqueue(QStringLiteral("/api/pricing.json"), silent.endingWith(FakeResponse::Ending::Stall));
        PricingStore store(*m_defaults);
        store.setFetchTimeout(300);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Pricing feed refresh failed: ")));
        QCoro::waitFor(store.refreshIfNeeded());
        QVERIFY(store.remote()->isEmpty());
        QVERIFY(!m_defaults->contains(PricingStore::fetchedAtKey));
    }

    void withoutAFeedTheBuiltInTableServes_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("empty") << "";
        QTest::newRow("not a URL") << "::nonsense::";
        // A well-formed URL with another scheme is treated as no feed at all.
        QTest::newRow("not http") << "ftp://127.0.0.1/prices";
    }

    void withoutAFeedTheBuiltInTableServes()
    {
        QFETCH(QString, base);
        useFeedOf(base);
        PricingStore store(*m_defaults);
        QVERIFY(!store.feedURL());
        QCoro::waitFor(store.refreshIfNeeded());
        QVERIFY(store.remote()->isEmpty());
        QVERIFY(!m_defaults->contains(PricingStore::fetchedAtKey));
    }

    void withoutTheSettingThereIsNoFeed()
    {
        // init() has set the address, so it must be removed to test the unset case.
        m_defaults->remove(PricingStore::feedBaseURLKey);
        PricingStore store(*m_defaults);
        QVERIFY(!store.feedURL());
        QCoro::waitFor(store.refreshIfNeeded());
        QVERIFY(store.remote()->isEmpty());
        QVERIFY(!m_defaults->contains(PricingStore::fetchedAtKey));
    }

    // The fetch resumes after the store went: it ends without writing through the store.
    void aStoreMayGoWhileItsFeedIsStillComing()
    {
        m_server->enqueue(QStringLiteral("/api/pricing.json"), FakeResponse::stream({kFeed}, 300, "application/json"));
        auto store = std::make_unique<PricingStore>(*m_defaults);
        // A QCoro task starts running when called, so the request is under way before the store is
        // destroyed. The task is kept so the rest of the coroutine can be awaited afterwards.
        QCoro::Task<> refresh = store->refreshIfNeeded();
        store.reset();
        QCoro::waitFor(std::move(refresh));
        QVERIFY(!m_defaults->contains(PricingStore::fetchedAtKey));
    }

    void anUndecodableCacheLeavesTheRemoteTableEmpty()
    {
        // This is valid JSON but not a feed: "updated" is a number and there are no models.
        // Construction must still succeed.
        m_defaults->setData(PricingStore::cacheKey, QByteArray("{\"updated\": 5}"));
        PricingStore store(*m_defaults);
        QVERIFY(store.remote()->isEmpty());
    }

    void estimatesUseTheFetchedTable()
    {
        UserDefaults &standard = UserDefaults::standard();
        standard.setString(PricingStore::feedBaseURLKey, m_server->baseUrl());
        m_server->enqueue(QStringLiteral("/api/pricing.json"), FakeResponse::reply(200, kFeed));
        QCoro::waitFor(PricingStore::shared().refreshIfNeeded());
        // Removed before the checks, since a failing QVERIFY returns at once and would leave the
        // address in the standard settings.
        standard.remove(PricingStore::feedBaseURLKey);

        const auto cost = estimateCost(QStringLiteral("claude-sonnet-4-6"), 1000, 500);
        QVERIFY(cost);
        // The feed's prices give (2000 + 6000) / 1e6 = 0.008, where the built-in ones would give
        // 0.0105.
        QVERIFY(qFuzzyCompare(*cost, (1000 * 2.0 + 500 * 12.0) / 1e6));
        // The built-in table has no gpt-5.4, so any value here must come from the fetched table.
        QVERIFY(estimateCost(QStringLiteral("gpt-5.4"), 1'000'000, 0));
    }
};

// Creates a core application without a GUI, enough for the event loop that the network code and
// coroutines need.
QTEST_GUILESS_MAIN(TestPricing)
#include "tst_pricing.moc"
