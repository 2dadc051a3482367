/*
 * Tests a channel that carries integers from a sender, which may live on another thread, to a
 * coroutine awaiting them. The tests end the stream by finishing it, failing it, dropping the
 * sender or stopping the receiver. Several collect the outcome with one shared draining coroutine,
 * run under QCoro::waitFor, and compare the values and the error text.
 */
#include "channel.h"
#include "serviceerror.h"

#include <QCoroTask>
#include <QtTest>

#include <atomic>
#include <thread>

using IntSender = channel::Sender<int>;
using IntReceiver = channel::Receiver<int>;

namespace {

struct Drained {
    QList<int> values;
    QString error;
};

// Collects values until the stream ends, fails or has given limit values; a negative limit means
// no limit. Exceptions become text in the result, so values received before a failure are kept.
// The receiver is held by reference and must outlive the task.
QCoro::Task<Drained> drain(IntReceiver &rx, int limit = -1)
{
    Drained out;
    try {
        while (limit < 0 || out.values.size() < limit) {
            auto value = co_await rx.next();
            if (!value)
                break;
            out.values.append(*value);
        }
    } catch (const StreamError &error) {
        out.error = error.errorDescription();
    } catch (const std::exception &error) {
        out.error = QString::fromUtf8(error.what());
    }
    co_return out;
}

}  // namespace

class TestChannel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversInOrderAndEnds()
    {
        auto [tx, rx] = channel::make<int>();
        // The task runs to its first wait before anything is sent, so the sends find a consumer
        // already waiting.
        auto task = drain(rx);
        for (int i = 0; i < 1000; ++i)
            QVERIFY(tx.send(i));
        tx.finish();
        const Drained got = QCoro::waitFor(task);
        QCOMPARE(got.values.size(), 1000);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(got.values[i], i);
        QVERIFY(got.error.isEmpty());
    }

    void producerNeverBlocks()
    {
        auto [tx, rx] = channel::make<int>();
        for (int i = 0; i < 200000; ++i)
            QVERIFY(tx.send(i));
        tx.finish();
        // Nothing has been drained yet, so the mark equals the number of values sent.
        QCOMPARE(rx.highWater(), std::size_t(200000));
        const Drained got = QCoro::waitFor(drain(rx));
        QCOMPARE(got.values.size(), 200000);
        QCOMPARE(got.values.last(), 199999);
    }

    void endsExactlyOnce()
    {
        auto [tx, rx] = channel::make<int>();
        tx.send(1);
        tx.fail(ServiceError::badResponse(503));
        tx.finish();  // too late: the first end stands
        QVERIFY(!tx.send(2));
        auto got = QCoro::waitFor(drain(rx));
        QCOMPARE(got.values, QList<int>{1});
        QCOMPARE(got.error, ServiceError::badResponse(503).errorDescription());
        // After the error, the stream simply stays ended.
        got = QCoro::waitFor(drain(rx));
        QVERIFY(got.values.isEmpty());
        QVERIFY(got.error.isEmpty());
    }

    void abandonedProducerIsAnError()
    {
        IntReceiver rx;
        {
            auto [tx, receiver] = channel::make<int>();
            // Moved out so that the receiver outlives the block, while the sender is destroyed
            // there without finish or fail. The 7 must still arrive, and the error after it.
            rx = std::move(receiver);
            tx.send(7);
        }
        const Drained got = QCoro::waitFor(drain(rx));
        QCOMPARE(got.values, QList<int>{7});
        QVERIFY(!got.error.isEmpty());
    }

    void stoppedConsumerIsNeverResumed()
    {
        auto [tx, rx] = channel::make<int>();
        bool resumed = false;
        // State comes in as parameters because the closure is a temporary: captures would be gone
        // when the coroutine resumes.
        auto parked = [](IntReceiver &r, bool &flag) -> QCoro::Task<> {
            co_await r.next();
            flag = true;
        }(rx, resumed);
        rx.stop();
        QVERIFY(!tx.send(1));
        tx.finish();
        // Lets the event loop run, so that a wrongly queued resume would show.
        QTest::qWait(50);
        QVERIFY(!resumed);
        QVERIFY(tx.receiverGone());
    }

    void producerRunsOnAfterConsumerStops()
    {
        auto [tx, rx] = channel::make<int>();
        std::atomic<int> accepted = 0, rejected = 0;
        std::thread producer([&, sender = std::move(tx)]() mutable {
            for (int i = 0; i < 5000; ++i) {
                (sender.send(i) ? accepted : rejected)++;
                // Fifty pauses of 200 microseconds stretch the sending to at least 10 ms, so the
                // consumer can stop while values are still being sent.
                if (i % 100 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            sender.finish();
        });
        const Drained got = QCoro::waitFor(drain(rx, 10));
        rx.stop();
        // The counters are locals the thread writes to, so it must end before they are compared or
        // go out of scope.
        producer.join();
        QCOMPARE(got.values.size(), 10);
        QCOMPARE(accepted + rejected, 5000);
        QVERIFY(rejected > 0);
    }

    void consumerResumesOnItsOwnThread()
    {
        auto [tx, rx] = channel::make<int>();
        QThread *const consumerThread = QThread::currentThread();
        std::atomic<bool> wrongThread = false;
        std::thread producer([sender = std::move(tx)]() mutable {
            for (int i = 1; i <= 20000; ++i)
                sender.send(i);
            sender.finish();
        });
        auto check = [](IntReceiver &r, QThread *expected, std::atomic<bool> &wrong) -> QCoro::Task<qint64> {
            qint64 sum = 0;
            while (auto v = co_await r.next()) {
                // Checked after each value, since every wait may resume the coroutine anew.
                if (QThread::currentThread() != expected)
                    wrong = true;
                sum += *v;
            }
            co_return sum;
        }(rx, consumerThread, wrongThread);
        const qint64 sum = QCoro::waitFor(check);
        producer.join();
        // The numbers 1 to 20000 add up to 200010000; a lost or repeated value would change the
        // sum.
        QCOMPARE(sum, qint64(20000) * 20001 / 2);
        QVERIFY(!wrongThread);
    }
};

QTEST_GUILESS_MAIN(TestChannel)
#include "tst_channel.moc"
