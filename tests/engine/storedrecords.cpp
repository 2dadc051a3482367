/*
 * Builds the records of a chat for tests: a question has the user role, while calls, results and
 * answers all have the assistant role.
 */
#include "storedrecords.h"

#include "storedtoolcall.h"

namespace StoredRecords {

StoredMessage question(const QString &text)
{
    return StoredMessage::make(StoredMessage::Role::User, text);
}

StoredMessage toolCalls(const QList<std::tuple<QString, QString, QString>> &calls, const QString &text)
{
    StoredMessage record = StoredMessage::make(StoredMessage::Role::Assistant, text);
    for (const auto &[id, name, input] : calls)
        record.toolCalls.append(storedToolCall(AIToolCall{id, name, input, std::nullopt}));
    return record;
}

// A result for a tool `clock` with call id `a` has the text "[clock]"; the output goes only into
// the attached result, tied to its call by the id.
StoredMessage toolResult(const QString &name, const QString &callId, const QString &output)
{
    StoredMessage record
        = StoredMessage::make(StoredMessage::Role::Assistant, QLatin1Char('[') + name + QLatin1Char(']'));
    record.toolResults.append(ToolResult{callId, output, false});
    return record;
}

StoredMessage answer(const QString &text)
{
    return StoredMessage::make(StoredMessage::Role::Assistant, text);
}

}  // namespace StoredRecords
