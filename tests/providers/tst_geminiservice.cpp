#include "fakehttpserver.h"
#include "geminirequestbody.h"
#include "geminiservice.h"
#include "logcapture.h"
#include "requestcheck.h"
#include "requestfixtures.h"
#include "serviceerror.h"
#include "streamconsumer.h"
#include "toolcatalogue.h"
#include "transcripts.h"

#include <QNetworkProxy>
#include <QtTest>

using Transcripts::Chunking;

using namespace RequestFixtures;

namespace {

const QString streamPath = QStringLiteral("/v1beta/models/gemini-test:streamGenerateContent");

struct Call {
    QList<ChatMessage> messages;
    QList<AIToolDefinition> tools;
};

GeminiService directAt(const FakeHttpServer &server, const QString &model = QStringLiteral("gemini-test"))
{
    return GeminiService(QStringLiteral("AIza-test-key"), model, model, std::nullopt, server.baseUrl());
}

ConsumedStream ask(GeminiService &service)
{
    return readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
}

}  // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(std::optional<ProxyOverride>)

class TestGeminiService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void events_data()
    {
        Transcripts::addRows(QStringLiteral("gemini"),
                             {QStringLiteral("plain-text"), QStringLiteral("function-calls"),
                              QStringLiteral("usage-after-turn"), QStringLiteral("safety-finish"),
                              QStringLiteral("safety-finish-with-parts"), QStringLiteral("in-stream-error"),
                              QStringLiteral("cut-mid-line")});
    }
    void events()
    {
        QFETCH(QString, transcript);
        QFETCH(Chunking, chunking);
        FakeHttpServer server;
        server.enqueue(streamPath, Transcripts::response(transcript, chunking));
        GeminiService service = directAt(server);

        const ConsumedStream got = ask(service);
        QCOMPARE(withNumberedIds(got.lines()).join(QLatin1Char('\n')),
                 Transcripts::expectedEvents(transcript).join(QLatin1Char('\n')));
    }

    // Each call gets an id of its own, also two calls of one function in one turn.
    void callIdsAreUnique()
    {
        const QByteArray call = R"({"functionCall": {"name": "get_weather", "args": {}}})";
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream(
            {"data: {\"candidates\": [{\"content\": {\"parts\": [" + call + "," + call + "]}}]}\n\n",
             "data: {\"candidates\": [{\"content\": {\"parts\": [" + call + "]}}]}\n\n"}));
        GeminiService service = directAt(server);

        const ConsumedStream got = ask(service);
        QCOMPARE(withNumberedIds(got.lines()),
                 (QStringList{QStringLiteral("tool \"#1\" \"get_weather\" \"{}\""),
                              QStringLiteral("tool \"#2\" \"get_weather\" \"{}\""),
                              QStringLiteral("tool \"#3\" \"get_weather\" \"{}\""), QStringLiteral("end")}));
    }

    void finishReasonsAndErrorObjects_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("expected");
        const QString end = QStringLiteral("end");
        const QString turn = QStringLiteral("turn");
        QTest::newRow("token limit ends the turn")
            << QByteArray(R"({"candidates": [{"content": {"parts": []}, "finishReason": "MAX_TOKENS"}]})")
            << QStringList{turn, end};
        QTest::newRow("unspecified reason") << QByteArray(
            R"({"candidates": [{"content": {"parts": []}, "finishReason": "FINISH_REASON_UNSPECIFIED"}]})")
                                            << QStringList{end};
        QTest::newRow("empty reason") << QByteArray(
            R"({"candidates": [{"content": {"parts": []}, "finishReason": ""}]})")
                                      << QStringList{end};
        QTest::newRow("parts not all objects skip the chunk")
            << QByteArray(R"({"candidates": [{"content": {"parts": [{"text": "x"}, 3]}, "finishReason": "STOP"}]})")
            << QStringList{end};
        QTest::newRow("usage of zeros is not reported") << QByteArray(
            R"({"candidates": [{"content": {"parts": [{"text": "x"}]}}], "usageMetadata": {"promptTokenCount": 0, "candidatesTokenCount": 0}})")
                                                        << QStringList{QStringLiteral(R"(text "x")"), end};
        QTest::newRow("rate limit with its code")
            << QByteArray(R"({"error": {"code": 429, "message": "Quota exceeded", "status": "RESOURCE_EXHAUSTED"}})")
            << QStringList{QStringLiteral("error service 429")};
        QTest::newRow("rate limit by status alone")
            << QByteArray(R"({"error": {"message": "Quota exceeded", "status": "RESOURCE_EXHAUSTED"}})")
            << QStringList{QStringLiteral("error service 429")};
        QTest::newRow("overload by status alone")
            << QByteArray(R"({"error": {"message": "The model is overloaded.", "status": "UNAVAILABLE"}})")
            << QStringList{QStringLiteral("error service 503")};
        QTest::newRow("any other error") << QByteArray(R"({"error": {"message": "Something broke"}})")
                                         << QStringList{QStringLiteral("error service 500")};
    }
    void finishReasonsAndErrorObjects()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream({"data: " + payload + "\r\n\r\n"}));
        GeminiService service = directAt(server);
        QCOMPARE(ask(service).lines(), expected);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
        QTest::newRow("429") << 429;
        QTest::newRow("503") << 503;
    }
    void refusals()
    {
        QFETCH(int, status);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(
            status, "{\n  \"error\": {\n    \"code\": 400,\n    \"message\": \"API key not valid.\"\n  }\n}\n"));
        GeminiService service = directAt(server);
        LogCapture log(QStringLiteral("com.velnora.content.debug=true"));

        const ConsumedStream got = ask(service);
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error service %1").arg(status)});
        QCOMPARE(got.errorDescription, ServiceError::badResponse(status).errorDescription());
        // The body reaches the log only, its lines joined end to end.
        QVERIFY(log.contains(QStringLiteral(R"(Gemini HTTP %1: {  "error": {    "code": 400,)").arg(status)));
        QVERIFY(!got.errorDescription.contains(QLatin1String("not valid")));
    }

    void requestBodies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("golden");

        QTest::newRow("minimal") << Call{{ChatMessage::user(QStringLiteral("Hello"))}, {}}
                                 << QStringLiteral("gemini-minimal.json");

        QTest::newRow("conversation with system texts, images, calls and results") << Call{
            {ChatMessage::system(QStringLiteral("You are Velnora.")),
             ChatMessage::user(QStringLiteral("Plan my day"),
                               {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png")),
                                textFile(QStringLiteral("not sent")),
                                image(QStringLiteral("/9j/4AAQ"), QStringLiteral("image/jpeg"))}),
             ChatMessage::system(QStringLiteral("## Notes\nBring an umbrella.")), ChatMessage::assistant(QString()),
             ChatMessage::assistant(QStringLiteral("Checking."),
                                    QList<AIToolCall>{{QStringLiteral("C-1"), QStringLiteral("get_weather"),
                                                       QStringLiteral(R"({"city":"Oslo"})"), QStringLiteral("sig-1")},
                                                      {QStringLiteral("C-2"), QStringLiteral("get_weather"),
                                                       QStringLiteral("not json"), std::nullopt}}),
             ChatMessage::tool(QStringLiteral("C-1"), QStringLiteral("Rain")),
             ChatMessage::tool(QStringLiteral("C-2"), QStringLiteral("Snow")),
             // A call id from an older chat, where the id was the function name.
             ChatMessage::tool(QStringLiteral("get_time"), QStringLiteral("10:00")),
             toolResultWithoutId(QStringLiteral("orphan")),
             ChatMessage::user(QString(), {textFile(QStringLiteral("not sent"))}),
             ChatMessage::assistant(QString(),
                                    QList<AIToolCall>{{QStringLiteral("C-3"), QStringLiteral("list_todos"),
                                                       QStringLiteral("[1]"), QStringLiteral("sig-3")}}),
             ChatMessage::tool(QStringLiteral("C-3"), QStringLiteral("none")), ChatMessage::system(QString())},
            {weatherTool(), listTool()}} << QStringLiteral("gemini-conversation.json");
    }
    // The service refuses an OBJECT without properties, and "get_datetime" goes with every
    // question: a tool without parameters declares none.
    void aToolWithoutParametersDeclaresNone()
    {
        const QList<AIToolDefinition> tools = coreToolDefinitions();
        const auto datetime = std::find_if(tools.cbegin(), tools.cend(), [](const AIToolDefinition &tool) {
            return tool.name == QLatin1String("get_datetime");
        });
        QVERIFY(datetime != tools.cend());
        QVERIFY(datetime->inputSchema.properties.isEmpty());
        const QJsonObject declaration = GeminiRequestBody::functionDeclaration(*datetime);
        QCOMPARE(declaration, (QJsonObject{{"name", datetime->name}, {"description", datetime->description}}));
        QVERIFY(GeminiRequestBody::functionDeclaration(weatherTool()).contains(QLatin1String("parameters")));
    }

    void requestBodies()
    {
        QFETCH(Call, call);
        QFETCH(QString, golden);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/gemini/plain-text"), Chunking::Whole));
        GeminiService service = directAt(server);

        readAll(service.stream(call.messages, call.tools));
        QCOMPARE(server.requests().size(), 1);
        const QJsonObject sent = sentBody(server.requests().first());
        const QJsonObject expected = goldenBody(golden);
        QVERIFY2(sent == expected, describeMismatch(sent, expected).constData());
    }

    void endpointsAndCredentials_data()
    {
        QTest::addColumn<std::optional<ProxyOverride>>("proxy");
        QTest::addColumn<QString>("proxySuffix");  // appended to the server's base for the proxy
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::addColumn<QByteArray>("expectedApiKey");
        QTest::addColumn<QByteArray>("expectedAuthorization");

        QTest::newRow("direct: the key in its header, not in the URL")
            << std::optional<ProxyOverride>() << QString() << QStringLiteral("gemini-test")
            << QByteArray("/v1beta/models/gemini-test:streamGenerateContent?alt=sse") << QByteArray("AIza-test-key")
            << QByteArray();
        QTest::newRow("proxied: the bearer token and no key")
            << std::optional<ProxyOverride>(ProxyOverride{QString(), QStringLiteral("ws-token")})
            << QStringLiteral("/team") << QStringLiteral("gemini-test")
            << QByteArray("/team/gemini/v1beta/models/gemini-test:streamGenerateContent?alt=sse") << QByteArray()
            << QByteArray("Bearer ws-token");
        QTest::newRow("a model id stays one path segment")
            << std::optional<ProxyOverride>() << QString() << QStringLiteral("../x?key=1#y")
            << QByteArray("/v1beta/models/..%2Fx%3Fkey%3D1%23y:streamGenerateContent?alt=sse")
            << QByteArray("AIza-test-key") << QByteArray();
    }
    void endpointsAndCredentials()
    {
        QFETCH(std::optional<ProxyOverride>, proxy);
        QFETCH(QString, proxySuffix);
        QFETCH(QString, model);
        QFETCH(QByteArray, expectedTarget);
        QFETCH(QByteArray, expectedApiKey);
        QFETCH(QByteArray, expectedAuthorization);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/gemini/plain-text"), Chunking::Whole));
        if (proxy)
            proxy->baseURL = server.baseUrl() + proxySuffix;
        // The direct root is the server too, so a request that went the wrong way would show.
        GeminiService service(QStringLiteral("AIza-test-key"), model, model, proxy, server.baseUrl());

        const ConsumedStream got = ask(service);
        QCOMPARE(got.ending, QStringLiteral("end"));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, expectedTarget);
        QVERIFY(!request.query().hasQueryItem(QStringLiteral("key")));
        QCOMPARE(request.hasHeader("x-goog-api-key"), !expectedApiKey.isEmpty());
        QCOMPARE(request.header("x-goog-api-key"), expectedApiKey);
        QCOMPARE(request.hasHeader("Authorization"), !expectedAuthorization.isEmpty());
        QCOMPARE(request.header("Authorization"), expectedAuthorization);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("Cookie"));
    }

    void unusableAddressSendsNothing_data()
    {
        QTest::addColumn<std::optional<ProxyOverride>>("proxy");
        QTest::addColumn<QString>("directBase");
        const QString token = QStringLiteral("ws-token");
        QTest::newRow("empty proxy base") << std::optional(ProxyOverride{QString(), token}) << QString();
        QTest::newRow("relative proxy base")
            << std::optional(ProxyOverride{QStringLiteral("proxy.example.com"), token}) << QString();
        QTest::newRow("plain http to a remote proxy")
            << std::optional(ProxyOverride{QStringLiteral("http://proxy.example.com"), token}) << QString();
        QTest::newRow("direct root without https")
            << std::optional<ProxyOverride>() << QStringLiteral("http://generativelanguage.example.com");
    }
    void unusableAddressSendsNothing()
    {
        QFETCH(std::optional<ProxyOverride>, proxy);
        QFETCH(QString, directBase);
        FakeHttpServer server;
        GeminiService service(QStringLiteral("AIza-test-key"), QStringLiteral("gemini-test"),
                              QStringLiteral("gemini-test"), proxy,
                              directBase.isEmpty() ? server.baseUrl() : directBase);
        const ConsumedStream got = ask(service);
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error setup")});
        QVERIFY(!got.errorDescription.contains(QLatin1String("ws-token")));
        QCOMPARE(server.requests().size(), 0);
    }

    // Request bodies and stream lines reach the log only with the content switch on; keys and
    // tokens never do.
    void logsHoldNoContentUnlessSwitchedOn_data()
    {
        QTest::addColumn<bool>("contentSwitch");
        QTest::addColumn<bool>("proxied");
        QTest::newRow("direct, switch off") << false << false;
        QTest::newRow("direct, switch on") << true << false;
        QTest::newRow("proxied, switch on") << true << true;
    }
    void logsHoldNoContentUnlessSwitchedOn()
    {
        QFETCH(bool, contentSwitch);
        QFETCH(bool, proxied);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/gemini/plain-text"), Chunking::Whole));
        std::optional<ProxyOverride> proxy;
        if (proxied)
            proxy = ProxyOverride{server.baseUrl(), QStringLiteral("ws-secret-token")};
        GeminiService service(QStringLiteral("AIza-secret-key"), QStringLiteral("gemini-test"),
                              QStringLiteral("gemini-test"), proxy, server.baseUrl());
        {
            LogCapture log(QStringLiteral("com.velnora.api.debug=true\ncom.velnora.content.debug=%1")
                               .arg(contentSwitch ? QLatin1String("true") : QLatin1String("false")));
            readAll(service.stream({ChatMessage::user(QStringLiteral("my private question"))}, {}));

            QVERIFY(log.contains(QStringLiteral("Gemini stream started")));
            QCOMPARE(log.contains(QStringLiteral("my private question")), contentSwitch);
            QCOMPARE(log.contains(QStringLiteral("wörld")), contentSwitch);
            QVERIFY(!log.contains(QStringLiteral("AIza-secret-key")));
            QVERIFY(!log.contains(QStringLiteral("ws-secret-token")));
        }
    }
};

QTEST_GUILESS_MAIN(TestGeminiService)
#include "tst_geminiservice.moc"
