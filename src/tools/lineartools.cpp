/*
 * Links the Linear tool calls to the connector: arguments in, one awaited request, and the reply
 * text cut by capToolOutput. The coroutines take text, key and connector by value, so these live
 * in the coroutine frame until the request is done.
 */
#include "lineartools.h"

#include "toolarguments.h"
#include "tooloutputcap.h"

QCoro::Task<QString> linearSearchIssuesTool(QString inputJSON, QString apiKey, LinearConnector linear)
{
    const QJsonObject arguments = toolArguments(inputJSON);
    co_return capToolOutput(co_await linear.searchIssues(
        stringArgument(arguments, QStringLiteral("query")), stringArgument(arguments, QStringLiteral("status")),
        stringArgument(arguments, QStringLiteral("project")), limitParam(arguments), apiKey));
}

QCoro::Task<QString> linearGetIssueTool(QString inputJSON, QString apiKey, LinearConnector linear)
{
    // An empty identifier is refused like a missing one; at(0) below relies on this check.
    const std::optional<QStringList> identifier = requiredStrings(toolArguments(inputJSON), {"identifier"});
    if (!identifier)
        co_return QStringLiteral("Error: missing 'identifier' parameter");
    co_return capToolOutput(co_await linear.getIssue(identifier->at(0), apiKey));
}

QCoro::Task<QString> linearListProjectsTool(QString inputJSON, QString apiKey, LinearConnector linear)
{
    const QJsonObject arguments = toolArguments(inputJSON);
    co_return capToolOutput(co_await linear.listProjects(stringArgument(arguments, QStringLiteral("team")), apiKey));
}
