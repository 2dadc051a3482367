/*
 * Rebuilds the message list for a model from a chat's stored records. build() walks the records
 * once, in order: questions go through userTurn(), plain answers are copied as elided text, and a
 * record with tool calls goes to appendExchange(), which looks ahead with resultsOf() for its
 * outputs. Result records are therefore skipped when the walk reaches them. The functions share no
 * state; all they need is passed in.
 */
#include "chathistory.h"

#include "historyelision.h"
#include "storedtoolcall.h"

#include <QSet>

namespace ChatHistory {
namespace {

using HistoryElision::elide;

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Tells a record that only carries outputs from a plain answer and from a record with calls. Both
// resultsOf() and build() rely on it, so they agree on which records are folded into an exchange.
bool isResultRecord(const StoredMessage &message)
{
    return message.role == StoredMessage::Role::Assistant && message.toolCalls.isEmpty()
        && !message.toolResults.isEmpty();
}

ChatMessage userTurn(const StoredMessage &message, const QUuid &current, const QList<FileAttachment> &attachments)
{
    // Question and context are elided separately, so a long context cannot crowd out the question
    // that follows it.
    QString content = elide(message.content);
    if (message.contextText && !message.contextText->isEmpty())
        content = QStringLiteral("Context:\n") + elide(*message.contextText) + QStringLiteral("\n\nQuery: ") + content;
    return ChatMessage::user(content, message.id == current ? attachments : QList<FileAttachment>());
}

// The results that answer the calls of the record at `at`, in stored order, one per call. A note
// stored while the tools ran (a "/todo" confirmation) may stand between the calls and their
// results; the exchange ends at the next question or the next calls.
QList<ToolResult> resultsOf(const QList<StoredMessage> &messages, qsizetype at)
{
    const StoredMessage &record = messages.at(at);
    // Ids still waiting for a result. Taking an id out on its first match drops duplicates and
    // results of other calls: with calls a and b and stored results a, a, c, b, the list becomes
    // a, b.
    QSet<QString> open;
    for (const ToolCall &call : record.toolCalls)
        open.insert(call.id);
    QList<ToolResult> results;
    const auto take = [&](const QList<ToolResult> &candidates) {
        for (const ToolResult &result : candidates) {
            if (open.remove(result.toolCallId))
                results.append(result);
        }
    };
    take(record.toolResults);
    // The search stops early once each call has its result.
    for (qsizetype next = at + 1; next < messages.size() && !open.isEmpty(); ++next) {
        const StoredMessage &message = messages.at(next);
        if (message.role == StoredMessage::Role::User || !message.toolCalls.isEmpty())
            break;
        if (isResultRecord(message))
            take(message.toolResults);
    }
    return results;
}

void appendExchange(QList<ChatMessage> &out, const QList<StoredMessage> &messages, qsizetype at, ToolReplay replay)
{
    const StoredMessage &record = messages.at(at);
    const QList<ToolResult> results = resultsOf(messages, at);
    // Without any result there is no exchange to replay, so even the structured form falls back to
    // the record's text.
    if (replay == ToolReplay::Flattened || results.isEmpty()) {
        QString text = elide(record.content);
        for (const ToolResult &result : results) {
            // The line break goes only between non-empty parts: an empty answer with outputs "x"
            // and "y" gives "x\ny", with no leading break.
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += elide(result.output);
        }
        // A record with neither text nor output would become an empty assistant turn, so it is
        // left out.
        if (!isBlank(text))
            out.append(ChatMessage::assistant(text));
        return;
    }
    // Calls and tool messages must pair up by id. A call that was cut off before its result is
    // filtered out here, while its answered siblings are kept.
    QSet<QString> answered;
    for (const ToolResult &result : results)
        answered.insert(result.toolCallId);
    QList<AIToolCall> calls;
    for (const ToolCall &call : record.toolCalls) {
        if (answered.contains(call.id))
            calls.append(replayedToolCall(call));
    }
    // The message with the calls has to come before the tool messages that answer them.
    out.append(ChatMessage::assistant(elide(record.content), calls));
    for (const ToolResult &result : results)
        out.append(ChatMessage::tool(result.toolCallId, elide(result.output)));
}

}  // namespace

QList<ChatMessage> build(const QList<StoredMessage> &messages, const QUuid &current,
                         const QList<FileAttachment> &attachments, ToolReplay replay)
{
    QList<ChatMessage> out;
    for (qsizetype at = 0; at < messages.size(); ++at) {
        const StoredMessage &message = messages.at(at);
        switch (message.role) {
        case StoredMessage::Role::System:
            break;
        case StoredMessage::Role::User:
            out.append(userTurn(message, current, attachments));
            break;
        case StoredMessage::Role::Assistant:
            // A result record falls through both branches, as appendExchange() has already used
            // its outputs.
            if (!message.toolCalls.isEmpty())
                appendExchange(out, messages, at, replay);
            else if (!isResultRecord(message))
                out.append(ChatMessage::assistant(elide(message.content)));
            break;
        }
    }
    return out;
}

}  // namespace ChatHistory
