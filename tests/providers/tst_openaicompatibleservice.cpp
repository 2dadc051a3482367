/*
 * Feeds scripted chat-completion chunks to the service and checks which events come out of its
 * stream. Each row of finishReasons_data pairs the raw body a server would send with the lines the
 * consumer must then report. finishReasons serves that body from a FakeHttpServer of its own, asks
 * one question and compares the whole list, so a missing, extra or reordered event fails the row.
 * The rows differ in how tool-call fragments are spread over chunks and in which finish reason, if
 * any, follows them.
 */
#include "fakehttpserver.h"
#include "openaicompatibleservice.h"
#include "streamconsumer.h"

#include <QNetworkProxy>
#include <QtTest>

class TestOpenAICompatibleService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Fragments without an index all count as index 0; collected calls go out at the end of the
    // turn whatever its finish reason; a token-limit finish ends no turn.
    void finishReasons_data()
    {
        // The transcript is the body exactly as it goes over the wire, so each event needs its
        // closing blank line.
        QTest::addColumn<QByteArray>("transcript");
        // One entry per event in order, with the ending last. A tool call reads as id, name and
        // arguments, each in quotes.
        QTest::addColumn<QStringList>("expected");
        // Both fragments land in the same call: the later id "b" and name "two" replace "a" and
        // "one", while the arguments "{" and "}" are joined to "{}".
        QTest::newRow("fragments without index merge")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"id\":\"a\",\"function\":{\"name\":"
                          "\"one\",\"arguments\":\"{\"}}]}}]}\n\n"
                          "data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"id\":\"b\",\"function\":{\"name\":"
                          "\"two\",\"arguments\":\"}\"}}]}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"tool_calls\"}]}\n\n")
            << QStringList{QStringLiteral(R"(tool "b" "two" "{}")"), QStringLiteral("turn"), QStringLiteral("end")};
        // The finish reason here is "stop" and not "tool_calls", yet the collected call must still
        // go out before the turn ends.
        QTest::newRow("stop after fragments")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"a\",\"function\":{"
                          "\"name\":\"one\",\"arguments\":\"{}\"}}]}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n")
            << QStringList{QStringLiteral(R"(tool "a" "one" "{}")"), QStringLiteral("turn"), QStringLiteral("end")};
        // Index 1 arrives before index 0, but the calls must come out in index order. The third
        // fragment carries neither id nor name: its index alone ties it to call "b", whose
        // arguments grow from {"x" to {"x":1}.
        QTest::newRow("stop after two interleaved calls")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":1,\"id\":\"b\",\"function\":{"
                          "\"name\":\"two\",\"arguments\":\"{\\\"x\\\"\"}}]}}]}\n\n"
                          "data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"a\",\"function\":{"
                          "\"name\":\"one\",\"arguments\":\"{}\"}}]}}]}\n\n"
                          "data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":1,\"function\":{"
                          "\"arguments\":\":1}\"}}]}}]}\n\n"
                          "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n")
            << QStringList{QStringLiteral(R"(tool "a" "one" "{}")"),
                           QStringLiteral("tool \"b\" \"two\" \"{\\\"x\\\":1}\""), QStringLiteral("turn"),
                           QStringLiteral("end")};
        // The fragment and the finish reason share one chunk, so the fragment has to be collected
        // before the finish is acted on. The call goes out, but no "turn" follows it.
        QTest::newRow("token limit after a call")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"a\",\"function\":{"
                          "\"name\":\"one\",\"arguments\":\"{}\"}}]},\"finish_reason\":\"length\"}]}\n\n")
            << QStringList{QStringLiteral(R"(tool "a" "one" "{}")"), QStringLiteral("end")};
        // The body ends properly but nothing ever finished the call, so its arguments might be
        // incomplete; only "end" may be reported.
        QTest::newRow("calls without a finish reason are dropped at the end")
            << QByteArray("data: "
                          "{\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"a\",\"function\":{"
                          "\"name\":\"one\",\"arguments\":\"{}\"}}]}}]}\n\n")
            << QStringList{QStringLiteral("end")};
        // The same finish with text only: the text is kept and again there is no "turn".
        QTest::newRow("token limit") << QByteArray(
            "data: {\"choices\":[{\"delta\":{\"content\":\"Long\"},\"finish_reason\":\"length\"}]}\n\n")
                                     << QStringList{QStringLiteral(R"(text "Long")"), QStringLiteral("end")};
        // Both turns use index 0. If the first call were still held when the second arrives, "b"
        // would inherit its arguments and show "{}" where the row expects an empty string.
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
        // The whole transcript goes out as one piece, so these rows test how events are
        // interpreted, not how split network reads are put together.
        server.enqueue(FakeResponse::stream({transcript}));
        OpenAICompatibleService service(QStringLiteral("sk-test"), server.baseUrl(), QStringLiteral("gpt-test"),
                                        QStringLiteral("gpt-test"));
        QCOMPARE(readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {})).lines(), expected);
    }
};

QTEST_GUILESS_MAIN(TestOpenAICompatibleService)
#include "tst_openaicompatibleservice.moc"
