/*
 * Runs the four OllamaService probes (model list, capabilities, version, liveness) against fake,
 * silent or absent servers and checks what each gives for good, malformed, refused and stalled
 * replies. Most tests come in pairs: the _data function fills a table, and QtTest runs the
 * function of the same name once per row. That function queues a reply on its own fake server,
 * runs a probe to its end with QCoro::waitFor and then looks at the recorded request. Where all
 * four probes meet the same server, their results are condensed into one line of text. The version
 * comparison is tested apart, without a server.
 */
#include "fakehttpserver.h"
#include "ollamaservice.h"
#include "requestfixtures.h"
#include "versionorder.h"

#include <QCoroTask>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QtTest>

#include <vector>

using namespace std::chrono_literals;

using namespace RequestFixtures;

namespace {

// Limits short enough that a probe against a silent server gives up at once.
const OllamaProbeTimeouts quick{150ms, 150ms, 150ms, 150ms};

// What every probe gave, in one line: models | capabilities | version | running.
QString probeAll(const QString &baseURL, OllamaProbeTimeouts timeouts = {})
{
    // waitFor keeps the event loop turning until the task is done, so the four probes run one
    // after another and their time-outs add up: with the quick limits a silent server costs about
    // 4 × 150ms.
    const QStringList models = QCoro::waitFor(OllamaService::listModels(baseURL, timeouts));
    const std::optional<QStringList> capabilities
        = QCoro::waitFor(OllamaService::capabilities(QStringLiteral("qwen3:8b"), baseURL, timeouts));
    const std::optional<QString> version = QCoro::waitFor(OllamaService::serverVersion(baseURL, timeouts));
    const bool running = QCoro::waitFor(OllamaService::isServerRunning(baseURL, timeouts));
    // The arg overload with several arguments fills all places in one pass, so a "%2" inside a
    // model name would not be taken for a placeholder. Models a and b on a live server read "[a,b]
    // | [tools] | 0.6.2 | running".
    return QStringLiteral("[%1] | %2 | %3 | %4")
        .arg(models.join(QLatin1Char(',')),
             capabilities ? QLatin1Char('[') + capabilities->join(QLatin1Char(',')) + QLatin1Char(']')
                          : QStringLiteral("nothing"),
             version.value_or(QStringLiteral("nothing")),
             running ? QStringLiteral("running") : QStringLiteral("not running"));
}

// A failed model list shows as "[]", just like an empty one, because listModels returns a plain
// list. The optional results can tell the two apart: "[]" against "nothing".
const QString nothingAtAll = QStringLiteral("[] | nothing | nothing | not running");

}  // namespace

// QtTest finds the private slots through the meta-object and runs them in order of declaration,
// initTestCase once before the rest. A helper must not become a private slot, or it would run as a
// test.
class TestOllamaProbes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A proxy configured for the application would otherwise stand between the probes and the
        // server on this machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void listModels_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        // "Z" (U+005A) comes before "g" (U+0067), so Zephyr leads; a sort that ignores case would
        // put it last. The entry without a name and the one named 7 are dropped, and the other
        // four stay.
        QTest::newRow("sorted by code point, entries without a text name left out")
            << 200
            << QByteArray(R"({"models":[{"name":"qwen3:8b","size":5},{"name":"llama3.2:3b"},{"model":"nameless"},)"
                          R"({"name":"Zephyr:7b"},{"name":7},{"name":"gemma3:4b"}]})")
            << QStringList{QStringLiteral("Zephyr:7b"), QStringLiteral("gemma3:4b"), QStringLiteral("llama3.2:3b"),
                           QStringLiteral("qwen3:8b")};
        // Here a good body counts even with a 404, unlike in capabilities and serverVersion, where
        // the status alone can discard it.
        QTest::newRow("the status is not looked at")
            << 404 << QByteArray(R"({"models":[{"name":"qwen3:8b"}]})") << QStringList{QStringLiteral("qwen3:8b")};
        // An object without a usable name is only skipped, but an entry of another type voids the
        // whole list: "a" is lost along with "b".
        QTest::newRow("an entry that is not an object")
            << 200 << QByteArray(R"({"models":[{"name":"a"},"b"]})") << QStringList{};
        QTest::newRow("models not a list") << 200 << QByteArray(R"({"models":{"name":"a"}})") << QStringList{};
        QTest::newRow("body not an object") << 200 << QByteArray(R"([{"name":"a"}])") << QStringList{};
        QTest::newRow("body not JSON") << 200 << QByteArray("<html>") << QStringList{};
    }
    void listModels()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/tags"), FakeResponse::reply(status, body));
        QCOMPARE(QCoro::waitFor(OllamaService::listModels(server.baseUrl())), expected);
        // value(0) gives a default-made request when none was recorded, so a probe that sent
        // nothing fails the comparison instead of reading out of range.
        QCOMPARE(server.requests().value(0).method, QByteArray("GET"));
    }

    void capabilities_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QStringList>>("expected");
        // The server's order is kept here, "tools" before "completion", whereas model names are
        // sorted.
        QTest::newRow("the list in its order")
            << 200 << QByteArray(R"({"capabilities":["tools","completion","thinking"],"details":{}})")
            << std::optional(
                   QStringList{QStringLiteral("tools"), QStringLiteral("completion"), QStringLiteral("thinking")});
        // The expected value is an optional that holds an empty list: the model answered and has
        // no capabilities. The rows below expect an optional that holds nothing.
        QTest::newRow("an empty list is not nothing")
            << 200 << QByteArray(R"({"capabilities":[]})") << std::optional(QStringList{});
        QTest::newRow("201 is not 200") << 201 << QByteArray(R"({"capabilities":["tools"]})")
                                        << std::optional<QStringList>();
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"model not found"})")
                                   << std::optional<QStringList>();
        // One wrong entry voids the answer; a partial list with just "tools" is not given.
        QTest::newRow("an entry that is not text")
            << 200 << QByteArray(R"({"capabilities":["tools",1]})") << std::optional<QStringList>();
        QTest::newRow("no capabilities member")
            << 200 << QByteArray(R"({"modelfile":"FROM x"})") << std::optional<QStringList>();
        QTest::newRow("body not JSON") << 200 << QByteArray("{") << std::optional<QStringList>();
    }
    void capabilities()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QStringList>, expected);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/show"), FakeResponse::reply(status, body));
        QCOMPARE(QCoro::waitFor(OllamaService::capabilities(QStringLiteral("qwen3:8b"), server.baseUrl())), expected);
        const RecordedRequest request = server.requests().value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compared byte for byte, so an added member or a blank in the JSON fails the test.
        QCOMPARE(request.body, QByteArray(R"({"name":"qwen3:8b"})"));
    }

    void serverVersion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("version text") << 200 << QByteArray(R"({"version":"0.6.2"})")
                                      << std::optional(QStringLiteral("0.6.2"));
        // A number is not turned into text, so 6 does not become "6".
        QTest::newRow("not text") << 200 << QByteArray(R"({"version":6})") << std::optional<QString>();
        QTest::newRow("refused") << 500 << QByteArray(R"({"version":"0.6.2"})") << std::optional<QString>();
    }
    void serverVersion()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, expected);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/version"), FakeResponse::reply(status, body));
        QCOMPARE(QCoro::waitFor(OllamaService::serverVersion(server.baseUrl())), expected);
        QCOMPARE(server.requests().value(0).method, QByteArray("GET"));
    }

    // The root itself must answer 200: a server whose root says 404 does not count as running.
    void liveness_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("expected");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("404") << 404 << false;
        // 204 is a success in HTTP but still does not count: the status must be exactly 200.
        QTest::newRow("204") << 204 << false;
    }
    void liveness()
    {
        QFETCH(int, status);
        QFETCH(bool, expected);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/"), FakeResponse::reply(status, "Ollama is running", "text/plain"));
        QCOMPARE(QCoro::waitFor(OllamaService::isServerRunning(server.baseUrl())), expected);
        QCOMPARE(server.requests().value(0).target, QByteArray("/"));
    }

    void noServer()
    {
        QCOMPARE(probeAll(closedBaseUrl()), nothingAtAll);
    }

    void unusableBaseURLSendsNothing_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::newRow("empty") << QString();
        // QUrl takes "localhost" for the scheme here, so a check for an empty scheme alone would
        // let this row through.
        QTest::newRow("no scheme") << QStringLiteral("localhost:11434");
        QTest::newRow("another scheme") << QStringLiteral("ftp://127.0.0.1:11434");
    }
    void unusableBaseURLSendsNothing()
    {
        QFETCH(QString, baseURL);
        QCOMPARE(probeAll(baseURL), nothingAtAll);
    }

    // Against a server that accepts and then says nothing, or sends its headers and then
    // nothing, every probe gives up at its own limit.
    void probesGiveUpAtTheirLimits()
    {
        // Nothing handles its connections, so a client can connect but gets no byte back. The port
        // is picked by the system and known only after listen().
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QCOMPARE(probeAll(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), quick), nothingAtAll);

        FakeHttpServer stalling;
        // One "{" arrives and the body never ends, so the three probes that read a body have to
        // give up in the middle of it.
        for (const QString &path :
             {QStringLiteral("/api/tags"), QStringLiteral("/api/show"), QStringLiteral("/api/version")})
            stalling.enqueue(path, FakeResponse::stream({"{"}).endingWith(FakeResponse::Ending::Stall));
        stalling.enqueue(QStringLiteral("/"), FakeResponse::stream({}).endingWith(FakeResponse::Ending::Stall));
        // The root's status came: liveness needs no body.
        QCOMPARE(probeAll(stalling.baseUrl(), quick), QStringLiteral("[] | nothing | nothing | running"));
        // Each of the four probes must also drop its connection, even liveness, which has its
        // answer by then. The closing reaches the server later, hence the repeated comparison.
        QTRY_COMPARE(stalling.clientClosedCount(), 4);
    }

    // The model-list refresh starts a probe per model at once and then collects them.
    void probesRunAtTheSameTime()
    {
        FakeHttpServer server;
        QStringList models;
        for (int i = 0; i < 12; ++i) {
            models.append(QStringLiteral("model-%1").arg(i));
            // The array is cut between its two entries, so a probe must collect both pieces before
            // it parses. All replies are alike, so it does not matter which probe gets which.
            server.enqueue(QStringLiteral("/api/show"),
                           FakeResponse::stream({R"({"capabilities":["completion",)", R"("tools"]})"}, 5));
        }
        // A QCoro task starts running when it is called, so all twelve are under way before the
        // first wait. Tasks can be moved but not copied, which std::vector allows.
        std::vector<QCoro::Task<std::optional<QStringList>>> probes;
        for (const QString &model : models)
            probes.push_back(OllamaService::capabilities(model, server.baseUrl()));
        for (auto &probe : probes)
            QCOMPARE(QCoro::waitFor(probe),
                     std::optional(QStringList{QStringLiteral("completion"), QStringLiteral("tools")}));
        // The order of arrival is not fixed, so both lists are sorted before they are compared.
        // The twelve bodies differ, so a lost or doubled request shows.
        QStringList asked;
        for (const RecordedRequest &request : server.requests())
            asked.append(QString::fromUtf8(request.body));
        asked.sort();
        QStringList expected;
        for (const QString &model : models)
            expected.append(QStringLiteral(R"({"name":"%1"})").arg(model));
        expected.sort();
        QCOMPARE(asked, expected);
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("atLeast");
        // Parts compare as numbers: 100 is more than 40, though as text "100" comes before "40". A
        // suffix such as "-rc1" does not make a version earlier.
        for (const char *later : {"0.40.0", "0.40.1", "0.100.0", "1.0.0", "0.40.0-rc1"})
            QTest::newRow(later) << QString::fromLatin1(later) << true;
        // "0.40" lacks its third part and counts as earlier than 0.40.0; the missing part is not
        // read as zero.
        for (const char *earlier : {"0.9.0", "0.12.3", "0.39.9", "0.4.0", "0.40"})
            QTest::newRow(earlier) << QString::fromLatin1(earlier) << false;
    }
    void versionOrder()
    {
        QFETCH(QString, version);
        QFETCH(bool, atLeast);
        QCOMPARE(VersionOrder::isAtLeast(version, QStringLiteral("0.40.0")), atLeast);
    }
};

QTEST_GUILESS_MAIN(TestOllamaProbes)
#include "tst_ollamaprobes.moc"
