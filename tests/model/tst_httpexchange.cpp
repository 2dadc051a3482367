/*
 * Sends requests through HttpExchange to a fake server with scripted replies and checks the
 * HttpOutcome. A test queues its responses first, then sends and waits, and last reads status,
 * body, truncation and failure. These are kept apart: an error status is an answer without a
 * failure, a body cut at the cap is marked truncated without a failure, while time-outs, broken
 * connections, undecodable bodies and refused redirects carry a failure text. The tests share one
 * network access manager, but each sets up its own server.
 */
#include "compressedreplies.h"
#include "fakehttpserver.h"
#include "httpexchange.h"
#include "peakmemory.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

// Needed to put a FakeResponse into a test data column and fetch it again.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Repeats the alphabet so that the content expected at each position is known. A lost 64 KB piece
// would be noticed, because 65536 % 26 = 16 shifts the letters after it.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// `total` bytes in 64 KB writes.
QList<QByteArray> pieces(qint64 total)
{
    QList<QByteArray> list;
    const QByteArray all = pattern(total);
    // The last piece may be shorter, as mid stops at the end: 300001 bytes become four pieces of
    // 65536 and one of 37857.
    for (qint64 at = 0; at < total; at += 65536)
        list.append(all.mid(at, 65536));
    return list;
}

// `total` bytes in 64 KB writes that share one buffer, so that the server holds little of them.
QList<QByteArray> sharedPieces(qint64 total)
{
    // The list entries are implicitly shared copies of a single array. The division drops a
    // remainder, so the total should be a multiple of 65536; 128 MB gives 2048 entries.
    return QList<QByteArray>(total / 65536, QByteArray(65536, 'z'));
}

}  // namespace

class TestHttpExchange : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;

    // Sends one request to /x and returns its outcome. The wait keeps the event loop turning, so
    // network events are still handled while the test stands still here.
    HttpOutcome exchange(FakeHttpServer &server, HttpExchange::Limits limits, QByteArray verb = "GET",
                         QByteArray body = {})
    {
        QNetworkRequest request(server.url("/x"));
        return QCoro::waitFor(HttpExchange::send(&m_network, request, verb, body, limits));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps a proxy configured on the machine from taking the requests meant for the fake
        // server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void readsUpToTheCap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("below the cap") << qint64(1000) << false;
        // A body of exactly the cap is complete. Reaching the cap is therefore not enough to call
        // a reply truncated; there must be at least one more byte, as in the next row.
        QTest::newRow("exactly the cap") << qint64(300000) << false;
        QTest::newRow("one byte over") << qint64(300001) << true;
        QTest::newRow("far over") << qint64(2000000) << true;
    }
    void readsUpToTheCap()
    {
        QFETCH(qint64, size);
        QFETCH(bool, truncated);
        FakeHttpServer server;
        FakeResponse response = FakeResponse::stream(pieces(size), 0, "text/plain");
        response.framing = FakeResponse::Framing::ContentLength;
        server.enqueue(response);
        const HttpOutcome outcome = exchange(server, {.idleTimeout = 5s, .maxBytes = 300000});
        QCOMPARE(outcome.failure, std::nullopt);
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.truncated, truncated);
        QCOMPARE(outcome.body, pattern(qMin<qint64>(size, 300000)));
    }

    void stopsReadingAServerThatNeverEnds()
    {
        // Announces a gigabyte, sends well past the cap, then keeps the connection open.
        FakeHttpServer server;
        FakeResponse response = FakeResponse::stream(pieces(8 * 1024 * 1024), 0, "text/html");
        response.framing = FakeResponse::Framing::ContentLength;
        response.contentLength = qint64(1) << 30;
        response.ending = FakeResponse::Ending::Stall;
        server.enqueue(response);
        // No maxBytes is given, so the default applies, and the checks below expect it to be
        // kMaxReplyBytes. The outcome must come from reaching that cap, since the server goes
        // silent without closing.
        const HttpOutcome outcome = exchange(server, {.idleTimeout = 30s});
        QCOMPARE(outcome.failure, std::nullopt);
        QVERIFY(outcome.truncated);
        QCOMPARE(outcome.body.size(), kMaxReplyBytes);
        QCOMPARE(outcome.body, pattern(kMaxReplyBytes));
        // The server learns of the close only through later events, so the count is polled. It
        // shows that the client gives up the connection once it has enough.
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    // The body is read no further than the cap while it arrives, so what the process holds
    // stays near the cap however much the server sends.
    void memoryStaysNearTheCap()
    {
        constexpr qint64 cap = 16 * 1024 * 1024;
        FakeHttpServer server;
        // Paced, so that the server's own buffer does not swell while the reply is read.
        server.enqueue(FakeResponse::stream(sharedPieces(8 * cap), 1, "application/octet-stream"));
        // The peak is reset after the response has been built and queued, so the growth covers the
        // exchange and not the preparation.
        PeakMemory peak;
        if (!peak.reset())
            QSKIP("the kernel does not let this process reset its peak memory");
        const HttpOutcome outcome = exchange(server, {.idleTimeout = 20s, .maxBytes = cap});
        const qint64 growth = peak.growth();
        QVERIFY(outcome.truncated);
        QCOMPARE(outcome.body.size(), cap);
        qInfo("peak grew by %lld bytes", growth);
        // The limit is 32 MB while the server sends 128 MB. That leaves room for buffers beside
        // the 16 MB body, yet holding the whole reply would go far beyond it.
        QVERIFY2(growth < 2 * cap, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
    }

    // A body that cannot be decoded under a 2xx status is a failure that says so as soon as it
    // is known, not an empty success after the idle time-out.
    void undecodableBodiesFail_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<qint64>("cap");
        QTest::newRow("not gzip") << CompressedReplies::notGzip() << kMaxReplyBytes;
        // Inflates to far more than the cap from a few kilobytes.
        QTest::newRow("a gzip bomb") << CompressedReplies::gzipBomb(256 * 1024 * 1024) << kMaxReplyBytes;
        QTest::newRow("a gzip bomb under a small cap")
            << CompressedReplies::gzipBomb(64 * 1024 * 1024) << qint64(2 * 1024 * 1024);
    }
    void undecodableBodiesFail()
    {
        QFETCH(FakeResponse, response);
        QFETCH(qint64, cap);
        FakeHttpServer server;
        // The connection stays open after the body, so the exchange cannot end merely because the
        // server closed it.
        server.enqueue(response.endingWith(FakeResponse::Ending::Stall));
        constexpr auto idle = 20s;
        QElapsedTimer clock;
        clock.start();
        const HttpOutcome outcome = exchange(server, {.idleTimeout = idle, .totalTimeout = idle, .maxBytes = cap});
        // Both time-outs are 20 s, so finishing within 5 s shows that the decoding error itself
        // ended the exchange.
        QVERIFY2(clock.elapsed() < std::chrono::milliseconds(idle).count() / 4,
                 qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
        QVERIFY(!outcome.isSuccess());
        QVERIFY(outcome.failure);
        QVERIFY2(outcome.failure->startsWith(QStringLiteral("The reply could not be decoded")),
                 qPrintable(*outcome.failure));
        qInfo().noquote() << *outcome.failure;
        QVERIFY(outcome.body.size() <= cap);
    }

    void timeOuts_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<HttpExchange::Limits>("limits");
        FakeResponse silent = FakeResponse::stream({"part"}, 0, "text/plain");
        silent.ending = FakeResponse::Ending::Stall;
        QTest::newRow("idle after the first bytes") << silent << HttpExchange::Limits{.idleTimeout = 300ms};
        // Bytes keep coming, each well within the idle time-out, but the whole takes too long.
        FakeResponse trickle = FakeResponse::stream(QList<QByteArray>(100, "x"), 50, "text/plain");
        // The total limit, 400 ms, is far shorter than the idle limit of 5 s, so it is the one
        // that must end this exchange.
        QTest::newRow("total") << trickle << HttpExchange::Limits{.idleTimeout = 5s, .totalTimeout = 400ms};
    }
    void timeOuts()
    {
        QFETCH(FakeResponse, response);
        QFETCH(HttpExchange::Limits, limits);
        FakeHttpServer server;
        server.enqueue(response);
        const HttpOutcome outcome = exchange(server, limits);
        QCOMPARE(outcome.failure, std::optional<QString>("The request timed out."));
        QVERIFY(!outcome.isSuccess());
    }

    // A 404 is a complete answer: no failure is set and the body is kept, yet isSuccess is false.
    // Checking failure alone would take it for a success.
    void statusesComeWithTheirBody()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(404, "{\"gone\":true}"));
        const HttpOutcome outcome = exchange(server, {.idleTimeout = 5s});
        QCOMPARE(outcome.failure, std::nullopt);
        QCOMPARE(outcome.status, 404);
        QCOMPARE(outcome.body, QByteArray("{\"gone\":true}"));
        QVERIFY(!outcome.isSuccess());
    }

    void sendsTheVerbAndBody()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(201, "ok"));
        const HttpOutcome outcome = exchange(server, {.idleTimeout = 5s}, "POST", "{\"a\":1}");
        QVERIFY(outcome.isSuccess());
        QCOMPARE(server.requests().first().method, QByteArray("POST"));
        QCOMPARE(server.requests().first().body, QByteArray("{\"a\":1}"));
    }

    // A request that carries a credential follows a redirect within its origin only; the other
    // site never hears of it.
    void redirectsStayWithinTheOrigin()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        server.enqueue(QStringLiteral("/x"), FakeResponse::reply(302, "").withHeader("Location", "/moved"));
        server.enqueue(QStringLiteral("/moved"), FakeResponse::reply(200, "here"));
        server.enqueue(
            QStringLiteral("/away"),
            FakeResponse::reply(302, "").withHeader("Location", elsewhere.url(QStringLiteral("/x")).toEncoded()));
        QNetworkRequest request(server.url("/x"));
        // An origin is scheme, host and port together, so a second server counts as foreign even
        // on the same host.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

        HttpOutcome outcome = QCoro::waitFor(HttpExchange::send(&m_network, request, "GET", {}, {.idleTimeout = 5s}));
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body, QByteArray("here"));

        // Only the address changes; the redirect policy set above stays on the request.
        request.setUrl(server.url("/away"));
        outcome = QCoro::waitFor(HttpExchange::send(&m_network, request, "GET", {}, {.idleTimeout = 5s}));
        QCOMPARE(outcome.failure,
                 std::optional<QString>(QStringLiteral("The server redirected the request to ") + elsewhere.baseUrl()
                                        + QStringLiteral(", another origin; it was not sent there.")));
        // Looks at the other server itself, so the test does not rely on the failure text alone.
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void connectionFailureIsATransportFailure()
    {
        // The connection closes 93 bytes short of the announced length.
        FakeResponse cut = FakeResponse::reply(200, "partial");
        cut.contentLength = 100;
        cut.ending = FakeResponse::Ending::Cut;
        FakeHttpServer cutServer;
        cutServer.enqueue(cut);
        const HttpOutcome outcome = exchange(cutServer, {.idleTimeout = 5s});
        // The status 200 had already arrived, but a body that breaks off is still a failure. Only
        // the presence of a text is checked, not its wording.
        QVERIFY(outcome.failure.has_value());
        QVERIFY(!outcome.failure->isEmpty());
        QVERIFY(!outcome.isSuccess());
    }
};

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_httpexchange.moc"
