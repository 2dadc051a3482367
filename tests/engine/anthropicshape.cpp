/*
 * Builds the request body for a history and searches it for the first breach of the turn rules. A
 * first pass turns the messages into merged turns, each with one flat list of blocks. A second
 * pass walks those blocks in order and carries the tool_use ids of one turn into the next, where
 * the results must use them up. Both passes return at the first problem, so a later one shows only
 * once the earlier is gone.
 */
#include "anthropicshape.h"

#include "clauderequestbody.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

struct Turn {
    QString role;
    QJsonArray blocks;
};

QJsonArray blocksOf(const QJsonValue &content)
{
    // Plain text becomes one text block even when empty, so it is reported as empty text; content
    // that is neither a string nor an array comes out as an empty array and is reported as
    // missing.
    if (content.isString())
        return {QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), content}}};
    return content.toArray();
}

}  // namespace

QString anthropicShapeViolation(const QList<ChatMessage> &messages)
{
    const QJsonObject body = ClaudeRequestBody::build(QStringLiteral("model"), messages, {});
    QList<Turn> turns;
    for (const QJsonValue &value : body.value(QLatin1String("messages")).toArray()) {
        const QJsonObject message = value.toObject();
        const QString role = message.value(QLatin1String("role")).toString();
        if (role != QLatin1String("user") && role != QLatin1String("assistant"))
            return QStringLiteral("role %1").arg(role);
        const QJsonArray blocks = blocksOf(message.value(QLatin1String("content")));
        if (blocks.isEmpty())
            return QStringLiteral("a %1 message without content").arg(role);
        // Two tool results sent as two user messages in a row become one user turn here, so both
        // can answer the calls of the assistant turn before.
        if (!turns.isEmpty() && turns.last().role == role) {
            for (const QJsonValue &block : blocks)
                turns.last().blocks.append(block);
        } else {
            turns.append(Turn{role, blocks});
        }
    }
    if (turns.isEmpty() || turns.first().role != QLatin1String("user"))
        return QStringLiteral("the first turn is not the user's");

    QSet<QString> open;  // tool_use ids of the turn before
    for (qsizetype at = 0; at < turns.size(); ++at) {
        const Turn &turn = turns.at(at);
        QSet<QString> uses;
        // Set by the first text or image of the turn; a tool_result after that is out of place.
        bool pastResults = false;
        for (const QJsonValue &value : turn.blocks) {
            const QJsonObject block = value.toObject();
            const QString type = block.value(QLatin1String("type")).toString();
            if (type == QLatin1String("text")) {
                if (block.value(QLatin1String("text")).toString().isEmpty())
                    return QStringLiteral("empty text in turn %1").arg(at);
                pastResults = true;
            } else if (type == QLatin1String("tool_use")) {
                if (turn.role != QLatin1String("assistant"))
                    return QStringLiteral("tool_use in a user turn %1").arg(at);
                if (!block.value(QLatin1String("input")).isObject())
                    return QStringLiteral("tool_use input not an object in turn %1").arg(at);
                uses.insert(block.value(QLatin1String("id")).toString());
            } else if (type == QLatin1String("tool_result")) {
                const QString id = block.value(QLatin1String("tool_use_id")).toString();
                if (turn.role != QLatin1String("user") || pastResults)
                    return QStringLiteral("tool_result %1 out of place in turn %2").arg(id).arg(at);
                // Removing the id also catches a second result for the same call, as the id is
                // gone by then.
                if (!open.remove(id))
                    return QStringLiteral("tool_result %1 answers no tool_use of the turn before").arg(id);
            } else if (type == QLatin1String("image")) {
                pastResults = true;
            } else {
                return QStringLiteral("unknown block type %1").arg(type);
            }
        }
        if (!open.isEmpty())
            return QStringLiteral("tool_use %1 without tool_result").arg(*open.cbegin());
        open = uses;
    }
    // Reached when the last turn is the assistant's and its calls have no turn after them.
    if (!open.isEmpty())
        return QStringLiteral("tool_use %1 without tool_result at the end").arg(*open.cbegin());
    return {};
}
