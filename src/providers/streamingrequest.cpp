/*
 * Drives one POST from sending to the single end of its event stream, as a chain of coroutines on
 * one thread. exchange() waits for the status, then hands over to readBody() for a 2xx or to
 * refuse() for anything else. Both wait on ReplyActivity between reads and look at the reply again
 * after each wait, since it may have finished, been aborted or been destroyed meanwhile. m_stop
 * records why this class itself aborted, and transferError() needs it to tell those cases from the
 * network's own errors.
 */
#include "streamingrequest.h"

#include "httpexchange.h"
#include "networkerror.h"
#include "replyactivity.h"
#include "serviceerror.h"
#include "threadnetworkaccess.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

int seconds(std::chrono::milliseconds duration)
{
    // Rounds down to whole seconds for the messages: 1500 ms is shown as 1.
    return int(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

}  // namespace

// The request owns itself from here: run() takes the pointer into its coroutine frame, so the
// object lives exactly as long as the task.
void StreamingRequest::post(Options options, EventSink sink, std::unique_ptr<ResponseHandler> handler)
{
    std::unique_ptr<StreamingRequest> request(
        new StreamingRequest(std::move(options), std::move(sink), std::move(handler)));
    // Detached: the task frees itself when the exchange is over.
    auto task = run(std::move(request));
    Q_UNUSED(task);
}

StreamingRequest::StreamingRequest(Options options, EventSink sink, std::unique_ptr<ResponseHandler> handler)
    : m_options(std::move(options)), m_sink(std::move(sink)), m_handler(std::move(handler))
{}

StreamingRequest::~StreamingRequest()
{
    if (m_reply) {
        // Still running here when the stream ended without a drain, for example after a decoding
        // failure.
        if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
            m_reply->abort();
        // We may be inside one of the reply's own signals.
        m_reply->deleteLater();
    }
}

// `self` is a by-value parameter on purpose: the frame keeps the object alive across each
// suspension of exchange(). An exception, the handler's included, becomes the error of the stream,
// as nobody awaits this task to receive it.
QCoro::Task<void> StreamingRequest::run(std::unique_ptr<StreamingRequest> self)
{
    try {
        co_await self->exchange();
    } catch (...) {
        self->m_sink.fail(std::current_exception());
    }
}

QCoro::Task<void> StreamingRequest::exchange()
{
    QNetworkRequest request = m_options.request;
    // The idle limit restarts whenever data moves. When it expires Qt aborts the reply with
    // OperationCanceledError, which transferError() rewords.
    request.setTransferTimeout(int(m_options.timeouts.idle.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    m_reply = threadNetworkAccess()->post(request, std::exchange(m_options.body, {}));

    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    // The timer is a member and also the context of the connection, so the callback cannot run
    // after `this` is gone.
    QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline, [this] { abort(Stop::Deadline); });
    m_deadline.start(m_options.timeouts.total);

    QVariant status;
    // Waits for the headers only. The status can be there long before the reply finishes, and a
    // reply can finish without ever having one.
    for (;;) {
        if (!m_reply)
            break;
        status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() || m_reply->isFinished())
            break;
        co_await ReplyActivity(m_reply);
    }

    // Checked before the status, because the deadline may have aborted the reply while this was
    // waiting.
    if (!m_reply || m_stop != Stop::None) {
        endWithTransferError(Phase::BeforeAnswer);
        co_return;
    }
    if (!status.isValid()) {
        // Finished without an HTTP status: a transport failure, or a response that is not HTTP.
        if (m_reply->error() != QNetworkReply::NoError)
            endWithTransferError(Phase::BeforeAnswer);
        else
            co_await refuse(0);
        co_return;
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        co_await refuse(code);
        co_return;
    }
    m_handler->started(code);
    co_await readBody();
}

QCoro::Task<void> StreamingRequest::readBody()
{
    // Each round reads first and tests for the end second, with no suspension between the two, so
    // data that arrived together with the end of the reply is still delivered.
    for (;;) {
        if (!feedAvailable()) {
            // With a stop reason set the body cap has already aborted the reply, and nothing is
            // left to drain.
            if (m_stop == Stop::None)
                co_await drain();  // the handler ended the stream
            co_return;
        }
        if (!m_reply || m_reply->isFinished()) {
            if (!m_reply || m_reply->error() != QNetworkReply::NoError || m_stop != Stop::None) {
                // A partial last line of a broken body is dropped with the rest.
                endWithTransferError();
                co_return;
            }
            // For example, a body ending in "data: {" without a line break is reported as a lost
            // connection, not passed on as a line.
            if (m_options.lastLineNeedsBreak && m_lines.hasPartialLine()
                && !m_handler->isCompleteLastLine(m_lines.partialLine())) {
                m_deadline.stop();
                m_sink.fail(NetworkError(QNetworkReply::RemoteHostClosedError,
                                         QStringLiteral("The connection closed in the middle of the answer.")));
                co_return;
            }
            // Reached with a partial line only when the option is off or the handler vouched for
            // the line.
            if (auto last = m_lines.finish())
                m_handler->line(*last, m_sink);
            // The last line may itself have ended the stream.
            if (!m_sink.isEnded())
                m_handler->finished(m_sink);
            m_deadline.stop();
            m_sink.finish();
            co_return;
        }
        if (const std::optional<QString> failure = HttpExchange::decodingFailure(*m_reply)) {
            // The reply would only end at the idle time-out.
            m_deadline.stop();
            m_sink.fail(NetworkError(QNetworkReply::UnknownContentError, *failure));
            co_return;
        }
        co_await ReplyActivity(m_reply);
    }
}

QCoro::Task<void> StreamingRequest::refuse(int status)
{
    QByteArray body;
    if (m_handler->readsRefusalBody()) {
        // An abort closes the reply, so a time-out ends this loop with the part that arrived, and
        // the stream still ends with the refusal rather than with the time-out.
        while (m_reply && m_reply->isOpen()) {
            body += m_reply->readAll();
            if (body.size() > m_options.maxRefusalBodyBytes) {
                body.truncate(m_options.maxRefusalBodyBytes);
                break;
            }
            if (m_reply->isFinished())
                break;
            co_await ReplyActivity(m_reply);
        }
    }
    // A null error from the handler would leave the stream without a reason, so a general one for
    // the status replaces it.
    std::exception_ptr error = m_handler->refused(status, body);
    if (!error)
        error = std::make_exception_ptr(ServiceError::badResponse(status));
    // The consumer gets the error before the drain, so it does not wait for the rest of the
    // response.
    m_sink.fail(error);
    co_await drain();
}

QCoro::Task<void> StreamingRequest::drain()
{
    // Aborting a reply whose refusal the network thread is still delivering makes Qt complain;
    // the rest is read and dropped instead, still bounded by the cap and the time-outs.
    while (m_reply && m_reply->isOpen() && !m_reply->isFinished()) {
        // Counts on from what feedAvailable() read, so a body that the handler ended early has one
        // cap for both parts.
        m_bytesRead += m_reply->readAll().size();
        if (m_bytesRead > m_options.maxBodyBytes) {
            abort(Stop::BodyCap);
            break;
        }
        co_await ReplyActivity(m_reply);
    }
}

bool StreamingRequest::feedAvailable()
{
    // True means only that reading need not stop here. The caller then sees the finished or
    // missing reply and picks the error.
    if (!m_reply || !m_reply->isOpen())  // closed by an abort: nothing more to read
        return true;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return true;
    m_bytesRead += chunk.size();
    // Checked before the chunk is split, so no line of the chunk that crosses the cap reaches the
    // handler.
    if (m_bytesRead > m_options.maxBodyBytes) {
        abort(Stop::BodyCap);
        // With the default cap, 32 * 1024 * 1024 bytes, the message says 32 MB.
        m_sink.fail(NetworkError(QNetworkReply::ProtocolFailure,
                                 QStringLiteral("The answer from the AI service is larger than %1 MB and was stopped.")
                                     .arg(m_options.maxBodyBytes / (1024 * 1024))));
        return false;
    }
    for (const QByteArray &line : m_lines.feed(chunk)) {
        m_handler->line(line, m_sink);
        // The lines left in this chunk are dropped once the handler has ended the stream.
        if (m_sink.isEnded())
            return false;
    }
    return true;
}

void StreamingRequest::abort(Stop reason)
{
    // The first reason wins, so a later abort cannot change the message of the earlier one.
    if (m_stop == Stop::None)
        m_stop = reason;
    m_deadline.stop();
    // A reply that already has its error is about to finish; aborting it again is refused.
    if (m_reply && !m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
}

void StreamingRequest::endWithTransferError(Phase phase)
{
    m_deadline.stop();
    const NetworkError error = transferError();
    // Only before an answer may the handler substitute its own error; once the body has started,
    // the transport error is reported as it is.
    if (phase == Phase::BeforeAnswer) {
        if (std::exception_ptr mapped = m_handler->failedBeforeAnswer(error)) {
            m_sink.fail(mapped);
            return;
        }
    }
    m_sink.fail(error);
}

// The order of the checks matters: the deadline's abort also leaves OperationCanceledError on the
// reply, so m_stop has to be tested first or a total time-out would be reported as an idle one.
NetworkError StreamingRequest::transferError() const
{
    if (m_stop == Stop::Deadline) {
        return NetworkError(QNetworkReply::TimeoutError,
                            QStringLiteral("The AI service did not finish its answer within %1 seconds.")
                                .arg(seconds(m_options.timeouts.total)));
    }
    if (!m_reply) {
        return NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled."));
    }
    const QNetworkReply::NetworkError code = m_reply->error();
    if (code == QNetworkReply::OperationCanceledError && m_stop == Stop::None) {
        // Nobody else aborts this reply: it was the idle transfer time-out.
        return NetworkError(
            QNetworkReply::TimeoutError,
            QStringLiteral("The AI service sent nothing for %1 seconds.").arg(seconds(m_options.timeouts.idle)));
    }
    return NetworkError(code, m_reply->errorString());
}
