/*
 * Creates, titles, decodes and encodes one chat. fromBytes() parses the text and passes it to
 * fromJson(), which returns a complete chat or nothing; toJson() writes the same keys, so a change
 * to one needs the other. isTemporary is in neither, so a decoded chat has its default, false.
 */
#include "chatthread.h"

#include "graphemes.h"
#include "jsoncoding.h"
#include "jsonobjectreader.h"

#include <QJsonArray>

ChatThread ChatThread::make()
{
    ChatThread thread;
    thread.id = QUuid::createUuid();
    // The clock is read twice, so the two times of a new chat may differ slightly.
    thread.createdAt = QDateTime::currentDateTimeUtc();
    thread.updatedAt = QDateTime::currentDateTimeUtc();
    return thread;
}

void ChatThread::autoTitle()
{
    // The title itself is the marker: once it differs, later calls change nothing, and a chat that
    // was given the name "New Chat" by hand still counts as unnamed.
    if (title != newChatTitle())
        return;
    const auto question = std::find_if(messages.cbegin(), messages.cend(),
                                       [](const StoredMessage &m) { return m.role == StoredMessage::Role::User; });
    // Just the first user message is considered: when it is empty the title stays, even if a later
    // one has text.
    if (question == messages.cend() || question->content.isEmpty())
        return;
    constexpr qsizetype limit = 60;
    const QString trimmed = question->content.trimmed();
    // 60 characters stay whole; 61 become the first 60 and the ellipsis, U+2026.
    if (Graphemes::count(trimmed) > limit)
        title = Graphemes::left(trimmed, limit) + QChar(0x2026);
    else
        title = trimmed;
}

std::optional<ChatThread> ChatThread::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    ChatThread thread;
    thread.id = reader.uuid(QStringLiteral("id"));
    thread.title = reader.string(QStringLiteral("title"));
    const QJsonArray messages = reader.array(QStringLiteral("messages"));
    thread.createdAt = reader.date(QStringLiteral("createdAt"));
    thread.updatedAt = reader.date(QStringLiteral("updatedAt"));
    thread.activeKBId = reader.optionalUuid(QStringLiteral("activeKBId"));
    // One check covers all the reads above, and it comes before the messages are decoded.
    if (!reader.ok())
        return std::nullopt;
    thread.messages.reserve(messages.size());
    for (const QJsonValue &element : messages) {
        auto message = StoredMessage::fromJson(element);
        if (!message)
            return std::nullopt;  // one bad message spoils the whole chat
        thread.messages.append(std::move(*message));
    }
    return thread;
}

std::optional<ChatThread> ChatThread::fromBytes(const QByteArray &bytes)
{
    const auto json = JsonCoding::decode(bytes);
    return json ? fromJson(*json) : std::nullopt;
}

QJsonObject toJson(const ChatThread &thread)
{
    QJsonArray messages;
    for (const StoredMessage &message : thread.messages)
        messages.append(toJson(message));
    QJsonObject object{
        {QStringLiteral("id"), JsonObjectReader::uuidText(thread.id)},
        {QStringLiteral("title"), thread.title},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("createdAt"), JsonCoding::encodeDate(thread.createdAt)},
        {QStringLiteral("updatedAt"), JsonCoding::encodeDate(thread.updatedAt)},
    };
    // Without a knowledge base the key is left out, not written as null; fromJson() reads it as
    // optional.
    if (thread.activeKBId)
        object.insert(QStringLiteral("activeKBId"), JsonObjectReader::uuidText(*thread.activeKBId));
    return object;
}
