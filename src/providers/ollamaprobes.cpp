/*
 * Asks the local model server four small questions over HTTP: its models, one model's
 * capabilities, its version and whether it is up. Each probe builds its address through endpoint()
 * and awaits one request with its own time limit. Those that need the body then check the JSON
 * step by step and leave with the empty or absent result at the first thing that does not fit. The
 * probes share no state, so they need no order among themselves.
 */
#include "ollamaprobes.h"

#include "jsonfields.h"
#include "jsonpayload.h"
#include "proberequest.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

bool isExactly200(const ProbeReply &reply)
{
    return !reply.failed && reply.answered && reply.status == 200;
}

}  // namespace

std::optional<QUrl> OllamaProbes::endpoint(const QString &baseURL, const QString &path)
{
    // The parts are joined as text before parsing, and strict mode repairs nothing. A base typed
    // as "localhost", a colon and a port is refused: "localhost" is then read as the scheme and
    // the host is empty.
    const QUrl url(baseURL + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

// The arguments are taken by value because the coroutine can outlive the call that started it;
// references could dangle once it suspends at co_await.
QCoro::Task<QStringList> OllamaProbes::listModels(QString baseURL, OllamaProbeTimeouts timeouts)
{
    const std::optional<QUrl> url = endpoint(baseURL, QStringLiteral("/api/tags"));
    if (!url)
        co_return QStringList();
    const ProbeReply reply = co_await ProbeRequest::get(*url, timeouts.listModels, ProbeRequest::Body::Read);
    // Any status will do, as long as the body is the list.
    if (reply.failed || !reply.answered)
        co_return QStringList();
    const std::optional<QJsonObject> object = parseJsonObject(reply.body);
    if (!object)
        co_return QStringList();
    const QJsonValue models = object->value(QLatin1String("models"));
    if (!models.isArray())
        co_return QStringList();
    const QJsonArray entries = models.toArray();
    // One entry that is not an object voids the whole list, while an object without a usable
    // "name" is only left out below.
    if (!std::all_of(entries.begin(), entries.end(), [](const QJsonValue &v) { return v.isObject(); }))
        co_return QStringList();
    QStringList names;
    for (const QJsonValue &entry : entries) {
        if (const auto name = JsonFields::text(entry.toObject().value(QLatin1String("name"))))
            names.append(*name);
    }
    // By code point, so upper case sorts before lower case (UTF-16 order differs beyond U+FFFF).
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    co_return names;
}

QCoro::Task<std::optional<QStringList>> OllamaProbes::capabilities(QString model, QString baseURL,
                                                                   OllamaProbeTimeouts timeouts)
{
    const std::optional<QUrl> url = endpoint(baseURL, QStringLiteral("/api/show"));
    if (!url)
        co_return std::nullopt;
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("name"), model}}).toJson(QJsonDocument::Compact);
    const ProbeReply reply = co_await ProbeRequest::postJson(*url, body, timeouts.capabilities);
    // Unlike in listModels(), another status is a failure here even when the body is good JSON.
    if (!isExactly200(reply))
        co_return std::nullopt;
    const std::optional<QJsonObject> object = parseJsonObject(reply.body);
    if (!object)
        co_return std::nullopt;
    const QJsonValue list = object->value(QLatin1String("capabilities"));
    // A reply without the key gives nullopt (not known), while an empty array passes through the
    // loop below and gives an empty list (known to have none).
    if (!list.isArray())
        co_return std::nullopt;
    QStringList names;
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isString())
            co_return std::nullopt;
        names.append(entry.toString());
    }
    co_return names;
}

QCoro::Task<std::optional<QString>> OllamaProbes::serverVersion(QString baseURL, OllamaProbeTimeouts timeouts)
{
    const std::optional<QUrl> url = endpoint(baseURL, QStringLiteral("/api/version"));
    if (!url)
        co_return std::nullopt;
    const ProbeReply reply = co_await ProbeRequest::get(*url, timeouts.version, ProbeRequest::Body::Read);
    if (!isExactly200(reply))
        co_return std::nullopt;
    const std::optional<QJsonObject> object = parseJsonObject(reply.body);
    if (!object)
        co_return std::nullopt;
    co_return JsonFields::text(object->value(QLatin1String("version")));
}

QCoro::Task<bool> OllamaProbes::isServerRunning(QString baseURL, OllamaProbeTimeouts timeouts)
{
    const std::optional<QUrl> url = endpoint(baseURL, QString());
    if (!url)
        co_return false;
    // Only the status decides the answer, so the body is skipped.
    const ProbeReply reply = co_await ProbeRequest::get(*url, timeouts.liveness, ProbeRequest::Body::Skip);
    co_return isExactly200(reply);
}
