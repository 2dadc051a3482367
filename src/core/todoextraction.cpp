/*
 * Asks a model for the tasks in an answer and turns its reply into a short list. extractTodos()
 * first drops the tagged blocks and gives up if too little text is left, then sends the fixed
 * instructions with the question and the remaining answer as one request. The collected reply goes
 * through parseSuggestedTodos(). An empty list stands both for no tasks and for a failed call.
 */
#include "todoextraction.h"

#include "graphemes.h"
#include "suggestionreply.h"

#include <QRegularExpression>

namespace TodoExtraction {

// The parser relies on the array of strings demanded here. The maximum of 5 repeats
// maximumSuggestions as plain text, so the two have to be changed together.
const QString systemPrompt = QStringLiteral(R"PROMPT(You extract actionable to-do items from an assistant's reply.

DEFAULT TO RETURNING []. Only emit a to-do when the user would clearly
benefit from a separate reminder for it. The bar is high: most replies
produce no to-dos.

An item qualifies ONLY if ALL of these are true:
 1. It's something THE USER will personally do later (not now, not the assistant).
 2. It's important enough that the user would want to be reminded of it (not a passing comment).
 3. It would still make sense an hour from now, out of context.

NOT actionable (return []):
 - Informational answers (weather, news, prices, definitions, "what is X").
 - Soft recommendations and hedging ("you might want to…", "a jacket is advisable", "consider…", "perhaps…", "you could…"). These are conversational, not tasks.
 - Lists of facts, reasons, options, comparisons, summaries.
 - Code snippets, commands, configuration examples.
 - Steps INSIDE a drafted email/message/reply (those are for the recipient).
 - Things the assistant already did via tools.
 - Sub-steps of an action the user is performing right now in the conversation.

Rules:
 - Output a JSON array of strings — [] when in doubt.
 - Each item ≤10 words, starts with an imperative verb in the user's language.
 - Maximum 5 items. No numbering, no prose around the array.
 - Return ONLY the JSON array.

Examples:
 User asks weather, reply ends "a jacket is advisable" → []
 Reply lists "reasons React is fast" → []
 Reply explains a concept → []
 Reply is a drafted email the user will send → [] (the draft IS the action)
 Assistant says "You should: 1) email Anna 2) reboot the router" → ["Email Anna", "Reboot the router"]
 Assistant says "Don't forget to renew your passport before July" → ["Renew passport before July"])PROMPT");

QString stripTypedBlocks(const QString &answer)
{
    // Built once, on the first call. The lazy middle part stops at the first closing tag, so text
    // between two drafts survives, and [\s\S] lets a block span lines. The white space required
    // before attributes keeps a tag named notes from matching note.
    static const QList<QRegularExpression> blocks = [] {
        QList<QRegularExpression> list;
        for (const char *tag : {"draft", "reply", "summary", "note"}) {
            const QString name = QString::fromLatin1(tag);
            list.append(QRegularExpression(QStringLiteral("<%1(\\s[^>]*)?>[\\s\\S]*?</%1>").arg(name),
                                           QRegularExpression::UseUnicodePropertiesOption));
        }
        return list;
    }();
    QString text = answer;
    // A block without its closing tag does not match and stays in the text.
    for (const QRegularExpression &block : blocks)
        text.remove(block);
    return text;
}

QStringList parseSuggestedTodos(const QString &reply)
{
    return SuggestionReply::parseStringArray(reply, maximumSuggestions);
}

}  // namespace TodoExtraction

QCoro::Task<QStringList> extractTodos(QString question, QString answer, AIServicePtr service)
{
    const QString stripped = TodoExtraction::stripTypedBlocks(answer);
    // Measured after the blocks are gone, so a long draft with one short sentence around it makes
    // no call. 39 characters are too few, 40 are enough.
    if (!service || Graphemes::count(stripped.trimmed()) < TodoExtraction::minimumAnswerLength)
        co_return QStringList();

    const QList<ChatMessage> messages{
        ChatMessage::system(TodoExtraction::systemPrompt),
        ChatMessage::user(QStringLiteral("User asked: ") + question + QStringLiteral("\n\nAssistant replied: ")
                          + stripped
                          + QStringLiteral("\n\nReturn the actionable to-dos as a JSON array (or [] if none).")),
    };
    // The service is not needed after this call, so it is moved into the request.
    const std::optional<QString> reply = co_await SuggestionReply::collectText(std::move(service), messages);
    if (!reply)
        co_return QStringList();
    co_return TodoExtraction::parseSuggestedTodos(*reply);
}
