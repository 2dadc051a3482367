#pragma once

#include "notionconnector.h"

#include <QCoroTask>
#include <QString>

// The Notion tools of the model: each reads its arguments from the call's text, refuses a
// missing required one, and returns what the connector says, capped. `token` is the key as the
// settings hold it; the connector reports an empty one.

// "notion_search": "query" required, "type" optional.
QCoro::Task<QString> notionSearchTool(QString inputJSON, QString token, NotionConnector notion);
// "notion_get_page": "page_id" required.
QCoro::Task<QString> notionGetPageTool(QString inputJSON, QString token, NotionConnector notion);
// "notion_query_database": "database_id" required, "filter" optional (only as a text).
QCoro::Task<QString> notionQueryDatabaseTool(QString inputJSON, QString token, NotionConnector notion);
