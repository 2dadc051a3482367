/*
 * Builds the definitions from which a model learns which built-in tools exist, when to call them
 * and with which arguments. Each definition goes through tool(), which takes the name from the
 * BuiltinTool value and bundles the argument properties and the required names into one schema.
 * Short descriptions stand at the call, longer ones in constants; some are assembled around a
 * value known only at run time, such as the knowledge base names or the site URL. No state is kept
 * between calls.
 */
#include "toolcatalogue.h"

#include "builtintool.h"

namespace {

using Property = QPair<QString, AIToolProperty>;

// The texts below are UTF-8 (bullets, dashes, arrows).
QString text(const char *utf8)
{
    // The dash in "1–100" is three bytes in UTF-8 and becomes one character here; a Latin-1
    // conversion would turn it into three wrong ones.
    return QString::fromUtf8(utf8);
}

Property stringProperty(const char *name, const char *description)
{
    // The name is the key the model uses for the argument, so it must match the entry in the
    // tool's required list exactly. Latin-1 is enough for it because the names used here are plain
    // ASCII; the description may hold dashes or arrows and goes through text().
    return {QString::fromLatin1(name), {QStringLiteral("string"), text(description)}};
}

// Used for kb_read_file's line alone. The limit arguments are declared as strings, with range and
// default given only in their descriptions.
Property integerProperty(const char *name, const char *description)
{
    return {QString::fromLatin1(name), {QStringLiteral("integer"), text(description)}};
}

// With both defaults the tool takes no arguments, as get_datetime does. Leaving out just the last
// one, as kb_list does, makes its properties optional. Nothing here compares required with
// properties, so the two have to be kept in step by hand.
AIToolDefinition tool(BuiltinTool name, const QString &description, QList<Property> properties = {},
                      QStringList required = {})
{
    AIToolParameter schema;
    schema.properties = std::move(properties);
    schema.required = std::move(required);
    // The descriptions mention other tools by name as plain text, for example frappe_get inside
    // frappe_list's, so renaming a tool means changing those texts too.
    return {builtinToolName(name), description, std::move(schema)};
}

// "the user's notes ('Work')" for one base, "all of the user's notes (Work, Private)" otherwise.
QString knowledgeScope(const QStringList &names)
{
    // The result lands in the middle of a sentence, so it has no capital and no full stop. An
    // empty list takes the second form and gives "all of the user's notes ()".
    if (names.size() == 1)
        return QStringLiteral("the user's notes ('") + names.first() + QStringLiteral("')");
    return QStringLiteral("all of the user's notes (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// In a raw string the line breaks and the space before each bullet reach the model as they stand,
// so reindenting this text changes the description. Calling once per fact fits the schema, whose
// content argument holds a single statement.
const char *const saveMemoryDescription
    = R"txt(Persist a long-term memory about the user that should inform FUTURE conversations.

Save only when the information is:
 • applicable beyond the current turn (preferences, stack, role, company, recurring instructions)
 • non-obvious — not something you could re-derive from the current thread
 • stated or confirmed by the user, not inferred loosely

DO NOT save: one-off questions, ephemeral context, restatements of facts the model already has, or code/answers.

The user already sees and can delete memories, so err on the side of saving something concretely useful rather than nothing. Call once per distinct fact.)txt";

// Continues a sentence, hence the leading comma: knowledgeToolDefinitions() puts "Search " and the
// scope in front. With the single base Work the description starts "Search the user's notes
// ('Work'), including PDFs."
const char *const kbSearchTail
    = R"txt(, including PDFs. Ranked full-text search: give a few keywords, not a sentence, and add synonyms or the other language (German/English) if the first search finds nothing. Returns the best passages as path:line with the surrounding lines (for PDFs the number is the page).)txt";

// The leading full stop ends the sentence that closes with the site URL. Backslashes are literal
// in a raw string, so the model sees each example as a quoted argument whose inner JSON quotes are
// escaped. The outer array holds one triple per condition: the invoice example has two, one for
// status and one for grand_total.
const char *const frappeListTail
    = R"txt(. Use to find customers, invoices, items, sales orders, employees, projects, or any other DocType. Filters use Frappe syntax: a flat JSON-encoded array of [field, operator, value] triples — e.g. [["status","=","Open"]]. Do NOT wrap it in an extra array ([[[...]]]) or use {"field":...} objects.

Operators: "=", "!=", "like", ">", ">=", "<", "<=", "between", "in", "not in", "is", "is not". Wildcards in 'like' use SQL %.

Leaving `fields` empty returns the FULL record (all fields) — so you don't need to guess field names. To look up one record you can already name (a ticket id, CUST-0001, a customer name), prefer frappe_get instead.

Examples:
  find customer named Acme:
    doctype="Customer", filters="[[\"customer_name\",\"like\",\"%Acme%\"]]", fields="[\"name\",\"customer_name\",\"email_id\"]"
  open sales invoices over 500:
    doctype="Sales Invoice", filters="[[\"status\",\"=\",\"Open\"],[\"grand_total\",\">\",500]]"
  list all DocTypes (when you don't know the schema):
    doctype="DocType", fields="[\"name\",\"module\"]", limit=100)txt";

// Stops in the middle of the second example, just after the opening quote of the value;
// frappeToolDefinitions() appends the address and then the tail. A change to the end of this text
// has to fit the start of the tail.
const char *const frappeUpdateHead
    = R"txt(Update fields on an existing Frappe record (PUT /api/resource/<doctype>/<name>). Use to change owner, priority, custom fields — anything writable. The bot user's role determines which fields actually persist; Frappe rejects unauthorized writes with HTTP 403.

DO NOT change the `status` of an Issue / HD Ticket (e.g. Open → Closed/Resolved/Replied/Re-opened). Resolving, closing, or re-opening a ticket is a human decision — such writes are refused. If the user asks you to close/resolve/re-open a ticket, explain that they need to do that themselves in Frappe.

`fields` is a JSON-encoded object of field-name → new-value. Pass only the fields you want to change.

Examples:
  raise an Issue's priority:
    doctype="Issue", name="ISS-2026-00378", fields="{\"priority\":\"High\"}"
  reassign a customer's owner:
    doctype="Customer", name="CUST-001", fields="{\"customer_primary_contact\":\")txt";

const char *const frappeUpdateExampleAddress = "name@example.com";

// The first characters close the example begun in the head: the escaped quote ends the address,
// the brace ends the JSON object and the bare quote ends the argument.
const char *const frappeUpdateTail = R"txt(\"}"

For tags use frappe_add_tag / frappe_remove_tag instead — tags live in `_user_tags` and have their own whitelisted endpoint.)txt";

// Describes one argument, not a whole tool, so it goes to stringProperty() unconverted. The sample
// stands in single quotes, so its JSON quotes need no backslashes, unlike those in the Frappe
// examples.
const char *const notionFilterDescription
    = R"txt(Optional. JSON-encoded Notion filter object, e.g. '{"property":"Status","status":{"equals":"Open"}}'.)txt";

// Of the three parentheses at the very end, two close LOWER and FIND and the third belongs to the
// raw string's end mark. Dropping one would leave the formula unbalanced.
const char *const airtableListRecordsDescription
    = R"txt(List rows from one Airtable table. Optional filter uses Airtable formula syntax:
  {Status} = "Open"
  AND({Status}="Done", IS_AFTER({Completed}, '2026-04-01'))
  FIND("design", LOWER({Tags})))txt";

}  // namespace

// Apart from get_datetime, which has no arguments, each tool here requires all the arguments it
// declares. The category of save_memory is a plain string: its four values are listed in the
// description, not in the schema.
QList<AIToolDefinition> coreToolDefinitions()
{
    // Adjacent literals are joined before text() sees them, so a piece that continues on the next
    // line needs its own trailing space, or two words run together.
    return {
        tool(BuiltinTool::GetDatetime, text("Returns the current date and time in ISO-8601 format.")),
        tool(BuiltinTool::Calculate, text("Evaluates a mathematical expression and returns the result."),
             {stringProperty("expression", "A math expression, e.g. '2 + 2 * 3'")}, {QStringLiteral("expression")}),
        tool(BuiltinTool::WebSearch,
             text("Searches the web using DuckDuckGo and returns a brief summary of top results."),
             {stringProperty("query", "The search query")}, {QStringLiteral("query")}),
        tool(BuiltinTool::WebFetch,
             text("Fetch the text content of any web page or URL. Use this to read documentation, "
                  "articles, GitHub files, or any URL the user mentions."),
             {stringProperty("url", "The full URL to fetch, e.g. 'https://example.com/docs'")},
             {QStringLiteral("url")}),
        tool(BuiltinTool::CreateTodo,
             text("Add a todo item to the user's todo list. Call this when the user asks to add a "
                  "task, reminder, or action item. Call it once per item when creating multiple "
                  "todos."),
             {stringProperty("text", "The todo item text")}, {QStringLiteral("text")}),
        tool(BuiltinTool::SaveMemory, text(saveMemoryDescription),
             {stringProperty("content",
                             "The fact to remember, written as a short third-person statement "
                             "(e.g. 'Prefers dark mode', 'Uses Next.js + Tailwind', 'Works at Acme "
                             "as a staff engineer')."),
              stringProperty("category", "One of: preference, fact, instruction, context.")},
             {QStringLiteral("content"), QStringLiteral("category")}),
    };
}

// The names change only the wording; the same three tools come back for one base or several.
// kb_read_file takes its path and line from what the other two show, so the descriptions must
// agree on the path:line form. query and path are required for searching and reading, while
// kb_list can do without its path.
QList<AIToolDefinition> knowledgeToolDefinitions(const QStringList &names)
{
    // Built once so that the three descriptions name the same scope. For Work and Private, kb_list
    // reads "List files and folders in all of the user's notes (Work, Private)."
    const QString scope = knowledgeScope(names);
    return {
        tool(BuiltinTool::KbSearch, QStringLiteral("Search ") + scope + text(kbSearchTail),
             {stringProperty("query", "Keywords, e.g. 'login rewrite decision' or 'Miete Kaution'"),
              stringProperty("file_pattern",
                             "Optional: only files whose path contains this, e.g. 'pdf' or "
                             "'Meetings'")},
             {QStringLiteral("query")}),
        tool(BuiltinTool::KbReadFile,
             QStringLiteral("Read a file from ") + scope
                 + text(" with numbered lines. Pass the line from a kb_search result to read the "
                        "section around it (for PDFs: the page)."),
             {stringProperty("path", "Path exactly as kb_search or kb_list shows it"),
              integerProperty("line", "Optional: line (or PDF page) to read around")},
             {QStringLiteral("path")}),
        tool(BuiltinTool::KbList, QStringLiteral("List files and folders in ") + scope + QStringLiteral("."),
             {stringProperty("path", "Optional folder, e.g. 'Meetings'. Leave empty for the top level.")}),
    };
}

// frappe_list requires only doctype; the other four act on a single record and so require its name
// as well.
QList<AIToolDefinition> frappeToolDefinitions(const QString &siteURL)
{
    // A property built here has just a type and a description, so the schema cannot express nested
    // values. filters and fields are therefore strings that hold JSON, and their descriptions
    // carry the shape. Note that fields is an array of names in frappe_list but an object of names
    // and new values in frappe_update.
    return {
        tool(BuiltinTool::FrappeList,
             text("Search/list records from the user's Frappe / ERPNext at ") + siteURL + text(frappeListTail),
             {stringProperty("doctype", "Frappe DocType name, e.g. 'Customer', 'Sales Invoice', 'Item'."),
              stringProperty("filters", "Optional. JSON-encoded array of [field, operator, value] triples."),
              stringProperty("fields",
                             "Optional. JSON-encoded array of field names. Defaults to ['name'] if "
                             "omitted — usually you want more fields."),
              stringProperty("limit", "Optional. Max records (1–100, default 20).")},
             {QStringLiteral("doctype")}),
        tool(BuiltinTool::FrappeGet,
             text("Fetch one Frappe record in full by its `name` (primary key). Use whenever you "
                  "know a record's name — from frappe_list output, a ticket ID the user pasted "
                  "(e.g. ISS-2026-00785), or an ERP link. Always call this to get the CURRENT "
                  "state of a specific record the user references; never answer about it from "
                  "earlier conversation context. For an Issue / HD Ticket this also returns the "
                  "customer's email thread (their actual messages live there, not always in "
                  "`description`)."),
             {stringProperty("doctype", "Frappe DocType, e.g. 'Customer'."),
              stringProperty("name",
                             "The record's `name` field (its primary key as seen in frappe_list "
                             "output).")},
             {QStringLiteral("doctype"), QStringLiteral("name")}),
        tool(BuiltinTool::FrappeUpdate,
             text(frappeUpdateHead) + text(frappeUpdateExampleAddress) + text(frappeUpdateTail),
             {stringProperty("doctype", "Frappe DocType, e.g. 'Issue'."),
              stringProperty("name", "The record's `name` (primary key)."),
              stringProperty("fields",
                             "JSON-encoded object of field → value to update. Only fields the bot "
                             "user has write permission on will persist.")},
             {QStringLiteral("doctype"), QStringLiteral("name"), QStringLiteral("fields")}),
        tool(BuiltinTool::FrappeAddTag,
             text("Tag a Frappe record. Tags are free-form labels users filter by in the Frappe UI "
                  "(and via _user_tags in filters). Common patterns: 'urgent', 'needs-review'. Tag "
                  "names are case-insensitive on Frappe's side; lowercase-with-hyphens is the "
                  "convention."),
             {stringProperty("doctype", "Frappe DocType, e.g. 'Issue', 'HD Ticket', 'Customer'."),
              stringProperty("name", "The record's `name` (primary key)."),
              stringProperty("tag",
                             "The tag to add. One tag per call — call multiple times for multiple "
                             "tags.")},
             {QStringLiteral("doctype"), QStringLiteral("name"), QStringLiteral("tag")}),
        tool(BuiltinTool::FrappeRemoveTag, text("Remove a tag from a Frappe record (inverse of frappe_add_tag)."),
             {stringProperty("doctype", "Frappe DocType."),
              stringProperty("name", "The record's `name` (primary key)."),
              stringProperty("tag", "The tag to remove.")},
             {QStringLiteral("doctype"), QStringLiteral("name"), QStringLiteral("tag")}),
    };
}

// The descriptions lay out an order of calls: notion_search yields the IDs that the other two
// require as page_id or database_id. type and filter are left out of the required lists, so a
// search or query may go without them.
QList<AIToolDefinition> notionToolDefinitions()
{
    return {
        tool(BuiltinTool::NotionSearch,
             text("Search the user's Notion workspace for pages and databases matching a query. "
                  "Returns matching items with their IDs and titles. Use IDs from results in "
                  "notion_get_page or notion_query_database."),
             {stringProperty("query", "Search text. Free-form — Notion does title + content search."),
              stringProperty("type", "Optional filter: 'page' or 'database'. Omit to return both.")},
             {QStringLiteral("query")}),
        tool(BuiltinTool::NotionGetPage,
             text("Fetch a Notion page's properties and rendered content (one level of blocks). "
                  "Use after notion_search when the user asks about a specific page."),
             {stringProperty("page_id",
                             "The page's ID (UUID, with or without dashes). Notion URLs end in "
                             "this ID.")},
             {QStringLiteral("page_id")}),
        tool(BuiltinTool::NotionQueryDatabase,
             text("Query rows of a Notion database with optional filter. Use the Notion filter "
                  "object syntax (https://developers.notion.com/reference/"
                  "post-database-query-filter)."),
             {stringProperty("database_id", "The database's ID (UUID)."),
              stringProperty("filter", notionFilterDescription)},
             {QStringLiteral("database_id")}),
    };
}

// The tools lead from the unknown to the known: bases, then the tables of one base, then its
// records. Listing bases takes no arguments, and the other three require base_id. Here fields is a
// comma-separated list, not JSON as in the Frappe tools.
QList<AIToolDefinition> airtableToolDefinitions()
{
    return {
        tool(BuiltinTool::AirtableListBases,
             text("List all Airtable bases the API token has access to. Returns IDs (app...) and "
                  "names. Use this first if you don't know which base the user means.")),
        tool(BuiltinTool::AirtableListTables,
             text("List the tables (with field names + types) inside one Airtable base. Call "
                  "before airtable_list_records to learn the schema."),
             {stringProperty("base_id", "Airtable base ID, looks like 'appXXXXXXXXXXXXXX'.")},
             {QStringLiteral("base_id")}),
        tool(BuiltinTool::AirtableListRecords, text(airtableListRecordsDescription),
             {stringProperty("base_id", "Airtable base ID."), stringProperty("table", "Table name or ID."),
              stringProperty("formula", "Optional. filterByFormula expression in Airtable's formula syntax."),
              stringProperty("fields",
                             "Optional. Comma-separated list of field names to include, e.g. "
                             "'Name,Status,Owner'."),
              stringProperty("limit", "Optional. Max records (1–100, default 20).")},
             {QStringLiteral("base_id"), QStringLiteral("table")}),
        tool(BuiltinTool::AirtableGetRecord, text("Fetch one Airtable record by its rec... ID."),
             {stringProperty("base_id", "Airtable base ID."), stringProperty("table", "Table name or ID."),
              stringProperty("record_id", "Record ID, looks like 'recXXXXXXXXXXXXXX'.")},
             {QStringLiteral("base_id"), QStringLiteral("table"), QStringLiteral("record_id")}),
    };
}

// Searching issues and listing projects name no required arguments, so both can be called with
// none; linear_get_issue alone demands one. Its identifier may be the short form or a URL
// containing it, so whoever handles the call has to accept both.
QList<AIToolDefinition> linearToolDefinitions()
{
    return {
        tool(BuiltinTool::LinearSearchIssues,
             text("Search Linear issues by title/description text and/or by status, project. "
                  "Returns issue identifiers (e.g. 'ENG-123') the user can refer to."),
             {stringProperty("query", "Optional. Text to search in issue title and description."),
              stringProperty("status",
                             "Optional. State name like 'In Progress', 'Done', 'Backlog'. "
                             "Case-insensitive."),
              stringProperty("project", "Optional. Project name (substring match)."),
              stringProperty("limit", "Optional. Max results (1–50, default 20).")}),
        tool(BuiltinTool::LinearGetIssue,
             text("Fetch one Linear issue by its short identifier ('ENG-123') or a Linear URL. "
                  "Returns full issue body + recent comments."),
             {stringProperty("identifier",
                             "Issue identifier like 'ENG-123', or a linear.app/.../issue/ENG-123/... "
                             "URL.")},
             {QStringLiteral("identifier")}),
        tool(BuiltinTool::LinearListProjects,
             text("List Linear projects. Optional team key filters to one team (e.g. 'ENG')."),
             {stringProperty("team", "Optional. Team key like 'ENG' or 'OPS'.")}),
    };
}
