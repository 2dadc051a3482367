/*
 * Runs streamed requests against a local FakeHttpServer and compares the events and the ending
 * that a consumer sees. Tests using claudeAt go through the whole service, from a question to its
 * events. Tests using postTo drive StreamingRequest directly with a RecordingHandler, so that size
 * limits, refusals and unfinished lines can be checked without any message format. In both cases
 * the request feeds one end of a channel while the test reads the other. Where it matters who
 * ended the exchange, the test also looks at the server's count of connections closed by the
 * client.
 */
#include "claudeservice.h"
#include "compressedreplies.h"
#include "fakehttpserver.h"
#include "serviceerror.h"
#include "streamconsumer.h"
#include "streamingrequest.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A Messages API answer made of the given text pieces, one event per piece, each after `delayMs`.
FakeResponse textAnswer(const QStringList &texts, int delayMs)
{
    // The 3 input tokens come back as "usage 3 0" in textAnswerEvents, so the two functions have
    // to change together.
    QList<QByteArray> pieces{R"(data: {"type":"message_start","message":{"usage":{"input_tokens":3}}})"
                             "\n\n"};
    for (const QString &text : texts) {
        // The text goes into the JSON unescaped, so the pieces must not contain quotes,
        // backslashes or line breaks.
        pieces.append(R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":")" + text.toUtf8()
                      + "\"}}\n\n");
    }
    pieces.append(R"(data: {"type":"message_stop"})"
                  "\n\n");
    return FakeResponse::stream(pieces, delayMs);
}

// What a consumer must report for textAnswer with the same texts: for "one" alone that is usage 3
// 0, text "one", turn, end.
QStringList textAnswerEvents(const QStringList &texts)
{
    QStringList lines{QStringLiteral("usage 3 0")};
    for (const QString &text : texts)
        lines.append(QStringLiteral("text \"%1\"").arg(text));
    return lines << QStringLiteral("turn") << QStringLiteral("end");
}

// Answers each request by the question it carries, whatever order the requests arrive in.
void answerByQuestion(FakeHttpServer &server, const QHash<QByteArray, FakeResponse> &answers)
{
    // The server emits requestArrived before it looks for a reply, so what is enqueued here
    // answers this very request. The answers are captured by value because the connection outlives
    // the call that made it.
    QObject::connect(&server, &FakeHttpServer::requestArrived, &server, [&server, answers](int index) {
        const QByteArray body = server.requests().at(index).body;
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            // The first key found in the body wins and a QHash has no fixed order, so no question
            // may contain the key of another. If no key matches, nothing is enqueued, and with an
            // empty queue the server answers 500.
            if (body.contains(it.key())) {
                server.enqueue(it.value());
                return;
            }
        }
    });
}

// Hands every line of a body on as a text event, and keeps what a refusal brought.
class RecordingHandler : public ResponseHandler {
public:
    // The pointer must not be null, since refused() writes through it. It is shared because the
    // handler is given away to the request while the test still wants the body afterwards.
    RecordingHandler(bool readsRefusalBody, std::shared_ptr<QByteArray> refusalBody)
        : m_readsRefusalBody(readsRefusalBody), m_refusalBody(std::move(refusalBody))
    {}

    void line(const QByteArray &line, EventSink &sink) override
    {
        sink.send(AIServiceEvents::TextDelta{QString::fromUtf8(line)});
    }
    bool readsRefusalBody() const override
    {
        return m_readsRefusalBody;
    }
    // The returned exception becomes the ending of the stream: a status of 404 shows up there as
    // "error service 404".
    std::exception_ptr refused(int status, const QByteArray &body) override
    {
        *m_refusalBody = body;
        return std::make_exception_ptr(ServiceError::badResponse(status));
    }

private:
    bool m_readsRefusalBody;
    std::shared_ptr<QByteArray> m_refusalBody;
};

// Starts a request and returns the receiving end of its channel. The caller sets only limits and
// flags in the options, because the request in them is replaced here. Without a refusalBody
// argument the handler gets a buffer that nobody looks at.
EventStream postTo(const QUrl &url, StreamingRequest::Options options, bool readsRefusalBody = false,
                   std::shared_ptr<QByteArray> refusalBody = std::make_shared<QByteArray>())
{
    auto channel = channel::make<AIServiceEvent>();
    options.request = QNetworkRequest(url);
    options.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    StreamingRequest::post(std::move(options), std::move(channel.first),
                           std::make_unique<RecordingHandler>(readsRefusalBody, std::move(refusalBody)));
    return std::move(channel.second);
}

// The first time-out is the idle limit and the second the limit for the whole answer; the time-out
// tests make one short and the other long to tell them apart.
ClaudeService claudeAt(const FakeHttpServer &server, ProviderTimeouts timeouts = {})
{
    return ClaudeService(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                         std::nullopt, server.baseUrl(), timeouts);
}

}  // namespace

class TestStreamingRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void overlappingCallsAreIndependent()
    {
        const QStringList first{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        const QStringList second{QStringLiteral("alpha"), QStringLiteral("beta")};
        FakeHttpServer server;
        // The first answer has five pieces 5 ms apart, about 25 ms, and the second four pieces 7
        // ms apart, about 28 ms, so their events interleave on the way in.
        answerByQuestion(server,
                         {{"first question", textAnswer(first, 5)}, {"second question", textAnswer(second, 7)}});
        ClaudeService service = claudeAt(server);

        // Both requests are in flight before either consumer reads anything.
        EventStream a = service.stream({ChatMessage::user(QStringLiteral("first question"))}, {});
        EventStream b = service.stream({ChatMessage::user(QStringLiteral("second question"))}, {});
        auto readA = consumeStream(std::move(a));
        auto readB = consumeStream(std::move(b));
        // Waiting for the second reader runs the event loop, which moves the first one along too,
        // so the order of these two waits does not matter.
        const ConsumedStream gotB = QCoro::waitFor(readB);
        const ConsumedStream gotA = QCoro::waitFor(readA);

        QCOMPARE(gotA.lines(), textAnswerEvents(first));
        QCOMPARE(gotB.lines(), textAnswerEvents(second));
        QCOMPARE(server.requests().size(), 2);
    }

    // Run under AddressSanitizer as well (scripts/test): the dropped stream's request keeps
    // producing into a channel nobody reads.
    void consumerThatStopsEndsOnlyItsOwnLoop()
    {
        const QStringList shortAnswer{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                                      QStringLiteral("a4")};
        QStringList longAnswer;
        for (int i = 0; i < 12; ++i)
            longAnswer.append(QStringLiteral("b%1").arg(i));
        FakeHttpServer server;
        // With the start and stop events the short answer has 6 pieces and the long one 14. At 10
        // ms each, the short one is out after about 60 ms and the long one after about 140 ms.
        answerByQuestion(server, {{"stopping", textAnswer(shortAnswer, 10)}, {"reading", textAnswer(longAnswer, 10)}});
        ClaudeService service = claudeAt(server);

        auto stopper = consumeStream(service.stream({ChatMessage::user(QStringLiteral("stopping"))}, {}),
                                     /*stopAfter=*/1);
        auto reader = consumeStream(service.stream({ChatMessage::user(QStringLiteral("reading"))}, {}));
        const ConsumedStream stopped = QCoro::waitFor(stopper);
        // The usage event already counts towards stopAfter, so the reader stops before it sees any
        // text.
        QCOMPARE(stopped.lines(), (QStringList{QStringLiteral("usage 3 0"), QStringLiteral("stopped")}));

        const ConsumedStream read = QCoro::waitFor(reader);
        QCOMPARE(read.lines(), textAnswerEvents(longAnswer));
        // The shorter answer was sent in full before the longer one ended, and the client never
        // hung up on it: stopping the reading did not stop the request.
        QCOMPARE(server.clientClosedCount(), 0);
    }

    void idleTimeoutEndsASilentStream()
    {
        FakeHttpServer server;
        // The stall keeps the connection open without sending more, so nothing but a time-out can
        // end this answer.
        server.enqueue(FakeResponse::stream(
                           {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"so far"}})"
                            "\n\n"})
                           .endingWith(FakeResponse::Ending::Stall));
        // With a total limit of 30 s, only the idle limit of 200 ms can fire here.
        ClaudeService service = claudeAt(server, {200ms, 30s});

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines(),
                 (QStringList{QStringLiteral(R"(text "so far")"), QStringLiteral("error network TimeoutError")}));
        // The client's hang-up reaches the server through the event loop, possibly after the
        // consumer has finished, hence the retrying comparison.
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    void totalTimeoutEndsATricklingStream()
    {
        QList<QByteArray> pieces{R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"start"}})"
                                 "\n\n"};
        // 400 pings 20 ms apart would last 8 s. No gap comes near the idle limit of 30 s, so only
        // the total limit of 300 ms can cut the stream, after roughly 15 pieces. The pings
        // themselves must not show up as events.
        for (int i = 0; i < 400; ++i)
            pieces.append("event: ping\ndata: {\"type\": \"ping\"}\n\n");
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream(pieces, 20));
        ClaudeService service = claudeAt(server, {30s, 300ms});

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QCOMPARE(got.lines(),
                 (QStringList{QStringLiteral(R"(text "start")"), QStringLiteral("error network TimeoutError")}));
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    // A stream whose body cannot be decoded ends with that error as soon as it is known, not at
    // the idle time-out.
    void anUndecodableStreamFailsAtOnce_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::newRow("not gzip") << CompressedReplies::notGzip("text/event-stream");
        // 256 MiB of zero bytes, which gzip shrinks to a small body.
        QTest::newRow("a gzip bomb") << CompressedReplies::gzipBomb(256 * 1024 * 1024, "text/event-stream");
    }
    void anUndecodableStreamFailsAtOnce()
    {
        QFETCH(FakeResponse, response);
        FakeHttpServer server;
        server.enqueue(response.endingWith(FakeResponse::Ending::Stall));
        // Both limits lie far above the 5 s allowed below, so an ending within that time cannot
        // have come from a time-out.
        ClaudeService service = claudeAt(server, {20s, 20s});
        QElapsedTimer clock;
        clock.start();
        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
        // Only the ending is compared; whether anything was handed on before the error is left
        // open.
        QCOMPARE(got.ending, QStringLiteral("error network UnknownContentError"));
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    void bodyCapStopsAnOversizedAnswer()
    {
        QList<QByteArray> pieces;
        // Each line is 49 characters and a line break, 50 bytes, so the full body would be 5000
        // bytes.
        for (int i = 0; i < 100; ++i)
            pieces.append(QByteArray(49, 'x') + '\n');
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream(pieces, 1));
        StreamingRequest::Options options;
        options.maxBodyBytes = 1000;

        const ConsumedStream got = readAll(postTo(server.url(), options));
        QCOMPARE(got.ending, QStringLiteral("error network ProtocolFailure"));
        // The cap of 1000 bytes has room for 1000 / 50 = 20 lines, so more events than that would
        // mean bytes beyond the cap were handed on.
        QVERIFY(got.events.size() <= 20);
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    void refusalBodyIsReadWhenTheHandlerAsks_data()
    {
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QByteArray>("expected");
        // The handler is told of the refusal in this case as well, but with an empty body.
        QTest::newRow("not read") << false << qint64(1024) << QByteArray();
        QTest::newRow("read whole") << true << qint64(1024) << QByteArray(R"({"error":"model not found"})");
        // The first 8 bytes of the body are {"error" with its closing quote. Reaching the cap
        // shortens the body and is not an error of its own.
        QTest::newRow("read up to the cap") << true << qint64(8) << QByteArray(R"({"error")");
    }
    void refusalBodyIsReadWhenTheHandlerAsks()
    {
        QFETCH(bool, reads);
        QFETCH(qint64, cap);
        QFETCH(QByteArray, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(404, R"({"error":"model not found"})"));
        StreamingRequest::Options options;
        options.maxRefusalBodyBytes = cap;
        auto body = std::make_shared<QByteArray>();

        const ConsumedStream got = readAll(postTo(server.url(), options, reads, body));
        // The status decides the ending in all three rows, however much of the body was read.
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error service 404")});
        QCOMPARE(*body, expected);
    }

    void lastLineWithoutBreak_data()
    {
        QTest::addColumn<bool>("needsBreak");
        QTest::addColumn<QStringList>("expected");
        // The reply is complete as far as HTTP goes; it is the missing line break alone that makes
        // it count as cut off, and the partial line is not handed on.
        QTest::newRow("means cut") << true
                                   << QStringList{QStringLiteral(R"(text "first")"),
                                                  QStringLiteral("error network RemoteHostClosedError")};
        QTest::newRow("is handled") << false
                                    << QStringList{QStringLiteral(R"(text "first")"), QStringLiteral(R"(text "last")"),
                                                   QStringLiteral("end")};
    }
    void lastLineWithoutBreak()
    {
        QFETCH(bool, needsBreak);
        QFETCH(QStringList, expected);
        FakeHttpServer server;
        // The break between the pieces falls inside a word, so "la" has to be kept until "st"
        // arrives. The body then ends without a line break after "last".
        server.enqueue(FakeResponse::stream({"first\nla", "st"}, 5));
        StreamingRequest::Options options;
        options.lastLineNeedsBreak = needsBreak;
        QCOMPARE(readAll(postTo(server.url(), options)).lines(), expected);
    }

    void transportErrorIsPassedOn()
    {
        QUrl closed;
        {
            // The address is taken while the server listens, and leaving the block destroys the
            // server, so the connection attempt finds nobody on that port.
            FakeHttpServer gone;
            closed = gone.url();
        }
        const ConsumedStream got = readAll(postTo(closed, {}));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("error network ConnectionRefusedError")});
    }

    // A redirect to another origin must not take the credentials along.
    void credentialsStayWithTheirOrigin()
    {
        FakeHttpServer elsewhere;
        FakeHttpServer server;
        // A 307 asks the client to repeat the same method and body at the new address. The second
        // server has another port, which makes it another origin.
        server.enqueue(FakeResponse::reply(307, {}).withHeader(
            "Location", elsewhere.url(QStringLiteral("/v1/messages")).toEncoded()));
        ClaudeService service = claudeAt(server);

        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        // Any error will do here; what counts is that the second server never received a request.
        QVERIFY2(got.ending.startsWith(QLatin1String("error ")), qPrintable(got.ending));
        QCOMPARE(elsewhere.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamingRequest)
#include "tst_streamingrequest.moc"
