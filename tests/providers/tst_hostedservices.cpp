/*
 * Runs the Claude, Gemini and chat-completions clients against a local fake server and checks both
 * directions: what they send, and which events, errors and log lines they make of the reply. Each
 * test is a table function with the client as a column plus a function run once per row. traits()
 * supplies what differs between clients, makeClient() the client itself. A test queues its reply
 * first, reads the stream to its end, and only then looks at the recorded requests; where nothing
 * may be sent, no reply is queued.
 */
#include "claudeservice.h"
#include "fakehttpserver.h"
#include "geminiservice.h"
#include "logcapture.h"
#include "openaicompatibleservice.h"
#include "requestcheck.h"
#include "requestfixtures.h"
#include "serviceerror.h"
#include "streamconsumer.h"
#include "transcripts.h"

#include <QNetworkProxy>
#include <QtTest>

#include <memory>

using Transcripts::Chunking;

using namespace RequestFixtures;

namespace {

// The hosted clients whose tests share a shape: one table over them keeps every client's rows.
enum class Client { Claude, Gemini, OpenAI };

// Keeps the differences between clients in data, so that the test functions need no branch per
// client. The instances in traits() are filled by position: a field added or moved here must be
// added or moved in all three, and since most fields are strings, a wrong order would still
// compile.
struct ClientTraits {
    const char *label;  // the rows' prefix
    QString folder;  // of the recorded transcripts
    QString apiKey;
    QString model;
    // The events are served at `streamPath`, under the server's base followed by `rootPath`.
    QString rootPath;
    // Counted from the server's root, so it includes `rootPath`. For OpenAI the client is given
    // the server's base plus "/v1" and adds "/chat/completions" itself, which makes
    // "/v1/chat/completions" here. For Gemini the path contains the model, so it has to agree with
    // `model`.
    QString streamPath;
    // The name the client's log lines carry.
    QString logName;
    // Its call ids are generated, so the expected files number them.
    bool generatesCallIds;
};

// The instances are local statics, built on first use and alive until the program ends, so a
// caller may keep the reference, as events() does.
const ClientTraits &traits(Client client)
{
    static const ClientTraits claude{
        "claude",  QStringLiteral("claude"),       QStringLiteral("sk-test"), QStringLiteral("claude-test"),
        QString(), QStringLiteral("/v1/messages"), QStringLiteral("Claude"),  false};
    static const ClientTraits gemini{"gemini",
                                     QStringLiteral("gemini"),
                                     QStringLiteral("AIza-test-key"),
                                     QStringLiteral("gemini-test"),
                                     QString(),
                                     QStringLiteral("/v1beta/models/gemini-test:streamGenerateContent"),
                                     QStringLiteral("Gemini"),
                                     true};
    static const ClientTraits openAI{"openai",
                                     QStringLiteral("openai"),
                                     QStringLiteral("sk-test"),
                                     QStringLiteral("gpt-test"),
                                     QStringLiteral("/v1"),
                                     QStringLiteral("/v1/chat/completions"),
                                     QStringLiteral("OpenAI"),
                                     false};
    switch (client) {
    case Client::Claude:
        return claude;
    case Client::Gemini:
        return gemini;
    case Client::OpenAI:
        // Leaving by break gives the function a return on every path without a default label, so
        // the compiler can still warn about an enumerator that has no case. Such a value would end
        // up with the chat-completions traits.
        break;
    }
    return openAI;
}

// The client at `base`. The chat-completions client knows no proxy: the factory hands it the
// proxy's base and token as its root and key.
std::unique_ptr<AIService> makeClient(Client client, const QString &apiKey, const QString &base,
                                      std::optional<ProxyOverride> proxy = std::nullopt, QString model = {})
{
    // An empty model means the client's usual test model, the one the Gemini `streamPath` is
    // written for. Only the endpoint rows pass a model of their own.
    if (model.isEmpty())
        model = traits(client).model;
    switch (client) {
    case Client::Claude:
        return std::make_unique<ClaudeService>(apiKey, model, model, proxy, base);
    case Client::Gemini:
        return std::make_unique<GeminiService>(apiKey, model, model, proxy, base);
    case Client::OpenAI:
        break;
    }
    // A caller must not pass a proxy for this client, since the constructor below has no place for
    // one. Rows that stand for the proxied case put the proxy's path into the root and its token
    // into the key instead.
    Q_ASSERT(!proxy);
    // Here the base follows the key directly, while the two clients above take it last. Key, base
    // and models are all strings, so swapped arguments would compile.
    return std::make_unique<OpenAICompatibleService>(apiKey, base, model, model);
}

// The ordinary successful reply, for tests that care about the request or the log and just need
// the stream to end well.
QString plainText(Client client)
{
    return QStringLiteral("providers/%1/plain-text").arg(traits(client).folder);
}

// Returns only when the stream has ended, so the caller can look at the server's requests and the
// log right away.
ConsumedStream ask(AIService &service, const QString &question = QStringLiteral("Hi"))
{
    return readAll(service.stream({ChatMessage::user(question)}, {}));
}

// The two arguments of stream() as one value, so that a single table column can carry a whole
// conversation with its tools.
struct Call {
    QList<ChatMessage> messages;
    QList<AIToolDefinition> tools;
};

// A header the request must carry with that value, or must not carry when the value is empty.
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The shared list tool without its properties: the function form still says "object" and
// leaves additionalProperties out.
AIToolDefinition propertylessListTool()
{
    AIToolDefinition tool = listTool();
    // Changes a local copy; the list tool other rows get from the fixture keeps its properties.
    tool.inputSchema.properties.clear();
    return tool;
}

}  // namespace

// A test table stores its cells by meta-type, so each column type of our own must be declared. The
// macro has to stand at global scope, outside the anonymous namespace, and before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Client)
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Headers)
Q_DECLARE_METATYPE(std::optional<ProxyOverride>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestHostedServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A proxy from the environment must never catch loopback traffic.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void events_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<Chunking>("chunking");
        // Each name stands for a recording and its .events file in the client's folder. With six
        // names for Claude, seven for Gemini and six for OpenAI, and six chunkings each, the table
        // has 19 x 6 = 114 rows. A name added here needs both files.
        const QList<std::pair<Client, QStringList>> transcripts{
            {Client::Claude,
             {QStringLiteral("plain-text"), QStringLiteral("text-then-tool"), QStringLiteral("two-tools-fragmented"),
              QStringLiteral("usage-around-turn-end"), QStringLiteral("in-stream-error"),
              QStringLiteral("cut-mid-line")}},
            {Client::Gemini,
             {QStringLiteral("plain-text"), QStringLiteral("function-calls"), QStringLiteral("usage-after-turn"),
              QStringLiteral("safety-finish"), QStringLiteral("safety-finish-with-parts"),
              QStringLiteral("in-stream-error"), QStringLiteral("cut-mid-line")}},
            {Client::OpenAI,
             {QStringLiteral("plain-text"), QStringLiteral("text-then-tool"), QStringLiteral("two-tools-fragmented"),
              QStringLiteral("usage-around-turn-end"), QStringLiteral("in-stream-error"),
              QStringLiteral("cut-mid-line")}},
        };
        for (const auto &[client, names] : transcripts) {
            for (const QString &name : names) {
                for (const auto &[chunking, label] : Transcripts::chunkings()) {
                    // A row reads like "gemini: cut-mid-line/fixed-7" and carries
                    // "providers/gemini/cut-mid-line". The path has no extension because
                    // response() and expectedEvents() each append their own.
                    QTest::addRow("%s: %s/%s", traits(client).label, qPrintable(name), label)
                        << client << QStringLiteral("providers/%1/%2").arg(traits(client).folder, name) << chunking;
                }
            }
        }
    }
    void events()
    {
        QFETCH(Client, client);
        QFETCH(QString, transcript);
        QFETCH(Chunking, chunking);
        const ClientTraits &the = traits(client);
        FakeHttpServer server;
        server.enqueue(the.streamPath, Transcripts::response(transcript, chunking));
        const std::unique_ptr<AIService> service = makeClient(client, the.apiKey, server.baseUrl() + the.rootPath);

        // lines() puts the ending after the events, so a cut connection or an error inside the
        // stream is compared along with what came before it.
        const QStringList lines = ask(*service).lines();
        // Joined into one string, a failure shows the texts themselves and not just the first list
        // entry that differs. Generated ids change with every run and are numbered first; ids that
        // come from the recording are compared as they are.
        QCOMPARE((the.generatesCallIds ? withNumberedIds(lines) : lines).join(QLatin1Char('\n')),
                 Transcripts::expectedEvents(transcript).join(QLatin1Char('\n')));
    }

    void refusals_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // What the log holds of the body, with the content switch on; nothing is checked when empty.
        QTest::addColumn<QString>("logged");

        QTest::newRow("claude: 401")
            << Client::Claude << 401
            << QByteArray(R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})")
            << QString();
        QTest::newRow("claude: 429")
            << Client::Claude << 429
            << QByteArray(R"({"type":"error","error":{"type":"rate_limit_error","message":"slow down"}})") << QString();
        // This body is not JSON, so the error has to come from the status alone.
        QTest::newRow("claude: 500") << Client::Claude << 500 << QByteArray("Internal Server Error") << QString();
        QTest::newRow("claude: 529")
            << Client::Claude << 529
            << QByteArray(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})")
            << QString();

        // The body reaches the log only, its lines joined end to end.
        const QByteArray geminiBody
            = "{\n  \"error\": {\n    \"code\": 400,\n    \"message\": \"API key not valid.\"\n  }\n}\n";
        // The body says 400 in every row while the HTTP status changes, which shows that the
        // status line wins. With 429 the stream must end in "error service 429", and the log must
        // hold "Gemini HTTP 429:" followed by a body that still says 400. Only the line feeds are
        // removed for the log; the indentation stays, hence the runs of spaces in the expected
        // text.
        for (int status : {400, 401, 403, 429, 503}) {
            QTest::addRow("gemini: %d", status)
                << Client::Gemini << status << geminiBody
                << QStringLiteral(R"(Gemini HTTP %1: {  "error": {    "code": 400,)").arg(status);
        }

        for (int status : {401, 429, 500, 404}) {
            QTest::addRow("openai: %d", status)
                << Client::OpenAI << status
                << QByteArray(R"({"error":{"message":"refused","type":"invalid_request_error","code":null}})")
                << QString();
        }
    }
    void refusals()
    {
        QFETCH(Client, client);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, body));
        // Without `rootPath` the chat-completions client asks for another path than its
        // `streamPath`. That is fine here, because the reply is queued without a path.
        const std::unique_ptr<AIService> service = makeClient(client, traits(client).apiKey, server.baseUrl());
        // Has to exist before the stream is read, because the body is logged while the refusal is
        // being handled.
        LogCapture log(QStringLiteral("com.velnora.content.debug=true"));

        const ConsumedStream got = ask(*service);
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error service %1").arg(status)});
        // The description must be exactly the general one for this status, so nothing the server
        // wrote can end up in it.
        QCOMPARE(got.errorDescription, ServiceError::badResponse(status).errorDescription());
        if (!logged.isEmpty()) {
            QVERIFY(log.contains(logged));
            // "not valid" comes from the message in the Gemini body: those words belong in the log
            // but not in the error text.
            QVERIFY(!got.errorDescription.contains(QLatin1String("not valid")));
        }
    }

    void requestBodies_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("golden");

        QTest::newRow("claude: minimal") << Client::Claude << Call{{ChatMessage::user(QStringLiteral("Hello"))}, {}}
                                         << QStringLiteral("claude-minimal.json");

        // Beyond the split at the marker, the conversation holds a second system text after the
        // first question and an assistant message with neither text nor calls. The golden file
        // fixes where the one goes and what becomes of the other.
        QTest::newRow("claude: system prompt cache split")
            << Client::Claude
            << Call{{ChatMessage::system(QStringLiteral(
                         "You are Velnora.\n\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\n\n# Session\n - Date: 2025-03-01")),
                     ChatMessage::user(QStringLiteral("Hi")),
                     ChatMessage::system(QStringLiteral("## Notes\nBring an umbrella.")),
                     ChatMessage::user(QStringLiteral("Weather?")), ChatMessage::assistant(QString()),
                     ChatMessage::assistant(QStringLiteral("Let me look."))},
                    {}}
            << QStringLiteral("claude-system-split.json");

        // The first message has attachments but no text, with a text file between two images; the
        // second has text and a text file only. The attachments that are not images must leave no
        // trace in the body.
        QTest::newRow("claude: images as base64 blocks")
            << Client::Claude
            << Call{{ChatMessage::user(QString(),
                                       {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png")),
                                        textFile(QStringLiteral("not sent")),
                                        image(QStringLiteral("/9j/4AAQ"), QStringLiteral("image/jpeg"))}),
                     ChatMessage::user(QStringLiteral("Only a text file"), {textFile(QStringLiteral("not sent"))})},
                    {}}
            << QStringLiteral("claude-images.json");

        // The replayed arguments come in three forms: a JSON object, a JSON array and text that is
        // not JSON. Tool input is an object in this API, so the last two need a substitute. The
        // first two results follow each other and answer one assistant message, and one result has
        // no call id.
        QTest::newRow("claude: tool use and results replayed")
            << Client::Claude
            << Call{{ChatMessage::user(QStringLiteral("Plan my day")),
                     ChatMessage::assistant(
                         QStringLiteral("Checking."),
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
                    {weatherTool()}}
            << QStringLiteral("claude-tool-replay.json");

        QTest::newRow("gemini: minimal") << Client::Gemini << Call{{ChatMessage::user(QStringLiteral("Hello"))}, {}}
                                         << QStringLiteral("gemini-minimal.json");

        // Gemini's function responses carry a function name, while a tool message knows only its
        // call id. So C-1 and C-2 have to be traced back to get_weather through the earlier calls.
        // "get_time" matches no call in this conversation, and the orphan has no id to look up.
        // The signatures "sig-1" and "sig-3" belong to the calls they were given with; C-2 has
        // none.
        QTest::newRow("gemini: conversation with system texts, images, calls and results")
            << Client::Gemini
            << Call{{ChatMessage::system(QStringLiteral("You are Velnora.")),
                     ChatMessage::user(QStringLiteral("Plan my day"),
                                       {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png")),
                                        textFile(QStringLiteral("not sent")),
                                        image(QStringLiteral("/9j/4AAQ"), QStringLiteral("image/jpeg"))}),
                     ChatMessage::system(QStringLiteral("## Notes\nBring an umbrella.")),
                     ChatMessage::assistant(QString()),
                     ChatMessage::assistant(
                         QStringLiteral("Checking."),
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
                    {weatherTool(), listTool()}}
            << QStringLiteral("gemini-conversation.json");

        QTest::newRow("openai: minimal") << Client::OpenAI << Call{{ChatMessage::user(QStringLiteral("Hello"))}, {}}
                                         << QStringLiteral("openai-minimal.json");

        // ChatMessage::tool() takes an id, so the message is made with an empty one, which is then
        // removed: an absent id and an empty id are different values.
        ChatMessage orphanResult = ChatMessage::tool(QString(), QStringLiteral("orphan"));
        orphanResult.toolCallId.reset();
        // One call has arguments that are not JSON, and one tool has no properties next to one
        // that has them. The result without an id stands right after a regular result.
        QTest::newRow("openai: conversation with images, tool calls and tools")
            << Client::OpenAI
            << Call{{ChatMessage::system(
                         QStringLiteral("You are Velnora.\n\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\n\n# Session")),
                     ChatMessage::user(QString(),
                                       {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png")),
                                        textFile(QStringLiteral("not sent")),
                                        image(QStringLiteral("/9j/4AAQ"), QStringLiteral("image/jpeg"))}),
                     ChatMessage::user(QStringLiteral("Only a text file"), {textFile(QStringLiteral("not sent"))}),
                     ChatMessage::assistant(
                         QString(),
                         QList<AIToolCall>{{QStringLiteral("call_1"), QStringLiteral("get_weather"),
                                            QStringLiteral(R"({"city":"Oslo"})"), QStringLiteral("sig")},
                                           {QStringLiteral("call_2"), QStringLiteral("list_todos"),
                                            QStringLiteral("not json"), std::nullopt}}),
                     ChatMessage::tool(QStringLiteral("call_1"), QStringLiteral("Rain")), orphanResult,
                     ChatMessage::assistant(QStringLiteral("Take an umbrella."))},
                    {weatherTool(), propertylessListTool()}}
            << QStringLiteral("openai-conversation.json");
    }
    void requestBodies()
    {
        QFETCH(Client, client);
        QFETCH(Call, call);
        QFETCH(QString, golden);
        FakeHttpServer server;
        // A complete reply lets the stream end normally. Its events are ignored here, since only
        // the recorded request counts.
        server.enqueue(Transcripts::response(plainText(client), Chunking::Whole));
        const std::unique_ptr<AIService> service = makeClient(client, traits(client).apiKey, server.baseUrl());

        readAll(service->stream(call.messages, call.tools));
        // Exactly one request: this rules out a repeated one, and it also protects first() below,
        // which must not be called on an empty list. A failed QCOMPARE leaves the test function.
        QCOMPARE(server.requests().size(), 1);
        const QJsonObject sent = sentBody(server.requests().first());
        const QJsonObject expected = goldenBody(golden);
        // QJsonObject comparison does not depend on the order of keys, so a golden file may list
        // them in any order. The order inside arrays, such as messages and tools, does count.
        QVERIFY2(sent == expected, describeMismatch(sent, expected).constData());
    }

    // Direct with the key in the provider's own header, or through the workspace proxy with its
    // token as the bearer. The chat-completions client is handed a vendor root or the proxy base
    // plus a vendor path by the factory, with a key or the workspace token, and always sends the
    // bearer.
    void endpointsAndCredentials_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("rootPath");  // appended to the server's base for the direct root
        QTest::addColumn<std::optional<ProxyOverride>>("proxy");
        QTest::addColumn<QString>("proxySuffix");  // appended to the server's base for the proxy
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::addColumn<Headers>("expectedHeaders");

        const std::optional<ProxyOverride> direct;
        // The base stays empty because the server's address is known only once a row runs;
        // endpointsAndCredentials() fills it in from the server's base and `proxySuffix`.
        const std::optional<ProxyOverride> proxied(ProxyOverride{QString(), QStringLiteral("ws-token")});
        // Callers pass both credentials, one of them empty, so each row checks that the right
        // header is there and also that the other one is missing. The version and beta headers are
        // required on both routes.
        const auto claudeHeaders = [](const QByteArray &apiKey, const QByteArray &authorization) {
            return Headers{{"x-api-key", apiKey},
                           {"Authorization", authorization},
                           {"anthropic-version", "2023-06-01"},
                           {"anthropic-beta", "prompt-caching-2024-07-31"}};
        };
        QTest::newRow("claude: direct") << Client::Claude << QStringLiteral("sk-test") << QString() << direct
                                        << QString() << QStringLiteral("claude-test") << QByteArray("/v1/messages")
                                        << claudeHeaders("sk-test", QByteArray());
        // The target is put together from "/team" of the proxy base, "/anthropic" for the vendor
        // and the "/v1/messages" of the direct route.
        QTest::newRow("claude: proxied") << Client::Claude << QStringLiteral("sk-test") << QString() << proxied
                                         << QStringLiteral("/team") << QStringLiteral("claude-test")
                                         << QByteArray("/team/anthropic/v1/messages")
                                         << claudeHeaders(QByteArray(), "Bearer ws-token");
        // The client appends the path as text; the network layer then sends the doubled slash
        // as one.
        QTest::newRow("claude: proxy base with a trailing slash")
            << Client::Claude << QStringLiteral("sk-test") << QString() << proxied << QStringLiteral("/")
            << QStringLiteral("claude-test") << QByteArray("/anthropic/v1/messages")
            << claudeHeaders(QByteArray(), "Bearer ws-token");

        QTest::newRow("gemini: direct: the key in its header, not in the URL")
            << Client::Gemini << QStringLiteral("AIza-test-key") << QString() << direct << QString()
            << QStringLiteral("gemini-test") << QByteArray("/v1beta/models/gemini-test:streamGenerateContent?alt=sse")
            << Headers{{"x-goog-api-key", "AIza-test-key"}, {"Authorization", QByteArray()}};
        // The client still holds an API key here, but with a proxy set it must keep it back: the
        // proxy gets its own token and nothing else.
        QTest::newRow("gemini: proxied: the bearer token and no key")
            << Client::Gemini << QStringLiteral("AIza-test-key") << QString() << proxied << QStringLiteral("/team")
            << QStringLiteral("gemini-test")
            << QByteArray("/team/gemini/v1beta/models/gemini-test:streamGenerateContent?alt=sse")
            << Headers{{"x-goog-api-key", QByteArray()}, {"Authorization", "Bearer ws-token"}};
        // Put in as it is, the "/" would split the segment after "..", the "?" would start the
        // query and the "#" would cut off the rest. Encoded, "../x?key=1#y" becomes
        // "..%2Fx%3Fkey%3D1%23y" and ":streamGenerateContent" still follows it.
        QTest::newRow("gemini: a model id stays one path segment")
            << Client::Gemini << QStringLiteral("AIza-test-key") << QString() << direct << QString()
            << QStringLiteral("../x?key=1#y")
            << QByteArray("/v1beta/models/..%2Fx%3Fkey%3D1%23y:streamGenerateContent?alt=sse")
            << Headers{{"x-goog-api-key", "AIza-test-key"}, {"Authorization", QByteArray()}};

        QTest::newRow("openai: direct, OpenAI-style root")
            << Client::OpenAI << QStringLiteral("sk-test") << QStringLiteral("/v1") << direct << QString()
            << QStringLiteral("gpt-test") << QByteArray("/v1/chat/completions")
            << Headers{{"Authorization", "Bearer sk-test"}, {"x-api-key", QByteArray()}};
        // The client adds nothing but "/chat/completions" to its root, so the vendor's own prefix
        // "/openai/v1" has to be part of that root.
        QTest::newRow("openai: direct, Groq-style root")
            << Client::OpenAI << QStringLiteral("gsk-test") << QStringLiteral("/openai/v1") << direct << QString()
            << QStringLiteral("gpt-test") << QByteArray("/openai/v1/chat/completions")
            << Headers{{"Authorization", "Bearer gsk-test"}, {"x-api-key", QByteArray()}};
        // `direct` is right even for this row: to this client a proxy is just another root and
        // key, and makeClient() asserts that it gets no proxy.
        QTest::newRow("openai: through the workspace proxy")
            << Client::OpenAI << QStringLiteral("ws-token") << QStringLiteral("/team/xai/v1") << direct << QString()
            << QStringLiteral("gpt-test") << QByteArray("/team/xai/v1/chat/completions")
            << Headers{{"Authorization", "Bearer ws-token"}, {"x-api-key", QByteArray()}};
        // "Bearer " with nothing after it arrives trimmed by the server's header parsing.
        QTest::newRow("openai: empty key still sends the scheme")
            << Client::OpenAI << QString() << QStringLiteral("/v1") << direct << QString() << QStringLiteral("gpt-test")
            << QByteArray("/v1/chat/completions") << Headers{{"Authorization", "Bearer"}, {"x-api-key", QByteArray()}};
    }
    void endpointsAndCredentials()
    {
        QFETCH(Client, client);
        QFETCH(QString, apiKey);
        QFETCH(QString, rootPath);
        QFETCH(std::optional<ProxyOverride>, proxy);
        QFETCH(QString, proxySuffix);
        QFETCH(QString, model);
        QFETCH(QByteArray, expectedTarget);
        QFETCH(Headers, expectedHeaders);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(plainText(client), Chunking::Whole));
        // QFETCH made a copy for this run, so filling in the base does not change the table.
        if (proxy)
            proxy->baseURL = server.baseUrl() + proxySuffix;
        // The direct root is the server too, so a request that went the wrong way would show.
        const std::unique_ptr<AIService> service
            = makeClient(client, apiKey, server.baseUrl() + rootPath, proxy, model);

        const ConsumedStream got = ask(*service);
        // A request that went astray or was refused would end in an error, so the checks below
        // look at a request that was answered.
        QCOMPARE(got.ending, QStringLiteral("end"));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The target is path and query as sent, so percent-encoding and "?alt=sse" are compared
        // literally.
        QCOMPARE(request.target, expectedTarget);
        // Gemini also accepts its key as a "key" query item, but a URL is easily logged along the
        // way. The check covers the model id with "?key=1" in it as well, which must not turn into
        // a query item.
        QVERIFY(!request.query().hasQueryItem(QStringLiteral("key")));
        for (const auto &[name, value] : std::as_const(expectedHeaders)) {
            // Presence is checked apart from the value, because comparing values alone could not
            // tell a header that is missing from one that was sent empty.
            QVERIFY2(request.hasHeader(name) == !value.isEmpty(), name.constData());
            QCOMPARE(request.header(name), value);
        }
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("Cookie"));
    }

    void unusableAddressSendsNothing_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<std::optional<ProxyOverride>>("proxy");
        // The direct root; the server's base when none.
        QTest::addColumn<std::optional<QString>>("directBase");
        // What the error must not show.
        QTest::addColumn<QString>("secret");

        const QString token = QStringLiteral("ws-token");
        // Left empty, this makes the test use the fake server as the direct root. A client that
        // fell back from a bad proxy to the direct route would therefore reach the server, and its
        // request would be counted.
        const std::optional<QString> server;
        for (Client client : {Client::Claude, Client::Gemini}) {
            const char *label = traits(client).label;
            const QString key = traits(client).apiKey;
            QTest::addRow("%s: empty proxy base", label)
                << client << key << std::optional(ProxyOverride{QString(), token}) << server << token;
            // Without a scheme the text parses as a relative path, so there is no host to connect
            // to.
            QTest::addRow("%s: relative proxy base", label)
                << client << key << std::optional(ProxyOverride{QStringLiteral("proxy.example.com"), token}) << server
                << token;
            // Plain http would carry the token unencrypted across the network.
            QTest::addRow("%s: plain http to a remote proxy", label)
                << client << key << std::optional(ProxyOverride{QStringLiteral("http://proxy.example.com"), token})
                << server << token;
        }
        QTest::newRow("claude: direct root without https")
            << Client::Claude << traits(Client::Claude).apiKey << std::optional<ProxyOverride>()
            << std::optional(QStringLiteral("http://api.example.com")) << token;
        QTest::newRow("gemini: direct root without https")
            << Client::Gemini << traits(Client::Gemini).apiKey << std::optional<ProxyOverride>()
            << std::optional(QStringLiteral("http://generativelanguage.example.com")) << token;

        const QString secret = QStringLiteral("sk-secret");
        // An optional that holds an empty string is not an empty optional: value_or() hands this
        // empty root to the client and does not put the server's base in its place.
        QTest::newRow("openai: empty root")
            << Client::OpenAI << secret << std::optional<ProxyOverride>() << std::optional(QString()) << secret;
        QTest::newRow("openai: relative root") << Client::OpenAI << secret << std::optional<ProxyOverride>()
                                               << std::optional(QStringLiteral("api.openai.com/v1")) << secret;
        QTest::newRow("openai: plain http to a remote host")
            << Client::OpenAI << secret << std::optional<ProxyOverride>()
            << std::optional(QStringLiteral("http://proxy.example.com/openai/v1")) << secret;
    }
    void unusableAddressSendsNothing()
    {
        QFETCH(Client, client);
        QFETCH(QString, apiKey);
        QFETCH(std::optional<ProxyOverride>, proxy);
        QFETCH(std::optional<QString>, directBase);
        QFETCH(QString, secret);
        FakeHttpServer server;
        const std::unique_ptr<AIService> service
            = makeClient(client, apiKey, directBase.value_or(server.baseUrl()), proxy);
        const ConsumedStream got = ask(*service);
        // The setup error must be the only line. A "network" error would mean that the client had
        // tried to connect.
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error setup")});
        // The text may explain what is wrong with the address, but it must not quote the
        // credential that goes with it.
        QVERIFY(!got.errorDescription.contains(secret));
        QCOMPARE(server.requests().size(), 0);
    }

    // Request bodies and stream lines reach the log only with the content switch on; keys and
    // tokens never do.
    void logsHoldNoContentUnlessSwitchedOn_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<bool>("contentSwitch");
        QTest::addColumn<bool>("proxied");
        for (Client client : {Client::Claude, Client::Gemini}) {
            const char *label = traits(client).label;
            // The keys need a wording that nothing else in the log would contain, or the search
            // for them could hit by accident.
            const QString key
                = client == Client::Claude ? QStringLiteral("sk-secret-key") : QStringLiteral("AIza-secret-key");
            QTest::addRow("%s: direct, switch off", label) << client << key << false << false;
            QTest::addRow("%s: direct, switch on", label) << client << key << true << false;
            QTest::addRow("%s: proxied, switch on", label) << client << key << true << true;
        }
        // No proxied row here: the test would build a ProxyOverride, and makeClient() asserts that
        // this client gets none.
        QTest::newRow("openai: switch off") << Client::OpenAI << QStringLiteral("sk-secret-key") << false << false;
        QTest::newRow("openai: switch on") << Client::OpenAI << QStringLiteral("sk-secret-key") << true << false;
    }
    void logsHoldNoContentUnlessSwitchedOn()
    {
        QFETCH(Client, client);
        QFETCH(QString, apiKey);
        QFETCH(bool, contentSwitch);
        QFETCH(bool, proxied);
        FakeHttpServer server;
        server.enqueue(Transcripts::response(plainText(client), Chunking::Whole));
        std::optional<ProxyOverride> proxy;
        if (proxied)
            proxy = ProxyOverride{server.baseUrl(), QStringLiteral("ws-secret-token")};
        const std::unique_ptr<AIService> service = makeClient(client, apiKey, server.baseUrl(), proxy);
        {
            // The API category is on in every row and only the content category follows the
            // switch, so a difference in the log comes from the switch alone. The capture has a
            // block of its own and is gone before the service and the server are destroyed.
            LogCapture log(QStringLiteral("com.velnora.api.debug=true\ncom.velnora.content.debug=%1")
                               .arg(contentSwitch ? QLatin1String("true") : QLatin1String("false")));
            ask(*service, QStringLiteral("my private question"));

            // Shows that the capture works: with an empty log the checks for absent text below
            // would pass without proving anything.
            QVERIFY(log.contains(traits(client).logName + QStringLiteral(" stream started")));
            // Compared with the switch and not just verified, so the question must appear when it
            // is on and be missing when it is off. It stands for the request body.
            QCOMPARE(log.contains(QStringLiteral("my private question")), contentSwitch);
            // This word comes from the recorded reply and stands for the stream lines. Its "ö" is
            // found only if the logged bytes were decoded as UTF-8.
            QCOMPARE(log.contains(QStringLiteral("wörld")), contentSwitch);
            // Holds for both switch positions: even a log with full content must leave out the
            // headers' credentials.
            QVERIFY(!log.contains(apiKey));
            QVERIFY(!log.contains(QStringLiteral("ws-secret-token")));
        }
    }
};

// Provides a QCoreApplication without a GUI, which the sockets and the nested event loop of
// readAll() need.
QTEST_GUILESS_MAIN(TestHostedServices)
#include "tst_hostedservices.moc"
