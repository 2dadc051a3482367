/*
 * Pulls the time, token counts and model of the answers out of a stored chat. read() loads the
 * file, fromBytes() walks the message list and readMessage() judges one entry. That last step has
 * two results: the return value says whether the message reads, the optional whether there is
 * anything to price. One unreadable message ends the whole read with nullopt, while messages of
 * other roles and answers without tokens are passed over.
 */
#include "answerusagereader.h"

#include "jsonobjectreader.h"
#include "storedmessage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

namespace AnswerUsageReader {

namespace {

// False when the message does not read; `usage` is set only for an answer with tokens.
bool readMessage(const QJsonValue &value, std::optional<AnswerUsage> &usage)
{
    if (!value.isObject())
        return false;
    const QJsonObject message = value.toObject();
    const auto role = StoredMessage::roleFromRawValue(message.value(QLatin1String("role")).toString());
    if (!role)
        return false;
    // Returns before the other fields are looked at, so a bad time in a user's message does not
    // spoil the chat here.
    if (*role != StoredMessage::Role::Assistant)
        return true;
    JsonObjectReader reader(message);
    AnswerUsage answer;
    // A missing count becomes 0, while one that does not read is caught by ok() below.
    answer.inputTokens = reader.optionalInteger(QStringLiteral("inputTokens")).value_or(0);
    answer.outputTokens = reader.optionalInteger(QStringLiteral("outputTokens")).value_or(0);
    answer.model = reader.optionalString(QStringLiteral("model"));
    if (!reader.ok())
        return false;
    // Both counts must be below 1 to skip the answer: input 0 with output 12 is kept. The time is
    // read after this test, so an answer without tokens may lack one.
    if (answer.inputTokens < 1 && answer.outputTokens < 1)
        return true;
    const QDateTime timestamp = reader.date(QStringLiteral("timestamp"));
    if (!reader.ok())
        return false;
    answer.timestamp = timestamp.toSecsSinceEpoch();
    // Set last, so a message that fails a check leaves the optional empty.
    usage = std::move(answer);
    return true;
}

}  // namespace

std::optional<QList<AnswerUsage>> fromBytes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue messages = document.object().value(QLatin1String("messages"));
    if (!messages.isArray())
        return std::nullopt;
    QList<AnswerUsage> answers;
    QStringList models;  // a chat names few models: its answers share one copy of each name
    for (const QJsonValue &element : messages.toArray()) {
        std::optional<AnswerUsage> usage;
        if (!readMessage(element, usage))
            return std::nullopt;
        if (!usage)
            continue;
        if (usage->model) {
            // QString shares its data between copies, so taking the known text releases the one
            // just decoded.
            const qsizetype known = models.indexOf(*usage->model);
            if (known >= 0)
                usage->model = models.at(known);
            else
                models.append(*usage->model);
        }
        answers.append(std::move(*usage));
    }
    // A chat with nothing to price gives an empty list, which is not the same as nullopt.
    return answers;
}

std::optional<QList<AnswerUsage>> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromBytes(file.readAll());
}

}  // namespace AnswerUsageReader
