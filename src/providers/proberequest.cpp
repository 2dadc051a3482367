#include "proberequest.h"

#include "replyactivity.h"
#include "threadnetworkaccess.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

// Errors of the connection itself, as opposed to those Qt derives from a refusal status.
bool isTransportError(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::NoError)
        return false;
    return code < QNetworkReply::ContentAccessDenied || code == QNetworkReply::ProtocolUnknownError
        || code == QNetworkReply::ProtocolFailure;
}

}  // namespace

QCoro::Task<ProbeReply> ProbeRequest::get(QUrl url, std::chrono::milliseconds limit, Body body)
{
    return exchange(std::move(url), std::nullopt, limit, body);
}

QCoro::Task<ProbeReply> ProbeRequest::postJson(QUrl url, QByteArray json, std::chrono::milliseconds limit)
{
    return exchange(std::move(url), std::move(json), limit, Body::Read);
}

QCoro::Task<ProbeReply> ProbeRequest::exchange(QUrl url, std::optional<QByteArray> json,
                                               std::chrono::milliseconds limit, Body body)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QPointer<QNetworkReply> reply;
    if (json) {
        request.setRawHeader("Content-Type", "application/json");
        reply = threadNetworkAccess()->post(request, *json);
    } else {
        reply = threadNetworkAccess()->get(request);
    }

    // A hard limit for the whole exchange: a server that accepts and then says nothing must not
    // hold up the caller.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&timedOut, reply] {
        timedOut = true;
        if (!reply)
            return;
        // Aborting resumes this task, which may then end and take the timer with it: not from
        // inside the timer's own signal.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                // A reply that already has its error is about to finish; aborting it again is
                // refused.
                if (reply && !reply->isFinished() && reply->error() == QNetworkReply::NoError)
                    reply->abort();
            },
            Qt::QueuedConnection);
    });
    deadline.start(limit);

    ProbeReply out;
    bool capped = false;
    for (;;) {
        if (!reply || timedOut)
            break;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            out.answered = true;
            out.status = status.toInt();
            if (body == Body::Skip)
                break;
            out.body += reply->readAll();
            if (out.body.size() > maxBodyBytes) {
                capped = true;
                break;
            }
        }
        if (reply->isFinished())
            break;
        co_await ReplyActivity(reply);
    }
    deadline.stop();

    if (!reply) {
        out.failed = true;
        out.error = QNetworkReply::OperationCanceledError;
        co_return out;
    }
    const bool finished = reply->isFinished();
    // Like the streamed requests, our own time limit reads as a time-out, not as a cancellation.
    const QNetworkReply::NetworkError code = reply->error();
    if (timedOut) {
        out.failed = true;
        out.error = QNetworkReply::TimeoutError;
    } else if (capped) {
        out.failed = true;
        out.error = QNetworkReply::ProtocolFailure;
    } else if (isTransportError(code)) {
        out.failed = true;
        out.error = code;
    } else {
        out.error = code;
    }
    // The rest is not wanted. A reply that has its error already is about to finish by itself.
    if (!finished && code == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
    co_return out;
}
