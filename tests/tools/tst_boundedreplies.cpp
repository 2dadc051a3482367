#include "compressedreplies.h"
#include "customtoolrunner.h"
#include "fakehttpserver.h"
#include "frappetools.h"
#include "httpexchange.h"
#include "notionconnector.h"
#include "webfetchtool.h"
#include "webtestsupport.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The clients that read a reply through the shared exchange, each as a tool or a caller sees it.
enum class Client { exchange, frappe, notion, webFetch, customTool };

// What `client` makes of the one reply `server` has queued: its text, or the failure it reports.
// `idle` bounds the wait for the next bytes, `deadline` the whole request where the client lets a
// caller set it apart (the connectors take one limit for both).
QCoro::Task<QString> ask(Client client, const FakeHttpServer &server, QNetworkAccessManager *network,
                         std::chrono::milliseconds idle, std::chrono::milliseconds deadline)
{
    switch (client) {
    case Client::exchange: {
        const HttpOutcome outcome
            = co_await HttpExchange::send(network, QNetworkRequest(server.url(QStringLiteral("/x"))), "GET", {},
                                          {.idleTimeout = idle, .totalTimeout = deadline});
        co_return outcome.failure.value_or(QString::fromUtf8(outcome.body));
    }
    case Client::frappe: {
        const FrappeClient frappe{server.baseUrl(),
                                  QStringLiteral("key-1"),
                                  QStringLiteral("secret-1"),
                                  {.tools = deadline, .quick = deadline},
                                  network};
        const QString input = QStringLiteral("{\"doctype\":\"Task\",\"name\":\"T-1\",\"fields\":{\"a\":1}}");
        co_return co_await frappeUpdateTool(input, frappe);
    }
    case Client::notion: {
        NotionConnector notion{server.baseUrl(), {.tools = deadline, .quick = deadline}, network};
        co_return co_await notion.search(QStringLiteral("plans"), std::nullopt, QStringLiteral("secret_1"));
    }
    case Client::webFetch: {
        WebServices services = servicesAt(server, network);
        services.deadline = deadline;
        co_return co_await directFetch(server.url(QStringLiteral("/page")).toString(), services);
    }
    case Client::customTool: {
        CustomToolSpec spec;
        spec.urlTemplate = server.url(QStringLiteral("/hook")).toString();
        // The tool's own time-out extends the deadline: no longer than the deadline here.
        spec.timeoutSeconds
            = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(std::min(idle, deadline)).count());
        CustomToolEnvironment environment;
        environment.network = network;
        environment.deadline = deadline;
        co_return co_await runCustomTool(spec, QString(), environment);
    }
    }
    co_return QString();
}

const QList<std::pair<const char *, Client>> kClients{{"exchange", Client::exchange},
                                                      {"Frappe", Client::frappe},
                                                      {"Notion", Client::notion},
                                                      {"web fetch", Client::webFetch},
                                                      {"custom tool", Client::customTool}};

}  // namespace

Q_DECLARE_METATYPE(Client)

// Every client of the shared exchange against replies that must not be taken for an answer: a
// body that cannot be decoded fails at once, a reply that trickles in ends at the deadline, and a
// reply past the cap is read no further.
class TestBoundedReplies : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void failuresAreSaidAsSuchAndInTime_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<QString>("failure");
        const QString undecodable = QStringLiteral("The reply could not be decoded");
        // A byte every 50 ms: never idle, never done.
        const FakeResponse trickle = FakeResponse::stream(QList<QByteArray>(2000, " "), 50, "application/json");
        for (const auto &[name, client] : kClients) {
            QTest::addRow("%s, not gzip", name) << client << CompressedReplies::notGzip() << 20000 << undecodable;
            QTest::addRow("%s, a gzip bomb", name)
                << client << CompressedReplies::gzipBomb(256 * 1024 * 1024) << 20000 << undecodable;
            QTest::addRow("%s, a trickle", name)
                << client << trickle << 1000 << QStringLiteral("The request timed out.");
        }
    }
    void failuresAreSaidAsSuchAndInTime()
    {
        QFETCH(Client, client);
        QFETCH(FakeResponse, response);
        QFETCH(int, deadlineMs);
        QFETCH(QString, failure);
        FakeHttpServer server;
        server.enqueue(response.endingWith(FakeResponse::Ending::Stall));
        constexpr auto idle = 20s;
        QElapsedTimer clock;
        clock.start();
        const QString text
            = QCoro::waitFor(ask(client, server, &m_network, idle, std::chrono::milliseconds(deadlineMs)));
        QVERIFY2(clock.elapsed() < std::chrono::milliseconds(idle).count() / 4,
                 qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
        QVERIFY2(text.contains(failure), qPrintable(text));
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    // The client hangs up once the cap is reached, long before the server is done.
    void aReplyPastTheCapIsReadNoFurther_data()
    {
        QTest::addColumn<Client>("client");
        for (const auto &[name, client] : kClients)
            QTest::addRow("%s", name) << client;
    }
    void aReplyPastTheCapIsReadNoFurther()
    {
        QFETCH(Client, client);
        FakeHttpServer server;
        const int pieces = int(8 * kMaxReplyBytes / 65536);
        // Paced, so that the server's own buffer does not swell; shared, so that it holds one piece.
        server.enqueue(FakeResponse::stream(QList<QByteArray>(pieces, QByteArray(65536, 'z')), 1, "application/json")
                           .endingWith(FakeResponse::Ending::Stall));
        int written = 0;
        connect(&server, &FakeHttpServer::chunkWritten, this, [&written] { ++written; });
        const QString text = QCoro::waitFor(ask(client, server, &m_network, 20s, 60s));
        QVERIFY(!text.isEmpty());
        QTRY_COMPARE(server.clientClosedCount(), 1);
        QVERIFY2(written < pieces / 2, qPrintable(QStringLiteral("%1 of %2 pieces sent").arg(written).arg(pieces)));
    }
};

QTEST_GUILESS_MAIN(TestBoundedReplies)
#include "tst_boundedreplies.moc"
