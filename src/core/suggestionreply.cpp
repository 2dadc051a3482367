// g++ 12 wrongly sees a moved event variant as possibly uninitialised when it inlines the
// stream's next() here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "suggestionreply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace SuggestionReply {

// Takes its arguments by value because the coroutine may still be suspended after the caller's own
// variables are gone.
QCoro::Task<std::optional<QString>> collectText(AIServicePtr service, QList<ChatMessage> messages)
{
    if (!service)
        co_return std::nullopt;
    QString reply;
    try {
        EventStream stream = service->stream(messages, {});
        // next() suspends until there is an event and gives nullopt at the end; events other than
        // text deltas are read and ignored.
        while (const std::optional<AIServiceEvent> event = co_await stream.next()) {
            if (const auto *delta = std::get_if<AIServiceEvents::TextDelta>(&*event))
                reply += delta->text;
        }
    } catch (...) {  // a failed stream says nothing usable
        co_return std::nullopt;
    }
    co_return reply;
}

QStringList parseStringArray(const QString &reply, qsizetype limit)
{
    static const QRegularExpression openingFence(QStringLiteral("^```[a-zA-Z]*\n?"));
    QString text = reply.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        const QRegularExpressionMatch match = openingFence.match(text);
        if (match.hasMatch())
            text.remove(0, match.capturedLength());
        // Drops every remaining fence, so the closing one needs no search of its own.
        text.remove(QStringLiteral("```"));
        text = text.trimmed();
    }
    // Cuts away prose: Sure: ["A"] done becomes ["A"]. Without a bracket pair the text goes on
    // whole and is rejected below.
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close >= 0 && open < close)
        text = text.mid(open, close - open + 1);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList strings;
    for (const QJsonValue &element : document.array()) {
        // One element of another type voids the reply: ["A", 1] gives an empty list, not A alone.
        if (!element.isString())
            return {};
        const QString item = element.toString().trimmed();
        if (!item.isEmpty())
            strings.append(item);
    }
    // The limit counts after blanks are gone: with a limit of 1, ["", "A", "B"] gives A.
    return strings.mid(0, limit);
}

}  // namespace SuggestionReply
