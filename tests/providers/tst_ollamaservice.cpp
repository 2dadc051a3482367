/*
 * Runs whole chats through OllamaService and checks the events, error texts, request bodies,
 * time-outs and log lines that come of them. A chat is a chain of requests: /api/show for the
 * capabilities, /api/version if the model can think, then /api/chat. A test with a fake server
 * therefore queues the replies for these steps first, then reads the stream to its end, and only
 * then examines the collected events or the recorded requests. Expected results come from
 * transcripts and golden files, or stand in the rows of the _data functions.
 */
#include "fakehttpserver.h"
#include "logcapture.h"
#include "ollamaservice.h"
#include "requestcheck.h"
#include "requestfixtures.h"
#include "streamconsumer.h"
#include "transcripts.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QtTest>

using Transcripts::Chunking;
using namespace std::chrono_literals;

using namespace RequestFixtures;

namespace {

// The list is pasted in as raw JSON, so the caller supplies the brackets: ["tools"] gives
// {"capabilities":["tools"]}.
FakeResponse capabilitiesReply(const QByteArray &list)
{
    return FakeResponse::reply(200, R"({"capabilities":)" + list + "}");
}

// A model that cannot think: the thinking probe stops after its first question.
void answerProbesPlainly(FakeHttpServer &server)
{
    // Without "thinking" in the list no version is asked, so tests that use this helper queue
    // nothing for /api/version. It covers one chat; the logs test, which holds two, queues the
    // second reply itself.
    server.enqueue(QStringLiteral("/api/show"), capabilitiesReply(R"(["completion","tools"])"));
}

const OllamaProbeTimeouts quickProbes{200ms, 200ms, 200ms, 200ms};

// Returns only when the stream is over, so the server's recorded requests are complete and can be
// examined right after the call.
ConsumedStream ask(OllamaService &service, const QList<AIToolDefinition> &tools = {})
{
    return readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, tools));
}

}  // namespace

// QtTest stores table cells by meta-type, so these types must be declared before addColumn and
// QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(QList<ChatMessage>)
Q_DECLARE_METATYPE(QList<AIToolDefinition>)

class TestOllamaService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The setting holds for the running process only, so each test program has to make it for
        // itself.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void events_data()
    {
        // Rows also carry a chunking, the way the transcript's bytes are cut up for sending. The
        // expected events are looked up by transcript alone, so every cut must lead to the same
        // events.
        Transcripts::addRows(QStringLiteral("ollama"),
                             {QStringLiteral("plain-text"), QStringLiteral("tool-calls"),
                              QStringLiteral("done-with-counts"), QStringLiteral("error-line"),
                              QStringLiteral("tools-unsupported"), QStringLiteral("error-not-text"),
                              QStringLiteral("cut-mid-line"), QStringLiteral("done-without-line-break"),
                              QStringLiteral("whole-line-not-done")});
    }
    void events()
    {
        QFETCH(QString, transcript);
        QFETCH(Chunking, chunking);
        FakeHttpServer server;
        // The capabilities reply belongs to the setup: the service asks /api/show before it posts
        // the chat.
        answerProbesPlainly(server);
        server.enqueue(QStringLiteral("/api/chat"), Transcripts::response(transcript, chunking));
        OllamaService service(server.baseUrl(), QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.2:3b"));

        const ConsumedStream got = ask(service);
        // Only the received side goes through withNumberedIds, so the expected events must be
        // written with ids already in numbered form. Joined into one text, they are compared as a
        // whole, order and count included.
        QCOMPARE(withNumberedIds(got.lines()).join(QLatin1Char('\n')),
                 Transcripts::expectedEvents(transcript).join(QLatin1Char('\n')));
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("description");
        // The server's own text is kept word for word and only gets "Ollama error: " in front.
        QTest::newRow("server error, as sent")
            << QStringLiteral("providers/ollama/error-line")
            << QStringLiteral("Ollama error: an unexpected error occurred: out of memory");
        QTest::newRow("no tool support names the configured model")
            << QStringLiteral("providers/ollama/tools-unsupported")
            << QStringLiteral("The local model \"llama3.2:3b\" can't use tools, which Velnora needs for "
                              "connectors like ERP, Notion, and Linear. Switch to Claude, OpenAI, or Gemini "
                              "in Settings \u2192 AI, or pull a tool-capable local model like llama3.2 or qwen2.5.");
    }
    void errorTexts()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, description);
        FakeHttpServer server;
        answerProbesPlainly(server);
        // One way of cutting is enough here, since events() already varies the chunking for these
        // two transcripts.
        server.enqueue(QStringLiteral("/api/chat"), Transcripts::response(transcript, Chunking::Whole));
        OllamaService service(server.baseUrl(), QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.2:3b"));
        QCOMPARE(ask(service).errorDescription, description);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("description");
        // The JSON is not unpacked for the message: braces and escaped quotes reach the
        // description just as they were sent.
        QTest::newRow("the whole body, not just its error member")
            << 404 << QByteArray("{\"error\":\"model \\\"qwen9\\\" not found, try pulling it first\"}")
            << QStringLiteral("error ollama serverError")
            << QStringLiteral("Ollama error: {\"error\":\"model \\\"qwen9\\\" not found, try pulling it first\"}");
        // Both kinds of line break vanish and nothing takes their place, so "first line" and
        // "second line" become "first linesecond line".
        QTest::newRow("lines joined end to end")
            << 500 << QByteArray("first line\r\nsecond line\nthird") << QStringLiteral("error ollama serverError")
            << QStringLiteral("Ollama error: first linesecond linethird");
        // The phrase is recognized in spite of its capitals, which changes the ending from
        // serverError to toolsUnsupported. The name shown is "gemma2", the model given to the
        // service, not the registry path in the server's reply.
        QTest::newRow("missing tool support, any case")
            << 400 << QByteArray(R"({"error":"registry.ollama.ai/library/gemma:2b Does Not Support Tools"})")
            << QStringLiteral("error ollama toolsUnsupported")
            << QStringLiteral("The local model \"gemma2\" can't use tools, which Velnora needs for connectors "
                              "like ERP, Notion, and Linear. Switch to Claude, OpenAI, or Gemini in Settings "
                              "\u2192 AI, or pull a tool-capable local model like llama3.2 or qwen2.5.");
        // The server answered, so it is not "not reachable": its status is reported.
        QTest::newRow("empty body reports the status")
            << 500 << QByteArray() << QStringLiteral("error ollama serverError")
            << QStringLiteral("Ollama error: HTTP 500");
    }
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, ending);
        QFETCH(QString, description);
        FakeHttpServer server;
        answerProbesPlainly(server);
        server.enqueue(QStringLiteral("/api/chat"), FakeResponse::reply(status, body));
        OllamaService service(server.baseUrl(), QStringLiteral("gemma2"), QStringLiteral("gemma2"));

        const ConsumedStream got = ask(service);
        // The list must hold the error and nothing else, so a refused chat gives no event before
        // it.
        QCOMPARE(got.lines(), QStringList{ending});
        QCOMPARE(got.errorDescription, description);
    }

    void unreachableServer()
    {
        // The capabilities question fails here too, but that failure stays silent: the single
        // event comes from the chat itself.
        OllamaService service(closedBaseUrl(), QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.2:3b"));
        const ConsumedStream got = ask(service);
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error ollama serverUnreachable")});
        QCOMPARE(got.errorDescription, QStringLiteral("Ollama server not reachable. Make sure Ollama is running."));
    }

    // A server that takes the connection and never answers is there: the chat ends with the
    // time-out, after the probes have given up on their own limits.
    void silentServerTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The capabilities question gives up first, after 200ms. With no capabilities known no
        // version is asked, so the chat goes out next and runs into its own limit.
        OllamaService service(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()),
                              QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.2:3b"), {300ms, 30s}, quickProbes);
        // The kind of error matters: a server that took the connection must not be reported as
        // serverUnreachable, which unreachableServer() expects when nothing listens.
        QCOMPARE(ask(service).lines(), QStringList{QStringLiteral("error network TimeoutError")});
    }

    void invalidBaseURLSendsNothing_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::newRow("empty") << QString();
        // QUrl reads "localhost" as the scheme of this text, so looking for an empty scheme would
        // not catch it.
        QTest::newRow("no scheme") << QStringLiteral("localhost:11434");
        // The blank is not allowed in a host name, so QUrl itself finds this one invalid. The file
        // URL in the next row parses well and has to be refused for its scheme.
        QTest::newRow("not a URL") << QStringLiteral("http://local host:11434");
        QTest::newRow("another scheme") << QStringLiteral("file:///etc");
    }
    void invalidBaseURLSendsNothing()
    {
        QFETCH(QString, baseURL);
        OllamaService service(baseURL, QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.2:3b"));
        const ConsumedStream got = ask(service);
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error ollama invalidURL")});
        // The address is quoted back exactly as it was given, so the empty row reads: Invalid
        // Ollama URL "".
        QCOMPARE(got.errorDescription,
                 QStringLiteral("Invalid Ollama URL \"%1\". Open Settings \u2192 AI and enter a valid URL like "
                                "http://localhost:11434")
                     .arg(baseURL));
    }

    void requestBodies_data()
    {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<QList<AIToolDefinition>>("tools");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<QString>("golden");

        // The smallest chat: one message, no tools, and a model that cannot think, so no version
        // is asked.
        QTest::newRow("minimal") << QList<ChatMessage>{ChatMessage::user(QStringLiteral("Hello"))}
                                 << QList<AIToolDefinition>{} << QStringLiteral("llama3.2:3b")
                                 << QByteArray(R"(["completion"])") << QStringLiteral("ollama-minimal.json");

        // Gathers the awkward cases in one conversation: an image on a user message, call
        // arguments that are an object, a list and an empty string, calls with and without a
        // signature, an assistant message with neither text nor calls, and a second system message
        // late in the talk. Tool results refer to their calls by id, C-1 to C-3, so the ids must
        // stay in step when a call is added.
        QTest::newRow("conversation with tools, on a thinking model")
            << QList<ChatMessage>{ChatMessage::system(QStringLiteral("You are Velnora.")),
                                  ChatMessage::user(
                                      QStringLiteral("Plan my day"),
                                      {image(QStringLiteral("iVBORw0KGgo="), QStringLiteral("image/png"))}),
                                  ChatMessage::assistant(
                                      QStringLiteral("Checking."),
                                      QList<AIToolCall>{{QStringLiteral("C-1"), QStringLiteral("get_weather"),
                                                         QStringLiteral(R"({"city":"Oslo"})"), QStringLiteral("sig")},
                                                        {QStringLiteral("C-2"), QStringLiteral("get_weather"),
                                                         QStringLiteral(R"(["Oslo"])"), std::nullopt},
                                                        {QStringLiteral("C-3"), QStringLiteral("list_todos"), QString(),
                                                         std::nullopt}}),
                                  ChatMessage::tool(QStringLiteral("C-1"), QStringLiteral("Rain")),
                                  ChatMessage::tool(QStringLiteral("C-2"), QStringLiteral("Snow")),
                                  ChatMessage::tool(QStringLiteral("C-3"), QStringLiteral("none")),
                                  ChatMessage::assistant(QString(), QList<AIToolCall>{}),
                                  ChatMessage::system(QStringLiteral("## Notes")),
                                  ChatMessage::user(QStringLiteral("Thanks"))}
            << QList<AIToolDefinition>{weatherTool(), listTool()} << QStringLiteral("qwen3:8b")
            << QByteArray(R"(["completion","tools","thinking"])") << QStringLiteral("ollama-conversation.json");
    }
    void requestBodies()
    {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(QList<AIToolDefinition>, tools);
        QFETCH(QString, model);
        QFETCH(QByteArray, capabilities);
        QFETCH(QString, golden);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/show"), capabilitiesReply(capabilities));
        // Queued for both rows but asked for only by the thinking model, where 0.40.0 is just
        // enough for "think": false. The chat is therefore the second request in one row and the
        // third in the other, which is why the last one is examined.
        server.enqueue(QStringLiteral("/api/version"), FakeResponse::reply(200, R"({"version":"0.40.0"})"));
        server.enqueue(QStringLiteral("/api/chat"),
                       Transcripts::response(QStringLiteral("providers/ollama/plain-text"), Chunking::Whole));
        OllamaService service(server.baseUrl(), model, model);

        // The stream must be read to its end first; until then the chat request may not have been
        // sent.
        QCOMPARE(readAll(service.stream(messages, tools)).ending, QStringLiteral("end"));
        const RecordedRequest &chat = server.requests().constLast();
        QCOMPARE(chat.method, QByteArray("POST"));
        QCOMPARE(chat.target, QByteArray("/api/chat"));
        QCOMPARE(chat.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject sent = sentBody(chat);
        // Comparing parsed objects leaves out member order and white space, while a missing or
        // extra member or a changed array order still fails.
        const QJsonObject expected = goldenBody(golden);
        QVERIFY2(sent == expected, describeMismatch(sent, expected).constData());
    }

    // Before each chat: the model's capabilities, and for a model that thinks the server's
    // version; "think": false only from 0.40.0 on, by numeric order.
    void thinkingProbe_data()
    {
        QTest::addColumn<FakeResponse>("capabilities");
        QTest::addColumn<FakeResponse>("version");
        QTest::addColumn<QStringList>("expectedPaths");
        QTest::addColumn<bool>("thinkOff");
        const QString show = QStringLiteral("/api/show");
        const QString versionPath = QStringLiteral("/api/version");
        const QString chat = QStringLiteral("/api/chat");
        const FakeResponse thinking = capabilitiesReply(R"(["completion","thinking"])");
        // The text goes into the JSON without escaping, so it must not contain quotes or
        // backslashes.
        const auto version
            = [](const QByteArray &text) { return FakeResponse::reply(200, "{\"version\":\"" + text + "\"}"); };
        QTest::newRow("0.40.0") << thinking << version("0.40.0") << QStringList{show, versionPath, chat} << true;
        QTest::newRow("0.100.0 is later than 0.40.0")
            << thinking << version("0.100.0") << QStringList{show, versionPath, chat} << true;
        QTest::newRow("0.12.3") << thinking << version("0.12.3") << QStringList{show, versionPath, chat} << false;
        QTest::newRow("0.9.0 is earlier than 0.40.0")
            << thinking << version("0.9.0") << QStringList{show, versionPath, chat} << false;
        // A version that cannot be learned is treated like an old one: the chat goes out without
        // "think".
        QTest::newRow("no version") << thinking << FakeResponse::reply(500, {}) << QStringList{show, versionPath, chat}
                                    << false;
        // The version reply is queued although it must stay unused; the expected paths, without
        // /api/version, prove that it was not fetched.
        QTest::newRow("a model that cannot think asks no version")
            << capabilitiesReply(R"(["completion","tools"])") << version("0.40.0") << QStringList{show, chat} << false;
        // With a capital T the entry does not count as "thinking", so the version question is
        // skipped as well.
        QTest::newRow("the capability name is exact")
            << capabilitiesReply(R"(["Thinking"])") << version("0.40.0") << QStringList{show, chat} << false;
        // A refusal is treated like a model that cannot think: one failed question, then straight
        // on to the chat.
        QTest::newRow("capabilities refused") << FakeResponse::reply(404, R"({"error":"not found"})")
                                              << version("0.40.0") << QStringList{show, chat} << false;
    }
    void thinkingProbe()
    {
        QFETCH(FakeResponse, capabilities);
        QFETCH(FakeResponse, version);
        QFETCH(QStringList, expectedPaths);
        QFETCH(bool, thinkOff);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/show"), capabilities);
        server.enqueue(QStringLiteral("/api/version"), version);
        server.enqueue(QStringLiteral("/api/chat"),
                       Transcripts::response(QStringLiteral("providers/ollama/plain-text"), Chunking::Whole));
        OllamaService service(server.baseUrl(), QStringLiteral("qwen3:8b"), QStringLiteral("qwen3:8b"));

        QCOMPARE(ask(service).ending, QStringLiteral("end"));
        // Paths are collected in the order the server recorded them, so the comparison also proves
        // that the probes come before the chat.
        QStringList paths;
        for (const RecordedRequest &request : server.requests())
            paths.append(request.path());
        QCOMPARE(paths, expectedPaths);
        QCOMPARE(sentBody(server.requests().first()),
                 (QJsonObject{{QStringLiteral("name"), QStringLiteral("qwen3:8b")}}));
        const QJsonObject body = sentBody(server.requests().constLast());
        // An older server must get no "think" member at all, so presence is tested and not just
        // the value. The value gets its own check below, since a member set to true would pass
        // this one.
        QCOMPARE(body.contains(QLatin1String("think")), thinkOff);
        if (thinkOff)
            QCOMPARE(body.value(QLatin1String("think")), QJsonValue(false));
    }

    // Probes that give up do not keep the question from going out.
    void chatGoesOutWhenTheProbesFail()
    {
        FakeHttpServer server;
        // The reply starts but never ends, so only the probe's own limit of 200ms gets the chat
        // going. No version reply is queued, because without capabilities none is asked for.
        server.enqueue(QStringLiteral("/api/show"), FakeResponse::stream({}).endingWith(FakeResponse::Ending::Stall));
        server.enqueue(QStringLiteral("/api/chat"),
                       Transcripts::response(QStringLiteral("providers/ollama/plain-text"), Chunking::Whole));
        // The empty braces leave the chat limits at their defaults; only the probes are cut short.
        OllamaService service(server.baseUrl(), QStringLiteral("qwen3:8b"), QStringLiteral("qwen3:8b"), {},
                              quickProbes);
        const ConsumedStream got = ask(service);
        QCOMPARE(got.ending, QStringLiteral("end"));
        // Unknown capabilities must not lead to a guess: the request leaves "think" out, as for a
        // model that cannot think.
        QVERIFY(!sentBody(server.requests().constLast()).contains(QLatin1String("think")));
    }

    void logs()
    {
        FakeHttpServer server;
        answerProbesPlainly(server);
        server.enqueue(QStringLiteral("/api/chat"),
                       Transcripts::response(QStringLiteral("providers/ollama/done-with-counts"), Chunking::Whole));
        OllamaService service(server.baseUrl(), QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.2:3b"));
        {
            // Turns request logging on but content logging off, so the log must show that a
            // request and its chunks passed while the texts themselves appear as <private>. Each
            // capture has its own block, so the first is gone before the second sets other rules.
            LogCapture log(QStringLiteral("com.velnora.api.debug=true\ncom.velnora.content.debug=false"));
            readAll(service.stream({ChatMessage::user(QStringLiteral("my private question"))}, {}));
            QVERIFY(log.contains(QStringLiteral("Ollama request [<private>]: <private>")));
            QVERIFY(log.contains(QStringLiteral("Ollama stream started")));
            QVERIFY(log.contains(QStringLiteral("Ollama chunk: <private>")));
            // The warning has to come from this transcript, done-with-counts, and it is logged in
            // clear because it holds no text of the user's or the model's.
            QVERIFY(log.contains(
                QStringLiteral("Ollama hit context limit (num_ctx) \u2014 prompt too large for the window")));
            // Both directions are checked: the first text comes from the question, the second from
            // the model's reply.
            QVERIFY(!log.contains(QStringLiteral("my private question")));
            QVERIFY(!log.contains(QStringLiteral("Part one.")));
        }
        // The same service chats a second time and asks for the capabilities again, so both steps
        // need a new reply. The empty list means a model that cannot think, hence no version.
        server.enqueue(QStringLiteral("/api/show"), capabilitiesReply("[]"));
        server.enqueue(QStringLiteral("/api/chat"), FakeResponse::reply(404, R"({"error":"no such model"})"));
        {
            LogCapture log(QStringLiteral("com.velnora.content.debug=true"));
            readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
            // With content logging on, the refusal's body appears unmasked next to its status.
            QVERIFY(log.contains(QStringLiteral(R"(Ollama HTTP 404: {"error":"no such model"})")));
        }
    }
};

// Gives the tests an application object without a GUI, so they have the event loop that sockets
// and streams need but no display.
QTEST_GUILESS_MAIN(TestOllamaService)
#include "tst_ollamaservice.moc"
