#include "httpexchange.h"

#include <QNetworkReply>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

// How much the reply may hold before it stops reading from the socket.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// Resumes when the reply has bytes to read, has finished, or is gone.
class ReplyActivity {
public:
    explicit ReplyActivity(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const noexcept
    {
        return !m_reply || m_reply->isFinished() || m_reply->bytesAvailable() > 0;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resume = [this, handle] {
            QObject::disconnect(m_ready);
            QObject::disconnect(m_finished);
            QObject::disconnect(m_destroyed);
            handle.resume();
        };
        m_ready = QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, resume);
        m_finished = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume);
        m_destroyed = QObject::connect(m_reply, &QObject::destroyed, m_reply, resume);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
    QMetaObject::Connection m_ready;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
};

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
        // Qt reports both its idle time-out and our deadline as a cancelled operation; nothing
        // else cancels these replies.
        outcome.failure = error == QNetworkReply::OperationCanceledError ? QStringLiteral("The request timed out.")
                                                                         : reply->errorString();
    }
    co_return outcome;
}
