/*
 * Sorts a failed stream by the type of its exception: the message is filled in for every failure,
 * while the wait with its status and log texts is set just for a retry, so an empty wait tells the
 * caller to give up.
 */
#include "streamretrypolicy.h"

#include "networkerror.h"
#include "serviceerror.h"

namespace {

bool isBusyStatus(qint64 status)
{
    return status == 429 || status == 500 || status == 502 || status == 503;
}

}  // namespace

StreamRetryPolicy::Decision StreamRetryPolicy::decide(const std::exception_ptr &error, int attempt)
{
    Decision decision;
    decision.message = StreamError::describe(error);
    const bool mayRetry = attempt <= maxRetries;
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr, which must not be null
        // here.
        std::rethrow_exception(error);
    } catch (const NetworkError &failure) {
        if (mayRetry && failure.isConnectionLost()) {
            decision.wait = std::chrono::milliseconds(500);
            decision.status = QStringLiteral("Reconnecting\u2026");
            decision.logLine = QStringLiteral("Stream connection lost, retrying (attempt %1)\u2026").arg(attempt);
        }
    } catch (const ServiceError &failure) {
        if (mayRetry && isBusyStatus(failure.status())) {
            // Doubles with the attempt: 1 << 1 is 2 seconds and 1 << 3 is 8. The retry limit
            // checked above also keeps the shift small.
            const qint64 seconds = qint64(1) << attempt;
            decision.wait = std::chrono::seconds(seconds);
            decision.status
                = (failure.status() == 429 ? QStringLiteral("Rate limited") : QStringLiteral("Service busy"))
                + QStringLiteral(" \u2014 retrying in %1s\u2026").arg(seconds);
            decision.logLine = QStringLiteral("Provider %1, backing off %2s\u2026").arg(failure.status()).arg(seconds);
        }
    } catch (...) {
        // Any other failure gives up with its sentence.
    }
    return decision;
}
