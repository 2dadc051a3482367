#include "todotool.h"

#include "toolarguments.h"

QString createTodoTool(const QString &inputJSON, const TodoAdder &addTodo)
{
    if (!addTodo)
        return QStringLiteral("Error: todo store unavailable");
    const std::optional<QString> text = stringArgument(toolArguments(inputJSON), QStringLiteral("text"));
    if (!text || text->isEmpty())
        return QStringLiteral("Error: missing 'text' parameter");
    // The store itself ignores a text that is blank; the answer is the same either way.
    addTodo(*text);
    return QStringLiteral("Added todo: \"") + *text + u'"';
}
