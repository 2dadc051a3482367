/*
 * Converts messages to and from the JSON kept in chat files, and creates new ones. Reading takes
 * fields through one JsonObjectReader and judges the outcome once at the end, so a message is
 * returned complete or not at all. Nested tool calls and results go through the list helpers,
 * which rely on the element types' own conversions. Writing mirrors reading: a key added on one
 * side needs its counterpart on the other, or the value is lost at the next save.
 */
#include "storedmessage.h"

#include "jsoncoding.h"
#include "jsonobjectreader.h"

#include <QJsonArray>

namespace {

// A missing array reads as an empty list, but one bad element rejects the whole list: with three
// calls of which the second does not parse, the result is nullopt, not a list of two.
template <typename T>
std::optional<QList<T>> readList(const std::optional<QJsonArray> &array)
{
    QList<T> list;
    if (!array)
        return list;
    list.reserve(array->size());
    for (const QJsonValue &element : *array) {
        auto item = T::fromJson(element);
        if (!item)
            return std::nullopt;
        list.append(std::move(*item));
    }
    return list;
}

// The unqualified toJson() picks the overload for T, so each element type must provide one.
template <typename T>
QJsonArray writeList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(toJson(item));
    return array;
}

}  // namespace

StoredMessage StoredMessage::make(Role role, const QString &content)
{
    StoredMessage message;
    message.id = QUuid::createUuid();
    message.role = role;
    message.content = content;
    message.timestamp = QDateTime::currentDateTimeUtc();
    return message;
}

// These strings are the stored format; changing one makes messages already saved with it
// unreadable.
QString StoredMessage::roleRawValue(Role role)
{
    switch (role) {
    case Role::User:
        return QStringLiteral("user");
    case Role::Assistant:
        return QStringLiteral("assistant");
    case Role::System:
        return QStringLiteral("system");
    }
    return {};
}

// Searches through roleRawValue(), so both directions share one spelling. The match is exact:
// "User" gives nullopt. A new role must also join this list, or it could be written but not read
// back.
std::optional<StoredMessage::Role> StoredMessage::roleFromRawValue(const QString &text)
{
    for (Role role : {Role::User, Role::Assistant, Role::System}) {
        if (roleRawValue(role) == text)
            return role;
    }
    return std::nullopt;
}

std::optional<StoredMessage> StoredMessage::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    StoredMessage message;
    message.id = reader.uuid(QStringLiteral("id"));
    const auto role = roleFromRawValue(reader.string(QStringLiteral("role")));
    message.content = reader.string(QStringLiteral("content"));
    message.timestamp = reader.date(QStringLiteral("timestamp"));
    message.attachmentNames = reader.optionalStringList(QStringLiteral("attachmentNames")).value_or(QStringList());
    const auto calls = readList<ToolCall>(reader.optionalArray(QStringLiteral("toolCalls")));
    const auto results = readList<ToolResult>(reader.optionalArray(QStringLiteral("toolResults")));
    // A missing count becomes 0, and toJson() then writes that 0 out.
    message.inputTokens = reader.optionalInteger(QStringLiteral("inputTokens")).value_or(0);
    message.outputTokens = reader.optionalInteger(QStringLiteral("outputTokens")).value_or(0);
    message.model = reader.optionalString(QStringLiteral("model"));
    message.kbSources = reader.optionalStringList(QStringLiteral("kbSources")).value_or(QStringList());
    // Grounding may be absent, but if it is there and does not parse, the message fails; dropping
    // it quietly would erase it at the next save.
    if (const auto grounding = reader.optionalObject(QStringLiteral("grounding"))) {
        message.grounding = Grounding::fromJson(*grounding);
        if (!message.grounding)
            reader.fail();
    }
    // No value_or() here: a missing key stays nullopt and is left out again on writing, while an
    // empty list returns as an empty list.
    message.followUpSuggestions = reader.optionalStringList(QStringLiteral("followUpSuggestions"));
    message.contextText = reader.optionalString(QStringLiteral("contextText"));
    // Read past the reader, so a missing or non-boolean value counts as false instead of failing
    // the message.
    message.stopped = value.toObject().value(QStringLiteral("stopped")).toBool(false);
    // The three dereferences below depend on this check.
    if (!reader.ok() || !role || !calls || !results)
        return std::nullopt;
    message.role = *role;
    message.toolCalls = *calls;
    message.toolResults = *results;
    return message;
}

QJsonObject toJson(const StoredMessage &message)
{
    // These keys are written even for empty lists and zero counts; the optional ones below are
    // left out when unset.
    QJsonObject object{
        {QStringLiteral("id"), JsonObjectReader::uuidText(message.id)},
        {QStringLiteral("role"), StoredMessage::roleRawValue(message.role)},
        {QStringLiteral("content"), message.content},
        {QStringLiteral("timestamp"), JsonCoding::encodeDate(message.timestamp)},
        {QStringLiteral("attachmentNames"), QJsonArray::fromStringList(message.attachmentNames)},
        {QStringLiteral("toolCalls"), writeList(message.toolCalls)},
        {QStringLiteral("toolResults"), writeList(message.toolResults)},
        {QStringLiteral("inputTokens"), message.inputTokens},
        {QStringLiteral("outputTokens"), message.outputTokens},
        {QStringLiteral("kbSources"), QJsonArray::fromStringList(message.kbSources)},
    };
    if (message.model)
        object.insert(QStringLiteral("model"), *message.model);
    if (message.grounding)
        object.insert(QStringLiteral("grounding"), toJson(*message.grounding));
    if (message.followUpSuggestions)
        object.insert(QStringLiteral("followUpSuggestions"), QJsonArray::fromStringList(*message.followUpSuggestions));
    if (message.contextText)
        object.insert(QStringLiteral("contextText"), *message.contextText);
    // Written only when set, so that every other message keeps its keys.
    if (message.stopped)
        object.insert(QStringLiteral("stopped"), true);
    return object;
}
