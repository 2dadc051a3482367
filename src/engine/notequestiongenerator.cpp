/*
 * Asks the model for starter questions drawn from excerpts of the user's notes. The excerpts
 * become numbered blocks in one user message under the fixed instructions, and the collected reply
 * is parsed as a string array.
 */
#include "notequestiongenerator.h"

#include "suggestionreply.h"

namespace NoteQuestionGenerator {

const QString systemPrompt = QStringLiteral(
    "You write questions a person would ask an assistant about their OWN notes.\n"
    "\n"
    "Rules:\n"
    " - One question per excerpt, about one specific fact in it: a number, a name, a date or a decision.\n"
    " - Name the project, person, place or thing, so the question makes sense on its own (not \"the beta\", but "
    "\"the Acme app beta\").\n"
    " - Write it the way the person would ask, in the language of the excerpt, at most 12 words.\n"
    " - Never mention \"excerpt\" or \"note\"; ask about the fact itself.\n"
    " - Return ONLY a JSON array of strings.");

QString userMessage(const QList<SearchIndex::RecentExcerpt> &excerpts)
{
    QStringList blocks;
    for (qsizetype i = 0; i < excerpts.size(); ++i) {
        const SearchIndex::RecentExcerpt &excerpt = excerpts.at(i);
        // Plain concatenation keeps a "%1" inside a path or an excerpt as text; chained arg()
        // calls would replace it.
        blocks.append(QStringLiteral("Excerpt ") + QString::number(i + 1) + QStringLiteral(" (") + excerpt.path
                      + QStringLiteral("):\n") + excerpt.excerpt);
    }
    // The arg() applies to the last literal alone, so the joined note text is not searched for
    // place markers.
    return blocks.join(QStringLiteral("\n\n"))
        + QStringLiteral("\n\nNow give %1 questions as a JSON array.").arg(excerpts.size());
}

QCoro::Task<QStringList> generate(QList<SearchIndex::RecentExcerpt> excerpts, AIServicePtr service)
{
    if (excerpts.isEmpty())
        co_return QStringList();
    // Cutting before the message is built keeps the blocks and the number asked for in step: five
    // excerpts give three blocks and "give 3 questions".
    excerpts = excerpts.first(std::min<qsizetype>(excerpts.size(), maximumExcerpts));
    const QList<ChatMessage> messages{ChatMessage::system(systemPrompt), ChatMessage::user(userMessage(excerpts))};
    const std::optional<QString> reply = co_await SuggestionReply::collectText(std::move(service), messages);
    if (!reply)
        co_return QStringList();
    // The reply parser of the follow-up questions: a JSON array of strings, at most three.
    co_return SuggestionReply::parseStringArray(*reply, maximumExcerpts);
}

}  // namespace NoteQuestionGenerator
