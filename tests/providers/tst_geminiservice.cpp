/*
 * Checks what is particular to the Gemini client: generated call ids, finish reasons, error
 * objects inside a stream, and the declaration of a tool without parameters. The stream tests
 * queue hand-written payloads at a fake server, build a client with directAt() and read the whole
 * answer through ask(), then compare the rendered lines, ending included. The declaration test
 * needs no server and calls the body builder directly.
 */
#include "fakehttpserver.h"
#include "geminirequestbody.h"
#include "geminiservice.h"
#include "requestfixtures.h"
#include "streamconsumer.h"
#include "toolcatalogue.h"

#include <QNetworkProxy>
#include <QtTest>

using namespace RequestFixtures;

namespace {

// Without a proxy the client talks to the server as its direct root; one model id fills both model
// arguments.
GeminiService directAt(const FakeHttpServer &server, const QString &model = QStringLiteral("gemini-test"))
{
    return GeminiService(QStringLiteral("AIza-test-key"), model, model, std::nullopt, server.baseUrl());
}

ConsumedStream ask(GeminiService &service)
{
    return readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
}

}  // namespace

class TestGeminiService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Each call gets an id of its own, also two calls of one function in one turn.
    void callIdsAreUnique()
    {
        const QByteArray call = R"({"functionCall": {"name": "get_weather", "args": {}}})";
        FakeHttpServer server;
        // Two equal calls share the first chunk and a third follows in the next, so ids must
        // differ within a chunk as well as across chunks.
        server.enqueue(FakeResponse::stream(
            {"data: {\"candidates\": [{\"content\": {\"parts\": [" + call + "," + call + "]}}]}\n\n",
             "data: {\"candidates\": [{\"content\": {\"parts\": [" + call + "]}}]}\n\n"}));
        GeminiService service = directAt(server);

        const ConsumedStream got = ask(service);
        // Numbering keeps equal ids equal: had the client reused an id, "#1" would appear twice
        // here.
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
        // An unspecified or empty reason does not count as a finish: the stream ends without a
        // "turn" line before it.
        QTest::newRow("unspecified reason") << QByteArray(
            R"({"candidates": [{"content": {"parts": []}, "finishReason": "FINISH_REASON_UNSPECIFIED"}]})")
                                            << QStringList{end};
        QTest::newRow("empty reason") << QByteArray(
            R"({"candidates": [{"content": {"parts": []}, "finishReason": ""}]})")
                                      << QStringList{end};
        // The number 3 among the parts spoils the whole chunk: neither the text "x" nor the turn
        // end that STOP would give is reported.
        QTest::newRow("parts not all objects skip the chunk")
            << QByteArray(R"({"candidates": [{"content": {"parts": [{"text": "x"}, 3]}, "finishReason": "STOP"}]})")
            << QStringList{end};
        // Only the usage line is left out; the text of the same chunk still comes through.
        QTest::newRow("usage of zeros is not reported") << QByteArray(
            R"({"candidates": [{"content": {"parts": [{"text": "x"}]}}], "usageMetadata": {"promptTokenCount": 0, "candidatesTokenCount": 0}})")
                                                        << QStringList{QStringLiteral(R"(text "x")"), end};
        QTest::newRow("rate limit with its code")
            << QByteArray(R"({"error": {"code": 429, "message": "Quota exceeded", "status": "RESOURCE_EXHAUSTED"}})")
            << QStringList{QStringLiteral("error service 429")};
        // Without a "code" the status text decides: RESOURCE_EXHAUSTED gives 429, UNAVAILABLE
        // gives 503, and an error with neither gives 500.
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
        // These payloads end in CR LF, those in callIdsAreUnique() in a bare line feed; the client
        // has to accept both.
        server.enqueue(FakeResponse::stream({"data: " + payload + "\r\n\r\n"}));
        GeminiService service = directAt(server);
        QCOMPARE(ask(service).lines(), expected);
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
        // Guards the premise: if this tool ever gained a parameter, the comparison below would no
        // longer test the empty case.
        QVERIFY(datetime->inputSchema.properties.isEmpty());
        const QJsonObject declaration = GeminiRequestBody::functionDeclaration(*datetime);
        // Comparing the whole object also rules out a "parameters" key with an empty value, which
        // a check of name and description would miss.
        QCOMPARE(declaration, (QJsonObject{{"name", datetime->name}, {"description", datetime->description}}));
        // The counter-check: leaving the key out for every tool would satisfy the comparison
        // above.
        QVERIFY(GeminiRequestBody::functionDeclaration(weatherTool()).contains(QLatin1String("parameters")));
    }
};

QTEST_GUILESS_MAIN(TestGeminiService)
#include "tst_geminiservice.moc"
