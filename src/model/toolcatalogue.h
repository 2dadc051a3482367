#pragma once

#include "aitooldefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

// Ready definitions of the built-in tools, one builder per group. Each call builds new values.
// The descriptions are what the model reads to decide whether and how to call a tool.

// get_datetime, calculate, web_search, web_fetch, create_todo, save_memory.
QList<AIToolDefinition> coreToolDefinitions();
// kb_search, kb_read_file, kb_list, scoped to the given knowledge bases (names inserted as they are).
QList<AIToolDefinition> knowledgeToolDefinitions(const QStringList &names);
// frappe_list, frappe_get, frappe_update, frappe_add_tag, frappe_remove_tag; the site URL is
// inserted into frappe_list's description unchanged.
QList<AIToolDefinition> frappeToolDefinitions(const QString &siteURL);
// notion_search, notion_get_page, notion_query_database.
QList<AIToolDefinition> notionToolDefinitions();
// airtable_list_bases, airtable_list_tables, airtable_list_records, airtable_get_record.
QList<AIToolDefinition> airtableToolDefinitions();
// linear_search_issues, linear_get_issue, linear_list_projects.
QList<AIToolDefinition> linearToolDefinitions();
