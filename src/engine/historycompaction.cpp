#include "historycompaction.h"

#include "graphemes.h"

#include <QStringList>

#include <algorithm>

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

QString leftOutLine(qsizetype count)
{
    return count == 1 ? QStringLiteral("(1 earlier message left out)")
                      : QStringLiteral("(%1 earlier messages left out)").arg(count);
}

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

    // The newest lines that fit the budget; a summary with a line per message would outgrow any
    // model's context in a long chat.
    QStringList lines;
    qsizetype used = 0;
    qsizetype leftOut = 0;  // the message that did not fit, and every one before it
    for (qsizetype at = tailStart - 1; at >= headEnd; --at) {
        const ChatMessage &message = conversation.at(at);
        if (message.content.trimmed().isEmpty())
            continue;
        QString line = summaryLine(message);
        const qsizetype cost = Graphemes::count(line) + (lines.isEmpty() ? 0 : 1);
        if (used + cost > summaryCharacters) {
            leftOut = at - headEnd + 1;
            break;
        }
        used += cost;
        lines.append(std::move(line));
    }
    std::reverse(lines.begin(), lines.end());
    QStringList summary{QStringLiteral("[Earlier conversation summary]")};
    summary.append(lines);
    if (leftOut > 0)
        summary.append(leftOutLine(leftOut));

    QList<ChatMessage> compacted = system;
    compacted.append(conversation.mid(0, headEnd));
    compacted.append(ChatMessage::user(summary.join(QLatin1Char('\n'))));
    compacted.append(conversation.mid(tailStart));
    return compacted;
}

}  // namespace HistoryCompaction
