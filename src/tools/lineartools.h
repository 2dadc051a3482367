#pragma once

#include "linearconnector.h"

#include <QCoroTask>
#include <QString>

// The Linear tools of the model: each reads its arguments from the call's text, refuses a missing
// required one, and returns what the connector says, capped. `apiKey` is the key as the settings
// hold it; the connector reports an empty one.

// "linear_search_issues": "query", "status" and "project" (texts) and "limit" (20 when not
// given), all optional; a text that is not a JSON object searches without conditions.
QCoro::Task<QString> linearSearchIssuesTool(QString inputJSON, QString apiKey, LinearConnector linear);
// "linear_get_issue": "identifier" required (an identifier or a pasted issue link).
QCoro::Task<QString> linearGetIssueTool(QString inputJSON, QString apiKey, LinearConnector linear);
// "linear_list_projects": "team" (a team key) optional.
QCoro::Task<QString> linearListProjectsTool(QString inputJSON, QString apiKey, LinearConnector linear);
