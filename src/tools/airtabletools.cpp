/*
 * Connects the model's tool calls to the Airtable connector. Each tool checks its required
 * arguments first and returns an error text, without calling the connector, when one is missing.
 * The parameters are taken by value so that the coroutine frame keeps them alive while the
 * connector is awaited.
 */
#include "airtabletools.h"

#include "toolarguments.h"
#include "tooloutputcap.h"

QCoro::Task<QString> airtableListTablesTool(QString inputJSON, QString token, AirtableConnector airtable)
{
    const std::optional<QStringList> base = requiredStrings(toolArguments(inputJSON), {"base_id"});
    if (!base)
        co_return QStringLiteral("Error: missing 'base_id' parameter");
    co_return capToolOutput(co_await airtable.listTables(base->at(0), token));
}

QCoro::Task<QString> airtableListRecordsTool(QString inputJSON, QString token, AirtableConnector airtable)
{
    // Kept in a variable because the optional arguments are read from it as well.
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QStringList> ids = requiredStrings(arguments, {"base_id", "table"});
    if (!ids)
        co_return QStringLiteral("Error: missing 'base_id' or 'table' parameter");
    co_return capToolOutput(co_await airtable.listRecords(
        ids->at(0), ids->at(1), stringArgument(arguments, QStringLiteral("formula")),
        stringArgument(arguments, QStringLiteral("fields")), limitParam(arguments), token));
}

QCoro::Task<QString> airtableGetRecordTool(QString inputJSON, QString token, AirtableConnector airtable)
{
    const std::optional<QStringList> ids = requiredStrings(toolArguments(inputJSON), {"base_id", "table", "record_id"});
    if (!ids)
        co_return QStringLiteral("Error: missing 'base_id', 'table', or 'record_id' parameter");
    // The values come in the order of the names asked for above: base, table, record.
    co_return capToolOutput(co_await airtable.getRecord(ids->at(0), ids->at(1), ids->at(2), token));
}
