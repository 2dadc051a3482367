/*
 * Builds the newline-delimited JSON of a streamed chat reply and reads the question back out of a
 * recorded request. chatLine makes one record, ndjson wraps records into a response, and answer
 * joins the two for a single-record reply.
 */
#include "ollamareplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace OllamaReplies {

QByteArray chatLine(const QString &content, bool done)
{
    QJsonObject line{
        {QStringLiteral("model"), QStringLiteral("llama3.2")},
        {QStringLiteral("created_at"), QStringLiteral("2026-12-21T10:00:00Z")},
        {QStringLiteral("message"),
         QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}}},
        {QStringLiteral("done"), done}};
    if (done) {
        line.insert(QStringLiteral("done_reason"), QStringLiteral("stop"));
        line.insert(QStringLiteral("prompt_eval_count"), 120);
        line.insert(QStringLiteral("eval_count"), 9);
    }
    // Compact JSON has no line breaks of its own, so the one appended here is what ends the
    // record.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

FakeResponse ndjson(const QList<QByteArray> &lines)
{
    return FakeResponse::stream(lines, 0, "application/x-ndjson");
}

FakeResponse answer(const QString &content)
{
    return ndjson({chatLine(content, true)});
}

QString lastQuestion(const RecordedRequest &request)
{
    const QJsonArray messages
        = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
    // Searched from the end: for user, assistant, user the third message is returned. A body that
    // is not JSON gives an empty array and so an empty string.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() == QStringLiteral("user"))
            return message.value(QStringLiteral("content")).toString();
    }
    return {};
}

}  // namespace OllamaReplies
