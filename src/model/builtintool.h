#pragma once

#include <QList>
#include <QString>
#include <optional>

// The tools the system itself offers to a model. The case order is fixed: it is the order of
// allBuiltinTools(), which differs from the order in which the builders return the tools.
enum class BuiltinTool {
    GetDatetime,
    Calculate,
    WebSearch,
    CreateTodo,
    WebFetch,
    KbReadFile,
    KbSearch,
    KbList,
    SaveMemory,
    FrappeList,
    FrappeGet,
    FrappeUpdate,
    FrappeAddTag,
    FrappeRemoveTag,
    NotionSearch,
    NotionGetPage,
    NotionQueryDatabase,
    AirtableListBases,
    AirtableListTables,
    AirtableListRecords,
    AirtableGetRecord,
    LinearSearchIssues,
    LinearGetIssue,
    LinearListProjects,
};

// The tool's name as the model sees it, e.g. "get_datetime".
QString builtinToolName(BuiltinTool tool);
// Exact, case-sensitive match of a tool name; nullopt for any other text.
std::optional<BuiltinTool> builtinToolFromName(const QString &name);
// All 24 cases in case order.
const QList<BuiltinTool> &allBuiltinTools();
