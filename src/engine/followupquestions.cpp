/*
 * Turns one question and its answer into a single model request and reads the reply as a list of
 * follow-up questions. The fixed instructions go in as the system message and both texts as one
 * user message; the collected reply then passes through the parser with the limit of three.
 */
#include "followupquestions.h"

#include "suggestionreply.h"

namespace FollowUpQuestions {

const QString systemPrompt = QStringLiteral(
    "You generate short follow-up questions a user might ask next, based on a recent Q&A.\n"
    "\n"
    "Rules:\n"
    " - Output EXACTLY 3 questions as a JSON array of strings.\n"
    " - Each question must be \u226410 words.\n"
    " - No numbering, no explanation, no prose around the array.\n"
    " - Return ONLY the JSON array.\n"
    "\n"
    "Example: [\"How do I configure this?\", \"What about edge cases?\", \"Any performance tradeoffs?\"]");

}  // namespace FollowUpQuestions

QStringList parseSuggestedQuestions(const QString &reply)
{
    return SuggestionReply::parseStringArray(reply, FollowUpQuestions::maximumQuestions);
}

// The parameters are values because a coroutine can outlive its caller's variables once it
// suspends, which would leave references dangling.
QCoro::Task<QStringList> generateFollowUpQuestions(QString question, QString answer, AIServicePtr service)
{
    const QList<ChatMessage> messages{
        ChatMessage::system(FollowUpQuestions::systemPrompt),
        ChatMessage::user(QStringLiteral("User asked: ") + question + QStringLiteral("\n\nAssistant replied: ") + answer
                          + QStringLiteral("\n\nNow give 3 follow-up questions as a JSON array.")),
    };
    const std::optional<QString> reply = co_await SuggestionReply::collectText(std::move(service), messages);
    if (!reply)
        co_return QStringList();
    co_return parseSuggestedQuestions(*reply);
}
