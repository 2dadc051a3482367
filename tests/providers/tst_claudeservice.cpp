#include "clauderequestbody.h"
#include "claudeservice.h"
#include "fakehttpserver.h"
#include "logcapture.h"
#include "requestcheck.h"
#include "requestfixtures.h"
#include "serviceerror.h"
#include "streamconsumer.h"
#include "transcripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QtTest>

using Transcripts::Chunking;

using namespace RequestFixtures;

namespace {

struct Call {
    QList<ChatMessage> messages;
    QList<AIToolDefinition> tools;
};

}  // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(std::optional<ProxyOverride>)

class TestClaudeService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A proxy from the environment must never catch loopback traffic.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void events_data()
    {
        Transcripts::addRows(QStringLiteral("claude"),
                             {QStringLiteral("plain-text"), QStringLiteral("text-then-tool"),
                              QStringLiteral("two-tools-fragmented"), QStringLiteral("usage-around-turn-end"),
                              QStringLiteral("in-stream-error"), QStringLiteral("cut-mid-line")});
    }
    void events()
    {
        QFETCH(QString, transcript);
        QFETCH(Chunking, chunking);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/v1/messages"), Transcripts::response(transcript, chunking));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines().join(QLatin1Char('\n')), Transcripts::expectedEvents(transcript).join(QLatin1Char('\n')));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("401")
            << 401
            << QByteArray(R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
        QTest::newRow("429") << 429
                             << QByteArray(
                                    R"({"type":"error","error":{"type":"rate_limit_error","message":"slow down"}})");
        QTest::newRow("500") << 500 << QByteArray("Internal Server Error");
        QTest::newRow("529") << 529
                             << QByteArray(
                                    R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})");
    }
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, body));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error service %1").arg(status)});
        QCOMPARE(got.errorDescription, ServiceError::badResponse(status).errorDescription());
    }

    void requestBodies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("golden");

        QTest::newRow("minimal") << Call{{ChatMessage::user(QStringLiteral("Hello"))}, {}}
                                 << QStringLiteral("claude-minimal.json");

        QTest::newRow("system prompt cache split")
            << Call{{ChatMessage::system(QStringLiteral(
                         "You are Velnora.\n\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\n\n# Session\n - Date: 2025-03-01")),
                     ChatMessage::user(QStringLiteral("Hi")),
                     ChatMessage::system(QStringLiteral("## Notes\nBring an umbrella.")),
                     ChatMessage::user(QStringLiteral("Weather?")), ChatMessage::assistant(QString()),
                     ChatMessage::assistant(QStringLiteral("Let me look."))},
                    {}}
            << QStringLiteral("claude-system-split.json");

        QTest::newRow("images as base64 blocks")
            << Call{{ChatMessage::user(QString(),
                                       {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png")),
                                        textFile(QStringLiteral("not sent")),
                                        image(QStringLiteral("/9j/4AAQ"), QStringLiteral("image/jpeg"))}),
                     ChatMessage::user(QStringLiteral("Only a text file"), {textFile(QStringLiteral("not sent"))})},
                    {}}
            << QStringLiteral("claude-images.json");

        QTest::newRow("tool use and results replayed") << Call{
            {ChatMessage::user(QStringLiteral("Plan my day")),
             ChatMessage::assistant(QStringLiteral("Checking."),
                                    QList<AIToolCall>{{QStringLiteral("toolu_1"), QStringLiteral("get_weather"),
                                                       QStringLiteral(R"({"city":"Oslo"})"), QStringLiteral("sig")},
                                                      {QStringLiteral("toolu_2"), QStringLiteral("get_weather"),
                                                       QStringLiteral(R"(["Oslo"])"), std::nullopt}}),
             ChatMessage::tool(QStringLiteral("toolu_1"), QStringLiteral("Rain")),
             ChatMessage::tool(QStringLiteral("toolu_2"), QStringLiteral("Error: bad input")),
             toolResultWithoutId(QStringLiteral("orphan")), ChatMessage::user(QStringLiteral("Thanks")),
             ChatMessage::assistant(QString(),
                                    QList<AIToolCall>{{QStringLiteral("toolu_3"), QStringLiteral("get_weather"),
                                                       QStringLiteral("not json"), std::nullopt}}),
             ChatMessage::tool(QStringLiteral("toolu_3"), QStringLiteral("Sunny"))},
            {weatherTool()}} << QStringLiteral("claude-tool-replay.json");
    }
    void requestBodies()
    {
        QFETCH(Call, call);
        QFETCH(QString, golden);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/claude/plain-text"), Chunking::Whole));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());

        readAll(service.stream(call.messages, call.tools));
        QCOMPARE(server.requests().size(), 1);
        const QJsonObject sent = sentBody(server.requests().first());
        const QJsonObject expected = goldenBody(golden);
        QVERIFY2(sent == expected, describeMismatch(sent, expected).constData());
    }

    void systemField_data()
    {
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no marker: one untrimmed string")
            << QStringLiteral("  Plan carefully.\n") << QByteArray(R"("  Plan carefully.\n")");
        QTest::newRow("fixed and per-question parts")
            << QStringLiteral("Fixed.\n\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\n\nToday.")
            << QByteArray(
                   R"([{"cache_control":{"type":"ephemeral"},"text":"Fixed.","type":"text"},{"text":"Today.","type":"text"}])");
        QTest::newRow("only white space before the marker")
            << QStringLiteral(" \n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\nToday.")
            << QByteArray(R"([{"text":"Today.","type":"text"}])");
        QTest::newRow("only white space around the marker")
            << QStringLiteral("\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\t ") << QByteArray("[]");
        QTest::newRow("a later marker stays in the per-question part")
            << QStringLiteral("A__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__B __SYSTEM_PROMPT_DYNAMIC_BOUNDARY__")
            << QByteArray(
                   R"([{"cache_control":{"type":"ephemeral"},"text":"A","type":"text"},{"text":"B __SYSTEM_PROMPT_DYNAMIC_BOUNDARY__","type":"text"}])");
        QTest::newRow("the marker is case-sensitive") << QStringLiteral("A __system_prompt_dynamic_boundary__ B")
                                                      << QByteArray(R"("A __system_prompt_dynamic_boundary__ B")");
    }
    void systemField()
    {
        QFETCH(QString, systemText);
        QFETCH(QByteArray, expected);
        const QJsonValue value = ClaudeRequestBody::system(systemText);
        const QByteArray actual = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(actual, "[" + expected + "]");
    }

    void emptySystemMessagesSendNoSystemField()
    {
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/claude/plain-text"), Chunking::Whole));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());
        readAll(service.stream({ChatMessage::system(QString()), ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QVERIFY(!sentBody(server.requests().value(0)).contains(QLatin1String("system")));
    }

    void endpointsAndCredentials_data()
    {
        QTest::addColumn<std::optional<ProxyOverride>>("proxy");
        QTest::addColumn<QString>("proxySuffix");  // appended to the server's base for the proxy
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QByteArray>("expectedApiKey");
        QTest::addColumn<QByteArray>("expectedAuthorization");

        QTest::newRow("direct") << std::optional<ProxyOverride>() << QString() << QStringLiteral("/v1/messages")
                                << QByteArray("sk-test") << QByteArray();
        QTest::newRow("proxied") << std::optional<ProxyOverride>(ProxyOverride{QString(), QStringLiteral("ws-token")})
                                 << QStringLiteral("/team") << QStringLiteral("/team/anthropic/v1/messages")
                                 << QByteArray() << QByteArray("Bearer ws-token");
        // The client appends the path as text; the network layer then sends the doubled slash
        // as one.
        QTest::newRow("proxy base with a trailing slash")
            << std::optional<ProxyOverride>(ProxyOverride{QString(), QStringLiteral("ws-token")}) << QStringLiteral("/")
            << QStringLiteral("/anthropic/v1/messages") << QByteArray() << QByteArray("Bearer ws-token");
    }
    void endpointsAndCredentials()
    {
        QFETCH(std::optional<ProxyOverride>, proxy);
        QFETCH(QString, proxySuffix);
        QFETCH(QString, expectedPath);
        QFETCH(QByteArray, expectedApiKey);
        QFETCH(QByteArray, expectedAuthorization);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/claude/plain-text"), Chunking::Whole));
        if (proxy)
            proxy->baseURL = server.baseUrl() + proxySuffix;
        // The direct root is the server too, so a request that went the wrong way would show.
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              proxy, server.baseUrl());

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.ending, QStringLiteral("end"));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, expectedPath.toUtf8());
        QCOMPARE(request.hasHeader("x-api-key"), !expectedApiKey.isEmpty());
        QCOMPARE(request.header("x-api-key"), expectedApiKey);
        QCOMPARE(request.hasHeader("Authorization"), !expectedAuthorization.isEmpty());
        QCOMPARE(request.header("Authorization"), expectedAuthorization);
        QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
        QCOMPARE(request.header("anthropic-beta"), QByteArray("prompt-caching-2024-07-31"));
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
            << std::optional<ProxyOverride>() << QStringLiteral("http://api.example.com");
    }
    void unusableAddressSendsNothing()
    {
        QFETCH(std::optional<ProxyOverride>, proxy);
        QFETCH(QString, directBase);
        FakeHttpServer server;
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              proxy, directBase.isEmpty() ? server.baseUrl() : directBase);
        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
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
        server.enqueue(Transcripts::response(QStringLiteral("providers/claude/plain-text"), Chunking::Whole));
        std::optional<ProxyOverride> proxy;
        if (proxied)
            proxy = ProxyOverride{server.baseUrl(), QStringLiteral("ws-secret-token")};
        ClaudeService service(QStringLiteral("sk-secret-key"), QStringLiteral("claude-test"),
                              QStringLiteral("claude-test"), proxy, server.baseUrl());
        {
            LogCapture log(QStringLiteral("com.velnora.api.debug=true\ncom.velnora.content.debug=%1")
                               .arg(contentSwitch ? QLatin1String("true") : QLatin1String("false")));
            readAll(service.stream({ChatMessage::user(QStringLiteral("my private question"))}, {}));

            QVERIFY(log.contains(QStringLiteral("Claude stream started")));
            QCOMPARE(log.contains(QStringLiteral("my private question")), contentSwitch);
            QCOMPARE(log.contains(QStringLiteral("wörld")), contentSwitch);
            QVERIFY(!log.contains(QStringLiteral("sk-secret-key")));
            QVERIFY(!log.contains(QStringLiteral("ws-secret-token")));
        }
    }

    void toolBlockWithoutIdGetsAGeneratedId()
    {
        const QByteArray transcript = "data: "
                                      "{\"type\":\"content_block_start\",\"index\":0,\"content_block\":{"
                                      "\"type\":\"tool_use\",\"name\":\"get_time\"}}\n\n"
                                      "data: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
                                      "data: {\"type\":\"content_block_stop\",\"index\":0}\n\n";
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream({transcript}));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());
        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        // One call only: the second stop finds no open tool block. No input deltas: empty input.
        QCOMPARE(got.events.size(), 1);
        static const QRegularExpression call(
            QStringLiteral(R"(^tool "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}" "get_time" ""$)"));
        QVERIFY2(call.match(got.events.first()).hasMatch(), qPrintable(got.events.first()));
        QCOMPARE(got.ending, QStringLiteral("end"));
    }
};

QTEST_GUILESS_MAIN(TestClaudeService)
#include "tst_claudeservice.moc"
