/*
 * Checks which stream failures are retried, after what wait and with what text. Each row pairs an
 * exception with the number of the attempt and gives the expected outcome.
 * StreamRetryPolicy::decide() answers with a Decision that holds either a wait and a status text
 * or, with no wait, a final message.
 */
#include "channel.h"
#include "networkerror.h"
#include "serviceerror.h"
#include "streamretrypolicy.h"

#include <QtTest>

using namespace std::chrono_literals;

// Test data columns travel through QMetaType, and std::exception_ptr is not one of its built-in
// types, so the "error" column relies on this declaration.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

std::exception_ptr status(qint64 code)
{
    return std::make_exception_ptr(ServiceError::badResponse(code));
}

std::exception_ptr network(QNetworkReply::NetworkError code, const QString &message)
{
    return std::make_exception_ptr(NetworkError(code, message));
}

}  // namespace

class TestStreamRetryPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decide_data()
    {
        // Values streamed into a row must have exactly the type of their column, hence the
        // qint64(...) around the waits below.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<qint64>("waitMs");  // -1: no retry
        QTest::addColumn<QString>("text");  // the waiting text, or the final message

        // A lost connection waits a flat 500 ms each time, unlike the HTTP errors, whose wait
        // grows.
        const auto lost = network(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
        QTest::newRow("connection lost") << lost << 1 << qint64(500) << QStringLiteral("Reconnecting\u2026");
        QTest::newRow("connection lost, third retry")
            << lost << 3 << qint64(500) << QStringLiteral("Reconnecting\u2026");
        // Attempts 1 to 3 are retried and the fourth failure is final. The text is then the
        // error's own message.
        QTest::newRow("connection lost, fourth failure")
            << lost << 4 << qint64(-1) << QStringLiteral("Connection closed");
        // The wait doubles with each attempt: 2000 ms, 4000 ms, then 8000 ms for the third, and
        // the status text gives it in seconds.
        QTest::newRow("429 first") << status(429) << 1 << qint64(2000)
                                   << QStringLiteral("Rate limited \u2014 retrying in 2s\u2026");
        QTest::newRow("429 second") << status(429) << 2 << qint64(4000)
                                    << QStringLiteral("Rate limited \u2014 retrying in 4s\u2026");
        QTest::newRow("503 third") << status(503) << 3 << qint64(8000)
                                   << QStringLiteral("Service busy \u2014 retrying in 8s\u2026");
        QTest::newRow("500") << status(500) << 1 << qint64(2000)
                             << QStringLiteral("Service busy \u2014 retrying in 2s\u2026");
        QTest::newRow("502") << status(502) << 2 << qint64(4000)
                             << QStringLiteral("Service busy \u2014 retrying in 4s\u2026");
        QTest::newRow("429 fourth failure")
            << status(429) << 4 << qint64(-1) << QStringLiteral("Rate limit reached. Wait a moment and try again.");
        // Not every 5xx code is retried: 500, 502 and 503 are, while 501 and 504 fail at once.
        QTest::newRow("501") << status(501) << 1 << qint64(-1)
                             << QStringLiteral("API error (HTTP 501). Check your settings or try again.");
        QTest::newRow("504") << status(504) << 1 << qint64(-1)
                             << QStringLiteral("API error (HTTP 504). Check your settings or try again.");
        QTest::newRow("401") << status(401) << 1 << qint64(-1)
                             << QStringLiteral("Invalid API key. Open Settings \u2192 AI and check your key.");
        QTest::newRow("403") << status(403) << 1 << qint64(-1)
                             << QStringLiteral("Access denied. Your API key may not have permission for this model.");
        // A time-out is a NetworkError like the lost connection, but its code makes it final on
        // the first attempt.
        QTest::newRow("time-out") << network(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out")) << 1
                                  << qint64(-1) << QStringLiteral("Operation timed out");
        QTest::newRow("abandoned stream") << std::make_exception_ptr(channel::ChannelAbandoned()) << 1 << qint64(-1)
                                          << QStringLiteral("The response ended unexpectedly.");
    }

    void decide()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, attempt);
        QFETCH(qint64, waitMs);
        QFETCH(QString, text);
        const StreamRetryPolicy::Decision decision = StreamRetryPolicy::decide(error, attempt);
        if (waitMs < 0) {
            QVERIFY(!decision.wait);
            QCOMPARE(decision.message, text);
        } else {
            // QVERIFY leaves the function on failure, so the wait is not dereferenced when it is
            // empty.
            QVERIFY(decision.wait);
            QCOMPARE(decision.wait->count(), waitMs);
            QCOMPARE(decision.status, text);
        }
    }
};

// The policy needs no GUI, so a QCoreApplication is enough here.
QTEST_GUILESS_MAIN(TestStreamRetryPolicy)
#include "tst_streamretrypolicy.moc"
