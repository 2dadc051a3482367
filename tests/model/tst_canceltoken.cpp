/*
 * Checks cancellation through plain callbacks, a coroutine asleep on a clock and a network reply
 * in flight. Each test attaches work to a token, cancels it and looks at what ran or ended. Copies
 * of a token share one state, so cancelling any of them cancels all.
 */
#include "canceltoken.h"
#include "clock.h"
#include "fakehttpserver.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepThenMark(TimerClock &clock, std::chrono::milliseconds duration, CancelToken token, bool *done)
{
    // Control gets past this line however the sleep ends, so the flag tells that it ended, not
    // why.
    co_await clock.sleep(duration, token);
    *done = true;
}

}  // namespace

class TestCancelToken : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void callbacksRunOnceAndOnlyWhileRegistered()
    {
        const CancelToken token;
        QStringList ran;
        auto kept = token.onCancel([&] { ran.append(QStringLiteral("kept")); });
        {
            // The registration dies with this block, which takes the callback off the token before
            // the cancel.
            auto dropped = token.onCancel([&] { ran.append(QStringLiteral("dropped")); });
        }
        auto second = token.onCancel([&] { ran.append(QStringLiteral("second")); });
        const CancelToken copy = token;
        copy.cancel();
        // The copy has already cancelled the shared state; this second call must not run the
        // callbacks again.
        token.cancel();
        QVERIFY(token.isCancelled());
        QCOMPARE(ran, (QStringList{QStringLiteral("kept"), QStringLiteral("second")}));

        // Registering on a cancelled token runs at once.
        auto late = token.onCancel([&] { ran.append(QStringLiteral("late")); });
        QCOMPARE(ran.last(), QStringLiteral("late"));
    }

    // A back-off of a minute ends as soon as its question is stopped.
    void aCancelledSleepEndsEarly()
    {
        TimerClock clock;
        const CancelToken token;
        bool done = false;
        // The task starts at once and runs on without its handle, so the clock and the flag must
        // outlive it.
        sleepThenMark(clock, 60s, token, &done);
        QTest::qWait(20);
        QVERIFY(!done);
        token.cancel();
        // Five seconds is far less than the minute asked for, so only the cancel can have ended
        // the sleep.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    }

    void abortsAReplyInFlight()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        server.enqueue(FakeResponse::stream({QByteArray("data: 1\n\n")}).endingWith(FakeResponse::Ending::Stall));
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/stream")))));
        const CancelToken token;
        const auto registration = token.abortOnCancel(reply.get());
        // Waits for data so that the cancel meets a reply already streaming.
        QTRY_VERIFY(reply->bytesAvailable() > 0);
        token.cancel();
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }
};

QTEST_GUILESS_MAIN(TestCancelToken)
#include "tst_canceltoken.moc"
