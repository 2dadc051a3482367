/*
 * Links the Notion tool calls to the connector: required texts are checked first, so a call
 * without them sends no request, and the awaited reply is cut by capToolOutput. Text, token and
 * connector are taken by value and stay alive in the coroutine frame during the wait.
 */
#include "notiontools.h"

#include "toolarguments.h"
#include "tooloutputcap.h"

QCoro::Task<QString> notionSearchTool(QString inputJSON, QString token, NotionConnector notion)
{
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QStringList> query = requiredStrings(arguments, {"query"});
    if (!query)
        co_return QStringLiteral("Error: missing 'query' parameter");
    co_return capToolOutput(
        co_await notion.search(query->at(0), stringArgument(arguments, QStringLiteral("type")), token));
}

QCoro::Task<QString> notionGetPageTool(QString inputJSON, QString token, NotionConnector notion)
{
    const std::optional<QStringList> id = requiredStrings(toolArguments(inputJSON), {"page_id"});
    if (!id)
        co_return QStringLiteral("Error: missing 'page_id' parameter");
    co_return capToolOutput(co_await notion.getPage(id->at(0), token));
}

QCoro::Task<QString> notionQueryDatabaseTool(QString inputJSON, QString token, NotionConnector notion)
{
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QStringList> id = requiredStrings(arguments, {"database_id"});
    if (!id)
        co_return QStringLiteral("Error: missing 'database_id' parameter");
    // A filter given as a JSON object instead of a text reads as nullopt and is passed on as if
    // absent.
    co_return capToolOutput(
        co_await notion.queryDatabase(id->at(0), stringArgument(arguments, QStringLiteral("filter")), token));
}
