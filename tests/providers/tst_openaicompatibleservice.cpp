#include "fakehttpserver.h"
#include "logcapture.h"
#include "openaicompatibleservice.h"
#include "requestcheck.h"
#include "requestfixtures.h"
#include "serviceerror.h"
#include "streamconsumer.h"
#include "transcripts.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QtTest>

using Transcripts::Chunking;

using namespace RequestFixtures;

namespace {

// The shared list tool without its properties: the function form still says "object" and
// leaves additionalProperties out.
AIToolDefinition propertylessListTool()
{
    AIToolDefinition tool = listTool();
    tool.inputSchema.properties.clear();
    return tool;
}

struct Call {
    QList<ChatMessage> messages;
    QList<AIToolDefinition> tools;
};

}  // namespace

Q_DECLARE_METATYPE(Call)

class TestOpenAICompatibleService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void events_data()
    {
        Transcripts::addRows(QStringLiteral("openai"),
                             {QStringLiteral("plain-text"), QStringLiteral("text-then-tool"),
                              QStringLiteral("two-tools-fragmented"), QStringLiteral("usage-around-turn-end"),
                              QStringLiteral("in-stream-error"), QStringLiteral("cut-mid-line")});
    }
    void events()
    {
        QFETCH(QString, transcript);
        QFETCH(Chunking, chunking);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/v1/chat/completions"), Transcripts::response(transcript, chunking));
        OpenAICompatibleService service(QStringLiteral("sk-test"), server.baseUrl() + QLatin1String("/v1"),
                                        QStringLiteral("gpt-test"), QStringLiteral("gpt-test"));

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines().join(QLatin1Char('\n')), Transcripts::expectedEvents(transcript).join(QLatin1Char('\n')));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("429") << 429;
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
    }
    void refusals()
    {
        QFETCH(int, status);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(
            status, R"({"error":{"message":"refused","type":"invalid_request_error","code":null}})"));
        OpenAICompatibleService service(QStringLiteral("sk-test"), server.baseUrl(), QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error service %1").arg(status)});
        QCOMPARE(got.errorDescription, ServiceError::badResponse(status).errorDescription());
    }

    void requestBodies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("golden");

        QTest::newRow("minimal") << Call{{ChatMessage::user(QStringLiteral("Hello"))}, {}}
                                 << QStringLiteral("openai-minimal.json");

        ChatMessage orphanResult = ChatMessage::tool(QString(), QStringLiteral("orphan"));
        orphanResult.toolCallId.reset();
        QTest::newRow("conversation with images, tool calls and tools") << Call{
            {ChatMessage::system(QStringLiteral("You are Velnora.\n\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\n\n# Session")),
             ChatMessage::user(QString(),
                               {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png")),
                                textFile(QStringLiteral("not sent")),
                                image(QStringLiteral("/9j/4AAQ"), QStringLiteral("image/jpeg"))}),
             ChatMessage::user(QStringLiteral("Only a text file"), {textFile(QStringLiteral("not sent"))}),
             ChatMessage::assistant(QString(),
                                    QList<AIToolCall>{{QStringLiteral("call_1"), QStringLiteral("get_weather"),
                                                       QStringLiteral(R"({"city":"Oslo"})"), QStringLiteral("sig")},
                                                      {QStringLiteral("call_2"), QStringLiteral("list_todos"),
                                                       QStringLiteral("not json"), std::nullopt}}),
             ChatMessage::tool(QStringLiteral("call_1"), QStringLiteral("Rain")), orphanResult,
             ChatMessage::assistant(QStringLiteral("Take an umbrella."))},
            {weatherTool(), propertylessListTool()}} << QStringLiteral("openai-conversation.json");
    }
    void requestBodies()
    {
        QFETCH(Call, call);
        QFETCH(QString, golden);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/openai/plain-text"), Chunking::Whole));
        OpenAICompatibleService service(QStringLiteral("sk-test"), server.baseUrl(), QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));

        readAll(service.stream(call.messages, call.tools));
        QCOMPARE(server.requests().size(), 1);
        const QJsonObject sent = sentBody(server.requests().first());
        const QJsonObject expected = goldenBody(golden);
        QVERIFY2(sent == expected, describeMismatch(sent, expected).constData());
    }

    // The factory hands the same client a vendor root or the proxy base plus a vendor path,
    // with a key or the workspace token; the client appends its path and sends the bearer.
    void endpointsAndCredentials_data()
    {
        QTest::addColumn<QString>("rootPath");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QByteArray>("expectedAuthorization");
        QTest::newRow("direct, OpenAI-style root")
            << QStringLiteral("/v1") << QStringLiteral("sk-test") << QStringLiteral("/v1/chat/completions")
            << QByteArray("Bearer sk-test");
        QTest::newRow("direct, Groq-style root")
            << QStringLiteral("/openai/v1") << QStringLiteral("gsk-test")
            << QStringLiteral("/openai/v1/chat/completions") << QByteArray("Bearer gsk-test");
        QTest::newRow("through the workspace proxy")
            << QStringLiteral("/team/xai/v1") << QStringLiteral("ws-token")
            << QStringLiteral("/team/xai/v1/chat/completions") << QByteArray("Bearer ws-token");
        QTest::newRow("empty key still sends the scheme")
            << QStringLiteral("/v1") << QString() << QStringLiteral("/v1/chat/completions") << QByteArray("Bearer");
    }
    void endpointsAndCredentials()
    {
        QFETCH(QString, rootPath);
        QFETCH(QString, apiKey);
        QFETCH(QString, expectedPath);
        QFETCH(QByteArray, expectedAuthorization);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/openai/plain-text"), Chunking::Whole));
        OpenAICompatibleService service(apiKey, server.baseUrl() + rootPath, QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.ending, QStringLiteral("end"));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, expectedPath.toUtf8());
        // "Bearer " with nothing after it arrives trimmed by the server's header parsing.
        QCOMPARE(request.header("Authorization"), expectedAuthorization);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("x-api-key"));
        QVERIFY(!request.hasHeader("Cookie"));
    }

    void unusableRootSendsNothing_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("empty") << QString();
        QTest::newRow("relative") << QStringLiteral("api.openai.com/v1");
        QTest::newRow("plain http to a remote host") << QStringLiteral("http://proxy.example.com/openai/v1");
    }
    void unusableRootSendsNothing()
    {
        QFETCH(QString, root);
        FakeHttpServer server;
        OpenAICompatibleService service(QStringLiteral("sk-secret"), root, QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));
        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error setup")});
        QVERIFY(!got.errorDescription.contains(QLatin1String("sk-secret")));
        QCOMPARE(server.requests().size(), 0);
    }

    void logsHoldNoContentUnlessSwitchedOn_data()
    {
        QTest::addColumn<bool>("contentSwitch");
        QTest::newRow("switch off") << false;
        QTest::newRow("switch on") << true;
    }
    void logsHoldNoContentUnlessSwitchedOn()
    {
        QFETCH(bool, contentSwitch);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/openai/plain-text"), Chunking::Whole));
        OpenAICompatibleService service(QStringLiteral("sk-secret-key"), server.baseUrl(), QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));
        {
            LogCapture log(QStringLiteral("com.velnora.api.debug=true\ncom.velnora.content.debug=%1")
                               .arg(contentSwitch ? QLatin1String("true") : QLatin1String("false")));
            readAll(service.stream({ChatMessage::user(QStringLiteral("my private question"))}, {}));

            QVERIFY(log.contains(QStringLiteral("OpenAI stream started")));
            QCOMPARE(log.contains(QStringLiteral("my private question")), contentSwitch);
            QCOMPARE(log.contains(QStringLiteral("wörld")), contentSwitch);
            QVERIFY(!log.contains(QStringLiteral("sk-secret-key")));
        }
    }

    // Fragments without an index all count as index 0; "stop" after fragments yields only the
    // end of the turn; a token-limit finish yields nothing.
    void finishReasons_data()
    {
        QTest::addColumn<QByteArray>("transcript");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fragments without index merge")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"id\":\"a\",\"function\":{\"name\":"
                          "\"one\",\"arguments\":\"{\"}}]}}]}\n\n"
                          "data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"id\":\"b\",\"function\":{\"name\":"
                          "\"two\",\"arguments\":\"}\"}}]}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"tool_calls\"}]}\n\n")
            << QStringList{QStringLiteral(R"(tool "b" "two" "{}")"), QStringLiteral("turn"), QStringLiteral("end")};
        QTest::newRow("stop after fragments")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"a\",\"function\":{"
                          "\"name\":\"one\",\"arguments\":\"{}\"}}]}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n")
            << QStringList{QStringLiteral("turn"), QStringLiteral("end")};
        QTest::newRow("token limit") << QByteArray(
            "data: {\"choices\":[{\"delta\":{\"content\":\"Long\"},\"finish_reason\":\"length\"}]}\n\n")
                                     << QStringList{QStringLiteral(R"(text "Long")"), QStringLiteral("end")};
        QTest::newRow("a new turn after tool calls starts afresh")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"a\",\"function\":{"
                          "\"name\":\"one\",\"arguments\":\"{}\"}}]},\"finish_reason\":\"tool_calls\"}]}\n\n"
                          "data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"b\",\"function\":{"
                          "\"name\":\"two\",\"arguments\":\"\"}}]},\"finish_reason\":\"tool_calls\"}]}\n\n")
            << QStringList{QStringLiteral(R"(tool "a" "one" "{}")"), QStringLiteral("turn"),
                           QStringLiteral(R"(tool "b" "two" "")"), QStringLiteral("turn"), QStringLiteral("end")};
    }
    void finishReasons()
    {
        QFETCH(QByteArray, transcript);
        QFETCH(QStringList, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream({transcript}));
        OpenAICompatibleService service(QStringLiteral("sk-test"), server.baseUrl(), QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));
        QCOMPARE(readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {})).lines(), expected);
    }
};

QTEST_GUILESS_MAIN(TestOpenAICompatibleService)
#include "tst_openaicompatibleservice.moc"
