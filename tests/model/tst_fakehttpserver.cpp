/*
 * Checks a scripted local HTTP server against Qt's network client and, in one test, against a raw
 * socket. A test queues responses, sends a request and lets a coroutine read the reply piece by
 * piece into a record of reads, event payloads, error and status, which is compared with the
 * script. The server's side is checked through the requests it recorded, its pending and held
 * counts and the number of connections closed by the client.
 */
#include "fakehttpserver.h"
#include "ssereader.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <coroutine>
#include <memory>

namespace {

// Resumes at the next readyRead or at the end of the reply, whichever comes first.
class MoreOrFinished {
public:
    explicit MoreOrFinished(QNetworkReply *reply) : m_reply(reply) {}
    bool await_ready() const noexcept
    {
        // A finished reply emits no further signal, so waiting for one would never end.
        return m_reply->isFinished();
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Both connections are cut first, so the handle is resumed only once. Resuming comes last
        // because the coroutine then runs on and destroys this awaiter, after which its members
        // must not be touched.
        auto resume = [this, handle] {
            QObject::disconnect(m_ready);
            QObject::disconnect(m_finished);
            handle.resume();
        };
        // The reply is also the context object, so the connections end with it. It must therefore
        // outlive the wait: if it were destroyed first, nothing would resume the coroutine.
        m_ready = QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, resume);
        m_finished = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume);
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply *m_reply;
    QMetaObject::Connection m_ready;
    QMetaObject::Connection m_finished;
};

struct Received {
    QList<QByteArray> reads;  // what each wake-up brought
    int readsBeforeFinish = 0;  // wake-ups with data while the reply was still open
    QByteArray body;
    // Event data as SseReader yields it; a last unfinished line is added only when the reply ended
    // without error.
    QList<QByteArray> payloads;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 if the reply ended before any status arrived.
    int status = 0;
};

using ReplyPtr = std::unique_ptr<QNetworkReply>;

// Reads the reply as a streaming client does. `giveUp` is asked after each read: true aborts.
QCoro::Task<Received> readAll(QNetworkReply *reply, std::function<bool(const Received &)> giveUp = {})
{
    Received out;
    SseReader sse;
    for (;;) {
        // Taken once before the read, so that the count and the exit below judge the same state.
        // Bytes found together with the end are still read, but not counted as having come early.
        const bool finished = reply->isFinished();
        // An aborted reply is closed; reading it would only warn.
        const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!bytes.isEmpty()) {
            out.reads.append(bytes);
            out.body += bytes;
            out.payloads += sse.feed(bytes);
            if (!finished)
                ++out.readsBeforeFinish;
        }
        if (finished)
            break;
        // The callback sees the record with the current read already in it. After the abort the
        // reply is finished, so the loop ends without another wait and the error is picked up
        // below.
        if (giveUp && giveUp(out)) {
            reply->abort();
            break;
        }
        // Control does not return to the event loop between the read above and this wait, so no
        // signal is missed in between.
        co_await MoreOrFinished(reply);
    }
    out.error = reply->error();
    // A line cut off by a failure is no line.
    if (out.error == QNetworkReply::NoError) {
        if (auto last = sse.finish())
            out.payloads.append(*last);
    }
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return out;
}

}  // namespace

class TestFakeHttpServer : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_nam;

    // Starts a GET and gives the reply to the caller, who must keep it until reading is over. A
    // time-out of 0 sets none; a positive one ends the reply after that many milliseconds without
    // any transfer.
    ReplyPtr get(const QUrl &url, int transferTimeoutMs = 0)
    {
        QNetworkRequest request(url);
        if (transferTimeoutMs > 0)
            request.setTransferTimeout(transferTimeoutMs);
        return ReplyPtr(m_nam.get(request));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Requests must reach the local server directly, whatever proxy the system has set.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Both framings must give the client the same events, so the test below runs once for each.
    void streamArrivesBeforeItEnds_data()
    {
        QTest::addColumn<FakeResponse::Framing>("framing");
        QTest::newRow("chunked") << FakeResponse::Framing::Chunked;
        QTest::newRow("content length") << FakeResponse::Framing::ContentLength;
    }
    void streamArrivesBeforeItEnds()
    {
        QFETCH(FakeResponse::Framing, framing);
        FakeHttpServer server;
        QVERIFY(server.isListening());
        // The middle event is cut mid-line across two chunks.
        FakeResponse response
            = FakeResponse::stream({"data: {\"n\":1}\n\n", "data: {\"n\"", ":2}\n\n", "data: [DONE]\n\n"}, 150);
        response.framing = framing;
        server.enqueue(response);

        ReplyPtr reply = get(server.url("/stream"));
        const Received got = QCoro::waitFor(readAll(reply.get()));

        QCOMPARE(got.error, QNetworkReply::NoError);
        QCOMPARE(got.status, 200);
        // A reply handed over only when complete would count 0 here.
        QVERIFY(got.readsBeforeFinish >= 1);
        // Compares the start alone, as the first read may hold more than the first chunk.
        QVERIFY(got.reads.first().startsWith("data: {\"n\":1}"));
        QCOMPARE(got.payloads, (QList<QByteArray>{"{\"n\":1}", "{\"n\":2}", "[DONE]"}));
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));
        // The header tells the framings apart on the client's side: it is there for chunked and
        // missing for content length.
        QCOMPARE(reply->hasRawHeader("Transfer-Encoding"), framing == FakeResponse::Framing::Chunked);
    }

    void recordsWhatTheClientSent()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "{}"));
        QSignalSpy arrived(&server, &FakeHttpServer::requestArrived);

        // Large enough to reach the server in many segments.
        QByteArray body = "{\"messages\":[";
        // Each round adds 37 bytes plus the digits of its number, which makes more than 800000
        // bytes in all.
        for (int i = 0; i < 20000; ++i)
            body += "{\"role\":\"user\",\"content\":\"Grüße " + QByteArray::number(i) + "\"},";
        // The empty object follows the comma left by the last round, which keeps the array valid
        // JSON.
        body += "{}]}";
        QNetworkRequest request(server.url("/v1/messages?beta=true&q=a%20b"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("x-api-key", "sk-test-123");
        request.setRawHeader("anthropic-version", "2023-06-01");
        ReplyPtr reply(m_nam.post(request, body));
        const Received got = QCoro::waitFor(readAll(reply.get()));

        QCOMPARE(got.status, 200);
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived.first().first().toInt(), 0);
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The target is kept as sent, with %20 in it; decoding happens only when a query item is
        // asked for, as two lines below.
        QCOMPARE(sent.target, QByteArray("/v1/messages?beta=true&q=a%20b"));
        QCOMPARE(sent.path(), QStringLiteral("/v1/messages"));
        QCOMPARE(sent.query().queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("a b"));
        // The client set this name in lower case, so the lookup must ignore case.
        QCOMPARE(sent.header("X-API-Key"), QByteArray("sk-test-123"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(sent.body.size(), body.size());
        QCOMPARE(sent.body, body);
    }

    void requestInSeveralSegments()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(201, "made", "text/plain"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
        QByteArray response;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { response += socket.readAll(); });

        // The cuts fall inside the protocol version, a header name, the blank line after the
        // headers and the body. The length of 11 is that of "hello world", so the request is
        // complete only with the fifth segment.
        const QList<QByteArray> segments
            = {"PUT /notes/a%2Fb HT", "TP/1.1\r\nHost: x\r\nContent-Le", "ngth: 11\r\n\r", "\nhello", " world"};
        for (const QByteArray &segment : segments) {
            QCOMPARE(server.requests().size(), 0);  // not before the last byte of the body
            socket.write(segment);
            socket.flush();
            // Runs the event loop between the writes, so that the segments do not arrive as one.
            QTest::qWait(30);
        }
        QTRY_COMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().method, QByteArray("PUT"));
        // Decoding %2F would turn one path segment into two, so it has to stay as it is.
        QCOMPARE(server.requests().first().path(), QStringLiteral("/notes/a%2Fb"));
        QCOMPARE(server.requests().first().body, QByteArray("hello world"));
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(response.startsWith("HTTP/1.1 201 Created\r\n"));
        QVERIFY(response.contains("\r\nConnection: close\r\n"));
        QVERIFY(response.endsWith("\r\n\r\nmade"));
        // The server closes the connection after its reply, which must not be counted as the
        // client leaving.
        QCOMPARE(server.clientClosedCount(), 0);
    }

    void cutConnectionIsAnError_data()
    {
        QTest::addColumn<FakeResponse::Framing>("framing");
        QTest::newRow("chunked") << FakeResponse::Framing::Chunked;
        QTest::newRow("content length") << FakeResponse::Framing::ContentLength;
    }
    void cutConnectionIsAnError()
    {
        QFETCH(FakeResponse::Framing, framing);
        FakeHttpServer server;
        FakeResponse response
            = FakeResponse::stream({"data: {\"n\":1}\n\n", "data: {\"n\":"}, 50).endingWith(FakeResponse::Ending::Cut);
        response.framing = framing;
        // Promises 1000 bytes where the two chunks hold 15 + 11 = 26, so the content length row
        // also ends short of what was announced.
        response.contentLength = 1000;
        server.enqueue(response);

        ReplyPtr reply = get(server.url("/stream"));
        const Received got = QCoro::waitFor(readAll(reply.get()));

        QCOMPARE(got.error, QNetworkReply::RemoteHostClosedError);
        // The second event is cut before its line ends, and the reader drops such a rest when the
        // reply has failed.
        QCOMPARE(got.payloads, QList<QByteArray>{"{\"n\":1}"});
        QCOMPARE(server.clientClosedCount(), 0);
    }

    void stallEndsWhenTheClientGivesUp_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("abort") << true << QNetworkReply::OperationCanceledError;
        // Qt 6.4 reports its transfer time-out like an abort, not as TimeoutError: a client that
        // must tell the two apart has to remember that it aborted.
        QTest::newRow("idle time-out") << false << QNetworkReply::OperationCanceledError;
    }
    void stallEndsWhenTheClientGivesUp()
    {
        QFETCH(bool, abort);
        QFETCH(QNetworkReply::NetworkError, error);
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream({"data: {\"n\":1}\n\n"}).endingWith(FakeResponse::Ending::Stall));
        QSignalSpy closed(&server, &FakeHttpServer::clientClosed);

        // Only the row without abort gets a time-out, so each row has exactly one way to end the
        // stalled reply.
        ReplyPtr reply = get(server.url("/stream"), abort ? 0 : 300);
        // Waits for the first payload, so the abort cannot come before the event that the test
        // expects.
        auto giveUp = [abort](const Received &got) { return abort && !got.payloads.isEmpty(); };
        const Received got = QCoro::waitFor(readAll(reply.get(), giveUp));

        QCOMPARE(got.error, error);
        QCOMPARE(got.payloads, QList<QByteArray>{"{\"n\":1}"});
        // The server learns of the closed connection through the event loop, so this has to be
        // waited for before the count is read.
        QVERIFY(closed.wait(5000));
        QCOMPARE(server.clientClosedCount(), 1);
    }

    void anyStatusWithItsBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("rate limited") << 429
                                      << QByteArray("{\"type\":\"error\",\"error\":{\"type\":\"rate_limit_error\"}}");
        QTest::newRow("overloaded") << 529 << QByteArray("{\"type\":\"error\"}");
        QTest::newRow("server error, empty body") << 500 << QByteArray();
        QTest::newRow("not found, text") << 404 << QByteArray("model \"x\" not found\n");
    }
    void anyStatusWithItsBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, body).withHeader("Retry-After", "7"));

        ReplyPtr reply = get(server.url("/v1/messages"));
        const Received got = QCoro::waitFor(readAll(reply.get()));

        QCOMPARE(got.status, status);
        QCOMPARE(got.body, body);
        QCOMPARE(reply->rawHeader("Retry-After"), QByteArray("7"));
        // Qt reports an error for statuses of 400 and above, which all rows have, yet the body and
        // headers stay readable.
        QVERIFY(got.error != QNetworkReply::NoError);
        QCOMPARE(server.clientClosedCount(), 0);
    }

    void repliesByPathThenInOrder()
    {
        FakeHttpServer server;
        server.enqueue("/api/show", FakeResponse::reply(200, "show"));
        server.enqueue(FakeResponse::reply(200, "first"));
        server.enqueue(FakeResponse::reply(200, "second"));
        QCOMPARE(server.pendingResponses(), 3);

        // Runs one request to its end before returning, so requests reach the server in the order
        // of the calls. The reply lives until its body has been taken out.
        auto bodyOf = [this](const QUrl &url) {
            ReplyPtr reply = get(url);
            return QCoro::waitFor(readAll(reply.get())).body;
        };
        // No reply is queued for /api/tags, so it takes "first" from the common queue. The next
        // request gets the reply queued for its path, as the query does not count in the match.
        // The third finds that one used up and falls back to "second".
        QCOMPARE(bodyOf(server.url("/api/tags")), QByteArray("first"));
        QCOMPARE(bodyOf(server.url("/api/show?verbose=1")), QByteArray("show"));
        QCOMPARE(bodyOf(server.url("/api/show")), QByteArray("second"));
        QCOMPARE(server.pendingResponses(), 0);

        // A responder answers the requests it picks; the others go to the queues.
        server.enqueue(FakeResponse::reply(200, "queued"));
        server.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.query().hasQueryItem(QStringLiteral("mine")))
                return FakeResponse::reply(200, "chosen");
            return std::nullopt;
        });
        QCOMPARE(bodyOf(server.url("/api/tags?mine=1")), QByteArray("chosen"));
        QCOMPARE(bodyOf(server.url("/api/tags")), QByteArray("queued"));
        // Takes the responder away; with the queues empty too, nothing is left to answer the
        // request below.
        server.setResponder({});

        // Has to be set up before the request that causes the warning; the test also fails if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, "FakeHttpServer: no scripted reply for /api/version");
        ReplyPtr reply = get(server.url("/api/version"));
        QCOMPARE(QCoro::waitFor(readAll(reply.get())).status, 500);
        // Three requests by path and order, two with the responder set and the unscripted one: 3 +
        // 2 + 1, so a request without a scripted reply is recorded as well.
        QCOMPARE(server.requests().size(), 6);
    }

    // A held chunk waits for release(), oldest reply first, however long that takes.
    void heldChunksWaitForTheirRelease()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream({"data: a\n\n"}).thenHeld("data: b\n\n").thenHeld("data: c\n\n"));
        ReplyPtr reply = get(server.url("/stream"));
        // Two held chunks are scripted, yet the count is 1: it tells what is waiting now, not what
        // is still to come.
        QTRY_COMPARE(server.heldCount(), 1);
        QTest::qWait(200);
        // Empties the buffer, so that the bytes counted after the release belong to the next chunk
        // alone.
        QCOMPARE(reply->readAll(), QByteArray("data: a\n\n"));
        QVERIFY(!reply->isFinished());
        server.release();
        // "data: b" and its two line ends make 9 bytes. They are only counted here, not read,
        // which is why the last read returns both b and c.
        QTRY_COMPARE(reply->bytesAvailable(), qint64(9));
        QCOMPARE(server.heldCount(), 1);
        server.release();
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray("data: b\n\ndata: c\n\n"));
        QCOMPARE(server.heldCount(), 0);

        // Released before it is reached, a held chunk does not wait.
        server.enqueue(FakeResponse::stream({"data: a\n\n"}).thenHeld("data: b\n\n").thenHeld("data: c\n\n"));
        reply = get(server.url("/stream"));
        // Makes sure that b is already waiting, so the first release goes to b and the second
        // comes early for c.
        QTRY_COMPARE(server.heldCount(), 1);
        server.release();
        server.release();
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray("data: a\n\ndata: b\n\ndata: c\n\n"));
    }
};

QTEST_GUILESS_MAIN(TestFakeHttpServer)
#include "tst_fakehttpserver.moc"
