#pragma once

#include "airtableconnector.h"

#include <QCoroTask>
#include <QString>

// The Airtable tools of the model: each reads its arguments from the call's text, refuses a
// missing required one, and returns what the connector says, capped. `token` is the personal
// access token as the settings hold it; the connector reports an empty one. The base list has no
// tool body: the dispatcher asks the connector itself.

// "airtable_list_tables": "base_id" required.
QCoro::Task<QString> airtableListTablesTool(QString inputJSON, QString token, AirtableConnector airtable);
// "airtable_list_records": "base_id" and "table" required; "formula" and "fields" (texts) and
// "limit" (20 when not given) optional.
QCoro::Task<QString> airtableListRecordsTool(QString inputJSON, QString token, AirtableConnector airtable);
// "airtable_get_record": "base_id", "table" and "record_id" required.
QCoro::Task<QString> airtableGetRecordTool(QString inputJSON, QString token, AirtableConnector airtable);
