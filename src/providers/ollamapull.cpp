/*
 * Downloads a model through the local server and reports its progress as a stream of values.
 * start() makes a channel, checks the address and launches run(), which posts the request, waits
 * for a status, then cuts the body into lines and sends what readLine() makes of them into the
 * channel. run() holds both the reply and the sink: each way out of it has to end the stream once,
 * with finish() or fail(), and release the reply if it still exists.
 */
#include "ollamapull.h"

#include "jsonpayload.h"
#include "linesplitter.h"
#include "networkerror.h"
#include "ollamaerror.h"
#include "ollamaprobes.h"
#include "replyactivity.h"
#include "threadnetworkaccess.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>

namespace {

using Sink = channel::Sender<OllamaPullProgress>;

constexpr qint64 kMaxRefusalDrainBytes = 1024 * 1024;

qint64 wholeBytes(const QJsonValue &value)
{
    const double number = value.toDouble(0);
    if (!(number > 0))
        return 0;
    return number >= 9.0e18 ? qint64(9'000'000'000'000'000'000LL) : qint64(number);
}

void endReply(QPointer<QNetworkReply> &reply)
{
    if (!reply)
        return;
    // A reply that already has its error is about to finish; aborting it again is refused.
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
}

// The failure of a body that broke off after the answer began.
NetworkError brokenBody(const QNetworkReply &reply, std::chrono::milliseconds idle)
{
    switch (reply.error()) {
    case QNetworkReply::OperationCanceledError:
        // Nothing else aborts this reply: it is the idle limit.
        return NetworkError(QNetworkReply::TimeoutError,
                            QStringLiteral("the local server sent nothing for %1 seconds.")
                                .arg(std::chrono::duration_cast<std::chrono::seconds>(idle).count()));
    case QNetworkReply::RemoteHostClosedError:
        return NetworkError(QNetworkReply::RemoteHostClosedError, OllamaPull::incompleteText());
    default:
        return NetworkError(reply.error(), reply.errorString());
    }
}

QCoro::Task<void> run(QString model, QUrl url, OllamaPull::Limits limits, Sink sink)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    // This clock starts again when bytes move, so it limits silence and not the length of the
    // download; on expiry Qt aborts the reply.
    request.setTransferTimeout(int(limits.idle.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QPointer<QNetworkReply> reply = threadNetworkAccess()->post(request, OllamaPull::requestBody(model));

    QVariant status;
    for (;;) {
        // The reply can be deleted while this task is suspended, so the QPointer is tested again
        // after each wait.
        if (!reply)
            break;
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() || reply->isFinished())
            break;
        co_await ReplyActivity(reply);
    }
    if (!reply) {
        sink.fail(NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled.")));
        co_return;
    }
    if (!status.isValid() && reply->error() != QNetworkReply::NoError) {
        const QNetworkReply::NetworkError code = reply->error();
        sink.fail(code == QNetworkReply::OperationCanceledError ? brokenBody(*reply, limits.idle)
                                                                : NetworkError(code, reply->errorString()));
        endReply(reply);
        co_return;
    }
    const int code = status.toInt();
    // A reply that finished with neither a status nor an error gives code 0 here, and so counts as
    // refused too.
    if (code < 200 || code > 299) {
        sink.fail(OllamaError::serverError(QStringLiteral("pull failed for ") + model));
        // The refusal's body is not wanted; it is read and dropped, within a bound, because
        // aborting a refusal still being delivered upsets the network layer.
        qint64 drained = 0;
        // The stream has its error already, so the consumer need not wait for this. The bound is
        // tested between reads: the last one may pass 1 MiB, and endReply() then aborts what
        // remains.
        while (reply && !reply->isFinished() && drained <= kMaxRefusalDrainBytes) {
            drained += reply->readAll().size();
            co_await ReplyActivity(reply);
        }
        endReply(reply);
        co_return;
    }

    LineSplitter lines;
    bool succeeded = false;
    // False means the stream has been failed, and the caller must end the reply and return. A
    // skipped line gives true, so text that is not JSON does not stop the pull.
    const auto take = [&](const QByteArray &text) -> bool {
        const std::optional<OllamaPull::Line> line = OllamaPull::readLine(text);
        if (!line)
            return true;
        if (line->error) {
            sink.fail(OllamaError::serverError(*line->error));
            return false;
        }
        if (line->progress.status == QLatin1String("success"))
            succeeded = true;
        sink.send(line->progress);
        return true;
    };
    for (;;) {
        if (!reply)
            break;
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            for (const QByteArray &text : lines.feed(chunk)) {
                if (!take(text)) {
                    endReply(reply);
                    co_return;
                }
            }
            // Whole lines are already taken out, so this measures the unfinished tail and stops
            // text without a line break from piling up. With the default of 65536 bytes the
            // message says 64 KB.
            if (lines.partialLine().size() > limits.maxLineBytes) {
                sink.fail(NetworkError(QNetworkReply::ProtocolFailure,
                                       QStringLiteral("the local server sent a progress line longer than %1 KB.")
                                           .arg(limits.maxLineBytes / 1024)));
                endReply(reply);
                co_return;
            }
            continue;
        }
        // Tested only after an empty read, so bytes that arrived together with the end of the
        // reply are still handled.
        if (reply->isFinished())
            break;
        co_await ReplyActivity(reply);
    }
    if (!reply) {
        sink.fail(NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled.")));
        co_return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // A line cut short by the break is dropped with it.
        sink.fail(brokenBody(*reply, limits.idle));
        endReply(reply);
        co_return;
    }
    // The last line may lack its line break; without this step a closing "success" there would be
    // lost and the pull reported as incomplete.
    if (const std::optional<QByteArray> last = lines.finish()) {
        if (!take(*last)) {
            endReply(reply);
            co_return;
        }
    }
    endReply(reply);
    if (succeeded)
        sink.finish();
    else
        sink.fail(NetworkError(QNetworkReply::RemoteHostClosedError, OllamaPull::incompleteText()));
}

}  // namespace

QString OllamaPull::incompleteText()
{
    return QStringLiteral("the download ended before it was complete.");
}

QByteArray OllamaPull::requestBody(const QString &model)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), model}, {QStringLiteral("stream"), true}})
        .toJson(QJsonDocument::Compact);
}

std::optional<OllamaPull::Line> OllamaPull::readLine(const QByteArray &line)
{
    const std::optional<QJsonObject> object = parseJsonObject(line);
    if (!object)
        return std::nullopt;
    Line out;
    const QJsonValue error = object->value(QLatin1String("error"));
    if (error.isString()) {
        out.error = error.toString();
        return out;
    }
    OllamaPullProgress &progress = out.progress;
    progress.status = object->value(QLatin1String("status")).toString();
    const double total = object->value(QLatin1String("total")).toDouble(0);
    const double completed = object->value(QLatin1String("completed")).toDouble(0);
    progress.total = wholeBytes(object->value(QLatin1String("total")));
    progress.completed = wholeBytes(object->value(QLatin1String("completed")));
    // A total of 200 with 50 completed gives 0.25, and 250 completed is held at 1.0. Without a
    // total the result is -1, which keeps "unknown" apart from "nothing done yet".
    progress.fraction = total > 0 ? std::clamp(completed / total, 0.0, 1.0) : -1.0;
    return out;
}

channel::Receiver<OllamaPullProgress> OllamaPull::start(const QString &model, const QString &baseURL, Limits limits)
{
    auto [sink, stream] = channel::make<OllamaPullProgress>();
    const std::optional<QUrl> url = OllamaProbes::endpoint(baseURL, QStringLiteral("/api/pull"));
    if (!url) {
        sink.fail(OllamaError::invalidURL(baseURL));
        return std::move(stream);
    }
    // Detached: it owns its copies and ends the stream itself.
    auto task = run(model, *url, limits, std::move(sink));
    // Dropping a QCoro task does not stop its coroutine. It has already run up to its first wait,
    // so the request is posted by the time start() returns.
    Q_UNUSED(task);
    return std::move(stream);
}
