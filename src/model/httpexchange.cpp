#include "httpexchange.h"

#include "replyactivity.h"

#include <QNetworkReply>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

// How much the reply may hold before it stops reading from the socket.
constexpr qint64 kReadBufferBytes = 256 * 1024;

struct LaterDeleter {
    void operator()(QNetworkReply *reply) const
    {
        reply->deleteLater();
    }
};

// Errors of the network layer (connection, TLS, redirects, proxies) as opposed to the ones Qt
// derives from an HTTP status, which still came with a response.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && int(error) < 200;
}

// Qt derives no error from a 2xx status, so an error under one that is not the connection's is
// about the body.
bool bodyFailedUnder(int status, QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && !isTransportError(error) && status >= 200 && status <= 299;
}

QString cancelledText()
{
    return QStringLiteral("The request was cancelled.");
}

QString failureText(const QNetworkReply &reply)
{
    if (const std::optional<QString> failure = HttpExchange::decodingFailure(reply))
        return *failure;
    switch (reply.error()) {
    case QNetworkReply::OperationCanceledError:
        // Qt reports both its idle time-out and our deadline so; a cancellation is told apart
        // before.
        return QStringLiteral("The request timed out.");
    case QNetworkReply::InsecureRedirectError: {
        // Only where it pointed: scheme, host and port, so the address can be corrected.
        const QUrl target = reply.url().resolved(QUrl::fromEncoded(reply.rawHeader("Location")));
        return QStringLiteral("The server redirected the request to %1, another origin; it was not sent there.")
            .arg(target.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                     .toString());
    }
    default:
        return reply.errorString();
    }
}

}  // namespace

std::optional<QString> HttpExchange::decodingFailure(const QNetworkReply &reply)
{
    if (!bodyFailedUnder(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply.error()))
        return std::nullopt;
    // Qt says only "Decompression failed" here, for a broken body and a bomb alike.
    return QStringLiteral("The reply could not be decoded: its compressed body is broken or inflates past the size "
                          "limit.");
}

QByteArray HttpOutcome::wholeCharacterBody() const
{
    if (!truncated)
        return body;
    for (qsizetype back = 1; back <= 3 && back <= body.size(); ++back) {
        const uchar c = uchar(body[body.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for the lead
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? body.left(body.size() - back) : body;
    }
    return body;
}

QCoro::Task<HttpOutcome> HttpExchange::send(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
                                            QByteArray verb, QByteArray body, Limits limits, CancelToken cancel)
{
    HttpOutcome outcome;
    if (!network) {
        outcome.failure = QStringLiteral("No network access.");
        co_return outcome;
    }
    if (cancel.isCancelled()) {
        outcome.failure = cancelledText();
        co_return outcome;
    }
    request.setTransferTimeout(int(limits.idleTimeout.count()));
    // A compressed body that inflates past the cap is refused as it inflates, where Qt's own
    // threshold would first let it grow larger than the cap.
    const qint64 inflationCheck = request.decompressedSafetyCheckThreshold();
    if (inflationCheck < 0 || inflationCheck > limits.maxBytes)
        request.setDecompressedSafetyCheckThreshold(limits.maxBytes);
    std::unique_ptr<QNetworkReply, LaterDeleter> owned(verb == "GET" ? network->get(request)
                                                                     : network->sendCustomRequest(request, verb, body));
    QPointer<QNetworkReply> reply = owned.get();
    reply->setReadBufferSize(kReadBufferBytes);

    const CancelToken::Registration abortOnCancel = cancel.abortOnCancel(reply);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply] { reply->abort(); });
    deadline.start(limits.totalTimeout);

    for (;;) {
        if (!reply)
            break;
        if (reply->bytesAvailable() > 0) {
            const qint64 room = limits.maxBytes - outcome.body.size();
            if (room <= 0) {
                outcome.truncated = true;
                outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                reply->abort();
                break;
            }
            outcome.body += reply->read(room);
            continue;
        }
        if (reply->isFinished())
            break;
        if (decodingFailure(*reply))
            break;  // said at once: the reply would only end at the idle time-out
        co_await ReplyActivity(reply);
    }

    if (!reply || cancel.isCancelled()) {
        if (!reply)
            owned.release();  // already deleted with its manager
        outcome = HttpOutcome();
        outcome.failure = cancelledText();
        co_return outcome;
    }
    if (outcome.truncated)
        co_return outcome;

    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const bool undecodable = decodingFailure(*reply).has_value();
    if (isTransportError(error) || (error != QNetworkReply::NoError && outcome.status == 0) || undecodable) {
        outcome.failure = failureText(*reply);
        if (undecodable)
            outcome.body.clear();  // whatever part of it was decoded is not the reply
    }
    co_return outcome;
}
