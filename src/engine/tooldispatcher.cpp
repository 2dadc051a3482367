/*
 * Routes a tool call by its exact name to one body and returns the text for the model. execute()
 * copies the credentials out of the settings, goes through the built-in names, then asks the
 * user-defined tools, and ends with the unknown-tool text. The date, calculator, to-do and memory
 * tools answer without waiting; the web, knowledge, connector and user-defined tools are awaited,
 * so other code can run and change the settings before they finish.
 */
#include "tooldispatcher.h"

#include "airtabletools.h"
#include "calculatetool.h"
#include "customtoolrunner.h"
#include "customtoolstore.h"
#include "datetimetool.h"
#include "frappetools.h"
#include "knowledgestore.h"
#include "knowledgetools.h"
#include "lineartools.h"
#include "memorystore.h"
#include "memorytool.h"
#include "notiontools.h"
#include "settingsstore.h"
#include "todostore.h"
#include "todotool.h"
#include "tooloutputcap.h"
#include "webfetchtool.h"
#include "websearchtool.h"

namespace {

// The ten credentials as they were when the call began, with where the connectors reach their
// services; an empty text is a credential not set.
struct Credentials {
    // The order of these fields is part of the contract with read(), which fills them by position.
    // Ten of them are plain strings, so a new or moved field that is not matched there would
    // compile and send one service's key to another.
    QString braveSearch;
    QString serper;
    QString bingSearch;
    QString firecrawl;
    QString frappeBaseURL;
    QString frappeApiKey;
    QString frappeApiSecret;
    QString notion;
    QString airtable;
    QString linear;
    NotionConnector notionAPI;
    AirtableConnector airtableAPI;
    LinearConnector linearAPI;

    static Credentials read(const SettingsStore &settings)
    {
        // Keep this list in the order of the declarations above.
        return {settings.braveSearchApiKey(),
                settings.serperApiKey(),
                settings.bingSearchApiKey(),
                settings.firecrawlApiKey(),
                settings.frappeBaseURL(),
                settings.frappeApiKey(),
                settings.frappeApiSecret(),
                settings.notionApiKey(),
                settings.airtableApiKey(),
                settings.linearApiKey(),
                NotionConnector::fromSettings(settings),
                AirtableConnector::fromSettings(settings),
                LinearConnector::fromSettings(settings)};
    }

    // Builds the client from the copied texts, so the address, key and secret it holds all come
    // from the one reading at the start of the call.
    FrappeClient frappe() const
    {
        return FrappeClient{frappeBaseURL, frappeApiKey, frappeApiSecret};
    }
};

}  // namespace

// The stores stay references to the caller's objects, while the services are taken by value and
// moved in, so the dispatcher has its own copy of the clock, zone and locale.
ToolDispatcher::ToolDispatcher(SettingsStore &settings, TodoStore &todos, MemoryStore &memories, Services services)
    : m_settings(settings), m_todos(todos), m_memories(memories), m_services(std::move(services))
{}

QString ToolDispatcher::unknownToolText(const QString &name)
{
    // Repeats the name as the model sent it: "web_serch" gives "Unknown tool: web_serch".
    return QStringLiteral("Unknown tool: ") + name;
}

QString ToolDispatcher::currentDateTime() const
{
    // Calling an empty std::function would throw std::bad_function_call, so the clock is tested
    // first. The fallback instant is in UTC; the zone is handed over separately.
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
    return getDatetimeTool(now, m_services.timeZone.value_or(QTimeZone::systemTimeZone()),
                           m_services.locale.value_or(QLocale()));
}

// Both texts are taken by value on purpose: a coroutine keeps its parameters in its own frame, so
// they stay valid across the waits below even when the caller's strings are gone.
QCoro::Task<QString> ToolDispatcher::execute(QString name, QString inputJSON)
{
    // Read before the name is looked at: a body that waits keeps the keys it started with.
    const Credentials keys = Credentials::read(m_settings);

    // Names are whole, case-sensitive texts; a built-in name always wins over a user's tool.
    if (name == QLatin1String("get_datetime"))
        co_return currentDateTime();
    if (name == QLatin1String("calculate"))
        co_return calculateTool(inputJSON);
    // The four keys are all strings, so the compiler cannot catch a swap: the order is Brave,
    // Serper, Bing, Firecrawl.
    if (name == QLatin1String("web_search")) {
        co_return co_await webSearchTool(inputJSON, keys.braveSearch, keys.serper, keys.bingSearch, keys.firecrawl,
                                         m_services.web);
    }
    if (name == QLatin1String("web_fetch"))
        co_return co_await webFetchTool(inputJSON, keys.firecrawl, m_services.web);
    if (name == QLatin1String("create_todo")) {
        // The body gets a function that adds one to-do in place of the store, so it has no way to
        // read or change the other entries.
        const TodoAdder addTodo = [this](const QString &text) { m_todos.add(text); };
        co_return createTodoTool(inputJSON, addTodo);
    }
    if (name == QLatin1String("save_memory")) {
        // Same arrangement as for to-dos, with the category passed along beside the text.
        const MemoryAdder addMemory
            = [this](const QString &content, MemoryCategory category) { m_memories.add(content, category); };
        co_return saveMemoryTool(inputJSON, addMemory);
    }
    // The QPointer becomes null by itself when the store is destroyed. It is passed on without a
    // check, as the knowledge tools answer for a store that is not set.
    if (name == QLatin1String("kb_search"))
        co_return co_await kbSearchTool(inputJSON, m_services.knowledge);
    if (name == QLatin1String("kb_read_file"))
        co_return co_await kbReadFileTool(inputJSON, m_services.knowledge);
    if (name == QLatin1String("kb_list"))
        co_return co_await kbListTool(inputJSON, m_services.knowledge);
    if (name == QLatin1String("frappe_list"))
        co_return co_await frappeListTool(inputJSON, keys.frappe());
    if (name == QLatin1String("frappe_get"))
        co_return co_await frappeGetTool(inputJSON, keys.frappe());
    if (name == QLatin1String("frappe_update"))
        co_return co_await frappeUpdateTool(inputJSON, keys.frappe());
    // One body serves both names and the flag tells them apart: true removes the tag, false adds
    // it.
    if (name == QLatin1String("frappe_add_tag") || name == QLatin1String("frappe_remove_tag"))
        co_return co_await frappeTagTool(inputJSON, name == QLatin1String("frappe_remove_tag"), keys.frappe());
    if (name == QLatin1String("notion_search"))
        co_return co_await notionSearchTool(inputJSON, keys.notion, keys.notionAPI);
    if (name == QLatin1String("notion_get_page"))
        co_return co_await notionGetPageTool(inputJSON, keys.notion, keys.notionAPI);
    if (name == QLatin1String("notion_query_database"))
        co_return co_await notionQueryDatabaseTool(inputJSON, keys.notion, keys.notionAPI);
    // The one connector tool answered here: its output is capped here too.
    if (name == QLatin1String("airtable_list_bases")) {
        // No separate tool body looks at the key in this branch, so an empty one is answered here,
        // before a request goes out.
        if (keys.airtable.isEmpty())
            co_return capToolOutput(AirtableConnector::notConfigured());
        co_return capToolOutput(co_await keys.airtableAPI.get(QStringLiteral("/v0/meta/bases"),
                                                              QStringLiteral("Airtable bases:"), keys.airtable));
    }
    if (name == QLatin1String("airtable_list_tables"))
        co_return co_await airtableListTablesTool(inputJSON, keys.airtable, keys.airtableAPI);
    if (name == QLatin1String("airtable_list_records"))
        co_return co_await airtableListRecordsTool(inputJSON, keys.airtable, keys.airtableAPI);
    if (name == QLatin1String("airtable_get_record"))
        co_return co_await airtableGetRecordTool(inputJSON, keys.airtable, keys.airtableAPI);
    if (name == QLatin1String("linear_search_issues"))
        co_return co_await linearSearchIssuesTool(inputJSON, keys.linear, keys.linearAPI);
    if (name == QLatin1String("linear_get_issue"))
        co_return co_await linearGetIssueTool(inputJSON, keys.linear, keys.linearAPI);
    if (name == QLatin1String("linear_list_projects"))
        co_return co_await linearListProjectsTool(inputJSON, keys.linear, keys.linearAPI);

    // The first user-defined tool of that name counts, and only while it is switched on. The
    // spec is a copy: the store may change while the request is out.
    if (m_services.customTools) {
        // The test around this covers a store that was never set as well as one destroyed since,
        // because customTools is a QPointer.
        const std::optional<CustomToolSpec> spec = m_services.customTools->spec(name);
        // A tool that is switched off falls through to the unknown-tool text, so the model gets
        // the same answer as for a name that does not exist.
        if (spec && spec->enabled) {
            CustomToolEnvironment environment;
            // User-defined tools go out through the same network object as the web tools, so
            // replacing it in Services reaches both.
            environment.network = m_services.web.network;
            co_return capToolOutput(co_await runCustomTool(*spec, inputJSON, environment));
        }
    }
    // Not capped.
    co_return unknownToolText(name);
}
