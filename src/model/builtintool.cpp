/*
 * Translates between the built-in tools and the names a model calls them by. The switch is the
 * single source of the names; the reverse lookup walks the list and asks the switch for each
 * entry, so the two directions can't drift apart. A new tool needs both a case in the switch and
 * an entry in the list.
 */
#include "builtintool.h"

QString builtinToolName(BuiltinTool tool)
{
    // Without a default label, compilers that check enum switches can warn about a tool left out.
    // Such a value would reach the empty string at the end.
    switch (tool) {
    case BuiltinTool::GetDatetime:
        return QStringLiteral("get_datetime");
    case BuiltinTool::Calculate:
        return QStringLiteral("calculate");
    case BuiltinTool::WebSearch:
        return QStringLiteral("web_search");
    case BuiltinTool::CreateTodo:
        return QStringLiteral("create_todo");
    case BuiltinTool::WebFetch:
        return QStringLiteral("web_fetch");
    case BuiltinTool::KbReadFile:
        return QStringLiteral("kb_read_file");
    case BuiltinTool::KbSearch:
        return QStringLiteral("kb_search");
    case BuiltinTool::KbList:
        return QStringLiteral("kb_list");
    case BuiltinTool::SaveMemory:
        return QStringLiteral("save_memory");
    case BuiltinTool::FrappeList:
        return QStringLiteral("frappe_list");
    case BuiltinTool::FrappeGet:
        return QStringLiteral("frappe_get");
    case BuiltinTool::FrappeUpdate:
        return QStringLiteral("frappe_update");
    case BuiltinTool::FrappeAddTag:
        return QStringLiteral("frappe_add_tag");
    case BuiltinTool::FrappeRemoveTag:
        return QStringLiteral("frappe_remove_tag");
    case BuiltinTool::NotionSearch:
        return QStringLiteral("notion_search");
    case BuiltinTool::NotionGetPage:
        return QStringLiteral("notion_get_page");
    case BuiltinTool::NotionQueryDatabase:
        return QStringLiteral("notion_query_database");
    case BuiltinTool::AirtableListBases:
        return QStringLiteral("airtable_list_bases");
    case BuiltinTool::AirtableListTables:
        return QStringLiteral("airtable_list_tables");
    case BuiltinTool::AirtableListRecords:
        return QStringLiteral("airtable_list_records");
    case BuiltinTool::AirtableGetRecord:
        return QStringLiteral("airtable_get_record");
    case BuiltinTool::LinearSearchIssues:
        return QStringLiteral("linear_search_issues");
    case BuiltinTool::LinearGetIssue:
        return QStringLiteral("linear_get_issue");
    case BuiltinTool::LinearListProjects:
        return QStringLiteral("linear_list_projects");
    }
    return {};
}

std::optional<BuiltinTool> builtinToolFromName(const QString &name)
{
    // Compares in list order and stops at the first match, so names must be unique: "kb_list" is
    // found at the eighth entry, while "KB_List" and an empty text match none and give nullopt.
    for (BuiltinTool tool : allBuiltinTools()) {
        if (builtinToolName(tool) == name)
            return tool;
    }
    return std::nullopt;
}

const QList<BuiltinTool> &allBuiltinTools()
{
    // Built on the first call and shared by later ones, hence the returned reference. A tool
    // missing here would still have a name, but builtinToolFromName() would not find it.
    static const QList<BuiltinTool> tools = {
        BuiltinTool::GetDatetime,
        BuiltinTool::Calculate,
        BuiltinTool::WebSearch,
        BuiltinTool::CreateTodo,
        BuiltinTool::WebFetch,
        BuiltinTool::KbReadFile,
        BuiltinTool::KbSearch,
        BuiltinTool::KbList,
        BuiltinTool::SaveMemory,
        BuiltinTool::FrappeList,
        BuiltinTool::FrappeGet,
        BuiltinTool::FrappeUpdate,
        BuiltinTool::FrappeAddTag,
        BuiltinTool::FrappeRemoveTag,
        BuiltinTool::NotionSearch,
        BuiltinTool::NotionGetPage,
        BuiltinTool::NotionQueryDatabase,
        BuiltinTool::AirtableListBases,
        BuiltinTool::AirtableListTables,
        BuiltinTool::AirtableListRecords,
        BuiltinTool::AirtableGetRecord,
        BuiltinTool::LinearSearchIssues,
        BuiltinTool::LinearGetIssue,
        BuiltinTool::LinearListProjects,
    };
    return tools;
}
