#include "historycompaction.h"

#include "graphemes.h"

#include <QStringList>

namespace HistoryCompaction {
namespace {

bool callsTools(const ChatMessage &message)
{
    return message.role == ChatMessage::Role::Assistant && message.toolCalls && !message.toolCalls->isEmpty();
}

bool isLong(const QList<ChatMessage> &conversation)
{
    qsizetype units = 0;
    for (const ChatMessage &message : conversation)
        units += message.content.size();
    if (units <= maximumCharacters)
        return false;  // a character takes at least one code unit
    qsizetype characters = 0;
    for (const ChatMessage &message : conversation) {
        characters += Graphemes::count(message.content);
        if (characters > maximumCharacters)
            return true;
    }
    return false;
}

QString summaryLine(const ChatMessage &message)
{
    QString line = message.role == ChatMessage::Role::User ? QStringLiteral("User: ") : QStringLiteral("Assistant: ");
    const QString head = Graphemes::left(message.content, summaryLineCharacters + 1);
    if (Graphemes::count(head) > summaryLineCharacters)
        return line + Graphemes::left(head, summaryLineCharacters) + QStringLiteral("\u2026");
    return line + message.content;
}

}  // namespace

QList<ChatMessage> compact(const QList<ChatMessage> &messages)
{
    QList<ChatMessage> system;
    QList<ChatMessage> conversation;
    for (const ChatMessage &message : messages)
        (message.role == ChatMessage::Role::System ? system : conversation).append(message);
    if (conversation.size() < minimumMessages || !isLong(conversation))
        return messages;

    // The kept head is the first message, with its tool messages when it made calls.
    qsizetype headEnd = 1;
    if (callsTools(conversation.first())) {
        while (headEnd < conversation.size() && conversation.at(headEnd).role == ChatMessage::Role::Tool)
            ++headEnd;
    }
    // The kept tail starts no later than the assistant message whose tool messages it holds.
    qsizetype tailStart = conversation.size() - keptTail;
    while (tailStart > headEnd && conversation.at(tailStart).role == ChatMessage::Role::Tool)
        --tailStart;
    if (tailStart <= headEnd)
        return messages;

    QStringList summary{QStringLiteral("[Earlier conversation summary]")};
    for (qsizetype at = headEnd; at < tailStart; ++at) {
        const ChatMessage &message = conversation.at(at);
        if (!message.content.trimmed().isEmpty())
            summary.append(summaryLine(message));
    }

    QList<ChatMessage> compacted = system;
    compacted.append(conversation.mid(0, headEnd));
    compacted.append(ChatMessage::user(summary.join(QLatin1Char('\n'))));
    compacted.append(conversation.mid(tailStart));
    return compacted;
}

}  // namespace HistoryCompaction
