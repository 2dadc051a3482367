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

QString failureText(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::OperationCanceledError:
        // Qt reports both its idle time-out and our deadline so; nothing else cancels these
        // replies.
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
                                            QByteArray verb, QByteArray body, Limits limits)
{
    HttpOutcome outcome;
    if (!network) {
        outcome.failure = QStringLiteral("No network access.");
        co_return outcome;
    }
    request.setTransferTimeout(int(limits.idleTimeout.count()));
    std::unique_ptr<QNetworkReply, LaterDeleter> owned(verb == "GET" ? network->get(request)
                                                                     : network->sendCustomRequest(request, verb, body));
    QPointer<QNetworkReply> reply = owned.get();
    reply->setReadBufferSize(kReadBufferBytes);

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
        co_await ReplyActivity(reply);
    }

    if (!reply) {
        owned.release();  // already deleted with its manager
        outcome.failure = QStringLiteral("The request was cancelled.");
        co_return outcome;
    }
    if (outcome.truncated)
        co_return outcome;

    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (isTransportError(error) || (error != QNetworkReply::NoError && outcome.status == 0)) {
        outcome.failure = failureText(*reply);
    }
    co_return outcome;
}
