// The system prompt of a question.

#include "commandbarviewmodel.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

namespace {

// The fixed part comes before the marker and never changes between questions, so the Anthropic
// client can have the provider cache it.
const QString mainInstructions = QStringLiteral(
    "You are Velnora, a fast AI assistant embedded in a desktop command bar.\n"
    "\n"
    "# How to respond\n"
    " - Be concise and direct: no preamble, no sign-off.\n"
    " - Answer in the language of the question.\n"
    " - Use Markdown: bold for key terms, bullet lists for several items, inline code for code and commands.\n"
    " - Never guess or make up URLs; use only URLs from tool results or from the user's own messages.");

const QString boundaryMarker = QStringLiteral("__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__");

QString sessionSection()
{
    return QStringLiteral("# Session\n - Date: ")
        + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

}  // namespace

QString CommandBarViewModel::buildSystemPrompt(const QString &, QueryMode) const
{
    return QStringList{mainInstructions, boundaryMarker, sessionSection()}.join(QStringLiteral("\n\n"));
}
