/*
 * Builds each line from left to right: the role, then the image count, tool call id and calls
 * where the message has them, then the content.
 */
#include "describemessages.h"

QStringList describeMessages(const QList<ChatMessage> &messages)
{
    QStringList lines;
    for (const ChatMessage &message : messages) {
        QString head = roleRawValue(message.role);
        if (!message.imageAttachments.isEmpty())
            head += QStringLiteral("+%1 images").arg(message.imageAttachments.size());
        if (message.toolCallId)
            head += QLatin1Char(' ') + *message.toolCallId;
        // A list that is present but empty still adds " calls", so it differs from no list.
        if (message.toolCalls) {
            head += QStringLiteral(" calls");
            for (const AIToolCall &call : *message.toolCalls)
                head += QStringLiteral(" %1:%2:%3").arg(call.id, call.name, call.inputJSON);
        }
        lines.append(head + QStringLiteral(": ") + message.content);
    }
    return lines;
}
