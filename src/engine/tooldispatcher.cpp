#include "tooldispatcher.h"

#include "calculatetool.h"
#include "customtoolrunner.h"
#include "customtoolstore.h"
#include "datetimetool.h"
#include "frappetools.h"
#include "memorystore.h"
#include "memorytool.h"
#include "settingsstore.h"
#include "todostore.h"
#include "todotool.h"
#include "tooloutputcap.h"
#include "webfetchtool.h"
#include "websearchtool.h"

#include <QStringView>

namespace {

// The ten credentials as they were when the call began; an empty text is a credential not set.
struct Credentials {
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

    static Credentials read(const SettingsStore &settings)
    {
        return {settings.braveSearchApiKey(), settings.serperApiKey(),  settings.bingSearchApiKey(),
                settings.firecrawlApiKey(),   settings.frappeBaseURL(), settings.frappeApiKey(),
                settings.frappeApiSecret(),   settings.notionApiKey(),  settings.airtableApiKey(),
                settings.linearApiKey()};
    }

    FrappeClient frappe() const
    {
        return FrappeClient{frappeBaseURL, frappeApiKey, frappeApiSecret};
    }
};

// The other connector tools and the knowledge tools answer as a connector without credentials and
// a conversation without a knowledge store do, until their bodies are in.
const QString notionNotConfigured
    = QStringLiteral("Error: Notion is not configured. Settings \u2192 Tools \u2192 Notion.");
const QString airtableNotConfigured
    = QStringLiteral("Error: Airtable is not configured. Settings \u2192 Tools \u2192 Airtable.");
const QString linearNotConfigured
    = QStringLiteral("Error: Linear is not configured. Settings \u2192 Tools \u2192 Linear.");
const QString noKnowledgeBase = QStringLiteral("Error: no knowledge base available");

bool isOneOf(QStringView name, std::initializer_list<QStringView> names)
{
    for (const QStringView candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

}  // namespace

ToolDispatcher::ToolDispatcher(SettingsStore &settings, TodoStore &todos, MemoryStore &memories, Services services)
    : m_settings(settings), m_todos(todos), m_memories(memories), m_services(std::move(services))
{}

QString ToolDispatcher::unknownToolText(const QString &name)
{
    return QStringLiteral("Unknown tool: ") + name;
}

QString ToolDispatcher::currentDateTime() const
{
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
    return getDatetimeTool(now, m_services.timeZone.value_or(QTimeZone::systemTimeZone()),
                           m_services.locale.value_or(QLocale()));
}

QCoro::Task<QString> ToolDispatcher::execute(QString name, QString inputJSON)
{
    // Read before the name is looked at: a body that waits keeps the keys it started with.
    const Credentials keys = Credentials::read(m_settings);

    // Names are whole, case-sensitive texts; a built-in name always wins over a user's tool.
    if (name == QLatin1String("get_datetime"))
        co_return currentDateTime();
    if (name == QLatin1String("calculate"))
        co_return calculateTool(inputJSON);
    if (name == QLatin1String("web_search")) {
        co_return co_await webSearchTool(inputJSON, keys.braveSearch, keys.serper, keys.bingSearch, keys.firecrawl,
                                         m_services.web);
    }
    if (name == QLatin1String("web_fetch"))
        co_return co_await webFetchTool(inputJSON, keys.firecrawl, m_services.web);
    if (name == QLatin1String("create_todo")) {
        const TodoAdder addTodo = [this](const QString &text) { m_todos.add(text); };
        co_return createTodoTool(inputJSON, addTodo);
    }
    if (name == QLatin1String("save_memory")) {
        const MemoryAdder addMemory
            = [this](const QString &content, MemoryCategory category) { m_memories.add(content, category); };
        co_return saveMemoryTool(inputJSON, addMemory);
    }
    if (isOneOf(name, {u"kb_read_file", u"kb_search", u"kb_list"}))
        co_return noKnowledgeBase;
    if (name == QLatin1String("frappe_list"))
        co_return co_await frappeListTool(inputJSON, keys.frappe());
    if (name == QLatin1String("frappe_get"))
        co_return co_await frappeGetTool(inputJSON, keys.frappe());
    if (name == QLatin1String("frappe_update"))
        co_return co_await frappeUpdateTool(inputJSON, keys.frappe());
    if (name == QLatin1String("frappe_add_tag") || name == QLatin1String("frappe_remove_tag"))
        co_return co_await frappeTagTool(inputJSON, name == QLatin1String("frappe_remove_tag"), keys.frappe());
    if (isOneOf(name, {u"notion_search", u"notion_get_page", u"notion_query_database"}))
        co_return notionNotConfigured;
    // The one connector tool answered here: its output is capped here too.
    if (name == QLatin1String("airtable_list_bases"))
        co_return capToolOutput(airtableNotConfigured);
    if (isOneOf(name, {u"airtable_list_tables", u"airtable_list_records", u"airtable_get_record"}))
        co_return airtableNotConfigured;
    if (isOneOf(name, {u"linear_search_issues", u"linear_get_issue", u"linear_list_projects"}))
        co_return linearNotConfigured;

    // The first user-defined tool of that name counts, and only while it is switched on. The
    // spec is a copy: the store may change while the request is out.
    if (m_services.customTools) {
        const std::optional<CustomToolSpec> spec = m_services.customTools->spec(name);
        if (spec && spec->enabled) {
            CustomToolEnvironment environment;
            environment.network = m_services.web.network;
            co_return capToolOutput(co_await runCustomTool(*spec, inputJSON, environment));
        }
    }
    // Not capped.
    co_return unknownToolText(name);
}
