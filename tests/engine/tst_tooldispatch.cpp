/*
 * Runs tools through the engine and checks the text that comes back, what the stores hold
 * afterwards and which requests reached a fake web server. One group of tests calls a tool by name
 * straight through the view model; another scripts a model's replies, asks a question and reads
 * what the model was sent in return. A test that needs servers, a network manager or a tool store
 * creates them first, since the harness takes the dispatcher's services when it is built. Keys,
 * feature switches and scripted replies are set before the call or question that reads them. Two
 * last tests need no harness: they check how a tool call is recorded and how its signature is
 * formed.
 */
#include "airtableconnector.h"
#include "apppaths.h"
#include "customtoolstore.h"
#include "describemessages.h"
#include "engineharness.h"
#include "fakehttpserver.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "storagequeue.h"
#include "storedtoolcall.h"
#include "testdata.h"
#include "tooloutputcap.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QtTest>

namespace {

using StoredMemory = std::pair<QString, QString>;  // content, category raw value

// These texts are compared whole, so a changed word, arrow or dash in a connector's message fails
// the rows that use them.
const QString frappeText = QStringLiteral("Error: Frappe is not configured. Settings → Tools → ERP — Frappe.");
const QString notionText = QStringLiteral("Error: Notion is not configured. Settings → Tools → Notion.");
const QString airtableText = QStringLiteral("Error: Airtable is not configured. Settings → Tools → Airtable.");
const QString linearText = QStringLiteral("Error: Linear is not configured. Settings → Tools → Linear.");
// The conversation's knowledge store holds no base.
const QString noKnowledgeBase = QStringLiteral("Error: no knowledge base");

// The date tool at a fixed instant in Berlin, for a US English reader; every web service at
// `server` when one is given.
ToolDispatcher::Services fixedServices(const FakeHttpServer *server = nullptr, QNetworkAccessManager *network = nullptr)
{
    ToolDispatcher::Services services;
    // 12:03:22 UTC is 14:03:22 in Berlin, where summer time adds two hours in May; the date row
    // expects both forms in one answer.
    services.now = [] { return QDateTime::fromString(QStringLiteral("2024-05-01T12:03:22Z"), Qt::ISODate); };
    services.timeZone = QTimeZone("Europe/Berlin");
    // The US locale brings the 12-hour clock and the month before the day, whatever locale the
    // machine running the tests has.
    services.locale = QLocale(QStringLiteral("en_US"));
    // Without a server the web addresses stay as Services sets them, so tests that pass none must
    // not search the web or fetch a page that would really be requested.
    if (server) {
        const QUrl base(server->baseUrl());
        // All five services share one host, so only the path and the headers of a request tell
        // which of them the dispatcher chose.
        services.web.firecrawl = services.web.brave = services.web.serper = services.web.bing
            = services.web.instantAnswer = base;
        // This is a plain pointer. The tests declare the manager before the engine, so it is
        // destroyed after the engine that uses it.
        services.web.network = network;
    }
    return services;
}

// Calls the tool outside any question, so the list of tools offered to the model plays no part.
// Compare onlyOfferedToolsRun, which goes through a question.
QString run(EngineHarness &engine, const QString &name, const QString &input)
{
    // The tool runs as a coroutine. waitFor spins an event loop until it finishes, so network
    // replies can arrive while the test stands still here.
    return QCoro::waitFor(engine.viewModel->executeTool(name, input));
}

// A user-defined tool that reads one order from `server`, picking `path` from the reply.
CustomToolSpec orderTool(const FakeHttpServer &server, const QString &name = QStringLiteral("lookup_order"),
                         bool enabled = true, const QString &path = QStringLiteral("order.status"))
{
    CustomToolSpec spec;
    spec.name = name;
    spec.description = QStringLiteral("Looks up an order.");
    // The placeholder is filled with the argument of the same name, percent-encoded: the order "A
    // 7" is requested as /orders/A%207.
    spec.urlTemplate = server.baseUrl() + QStringLiteral("/orders/{order}");
    CustomToolSpec::Parameter order;
    // Must match the name between the braces of the template, and the key the tests send in the
    // arguments.
    order.name = QStringLiteral("order");
    spec.parameters = {order};
    // A dotted path steps into nested objects: "order.status" picks "shipped" out of
    // {"order":{"status":"shipped"}}.
    spec.responseJsonPath = path;
    spec.enabled = enabled;
    return spec;
}

// A store of the test's own, holding just `specs`.
std::unique_ptr<CustomToolStore> storeOf(const QList<CustomToolSpec> &specs)
{
    // Writes still queued by an earlier store must finish before the file is removed, or one of
    // them could bring it back. qFatal stands in for QVERIFY, which cannot be used in a function
    // that returns a value.
    if (!storageQueue().drain())
        qFatal("storage queue stuck");
    // Removed before the new store is built, so that tools saved by an earlier row cannot turn up
    // in it.
    QFile::remove(AppPaths::customToolsFile());
    auto store = std::make_unique<CustomToolStore>();
    // Order matters: the row with two tools of one name relies on both being kept and on the first
    // staying first.
    for (const CustomToolSpec &spec : specs)
        store->upsert(spec);
    return store;
}

// The texts in store order. Comparing the whole list also catches an entry that a failed call
// should not have left behind.
QStringList todoTexts(const TodoStore &store)
{
    QStringList texts;
    for (const Todo &todo : store.todos())
        texts.append(todo.text);
    return texts;
}

// Keeps just the content and the category of each memory, the two values a tool call decides, so
// that a row can state its expected memories in full.
QList<StoredMemory> storedMemories(const MemoryStore &store)
{
    QList<StoredMemory> memories;
    for (const Memory &memory : store.memories())
        memories.append({memory.content, MemoryCategories::rawValue(memory.category)});
    return memories;
}

}  // namespace

// Qt Test runs the private slots as tests, and calls a slot whose name ends in "_data" first to
// fill the rows for the test it is named after. A test slot runs once for each of its rows, with
// the row's values read by QFETCH.
class TestToolDispatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Called once before the first test; if it fails, Qt Test runs none of the others.
    void initTestCase()
    {
        prepareEngineTests();
    }

    // Every built-in name with good, missing and malformed arguments, and what it left in the
    // stores. No feature is switched on: the dispatcher itself checks none.
    void builtinTools_data()
    {
        // The values of a row are streamed in the order of these columns, and QFETCH must name the
        // same column with the same type, so a new column needs a change in each row and in the
        // test.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("todos");
        QTest::addColumn<QList<StoredMemory>>("memories");

        // The clock time is local, 2:03:22 PM, while the bracketed time stays in UTC. The
        // character before "PM" is a narrow no-break space (U+202F), not an ordinary one, and the
        // comparison notices the difference.
        const QString berlin = QStringLiteral(
            "Wednesday, May 1, 2024 at 2:03:22\u202fPM (2024-05-01T12:03:22Z) — Timezone: Europe/Berlin");
        QTest::newRow("date") << "get_datetime"
                              << "{}" << berlin << QStringList() << QList<StoredMemory>();
        // The tool takes no arguments, so text that is not JSON must not turn into an error.
        QTest::newRow("date reads no arguments") << "get_datetime"
                                                 << "not json" << berlin << QStringList() << QList<StoredMemory>();

        // The caret is a power here, giving 1024; read as the C++ operator it would give 8.
        QTest::newRow("calculate") << "calculate"
                                   << "{\"expression\":\"2^10\"}"
                                   << "1024" << QStringList() << QList<StoredMemory>();
        // Division is real, not integer: (1+2)/4 is 0.75 where integer division would give 0.
        // Spaces around the expression do no harm.
        QTest::newRow("calculate a fraction") << "calculate"
                                              << "{\"expression\":\" (1+2)/4 \"}"
                                              << "0.75" << QStringList() << QList<StoredMemory>();
        QTest::newRow("calculate without expression")
            << "calculate"
            << "{\"expr\":\"1+1\"}"
            << "Error: missing 'expression' parameter" << QStringList() << QList<StoredMemory>();
        // JSON that breaks off is treated like an object without the key, so the model gets the
        // same message as in the row above.
        QTest::newRow("calculate with malformed arguments")
            << "calculate"
            << "{\"expression\":"
            << "Error: missing 'expression' parameter" << QStringList() << QList<StoredMemory>();
        // The message quotes the expression exactly as sent, outer spaces included.
        QTest::newRow("calculate a letter")
            << "calculate"
            << "{\"expression\":\" 2*x \"}"
            << "Error: invalid expression ' 2*x '" << QStringList() << QList<StoredMemory>();
        // A well-formed expression without a value gets another message than one with a letter in
        // it: the first could not be evaluated, the second is invalid.
        QTest::newRow("calculate by zero")
            << "calculate"
            << "{\"expression\":\"1/0\"}"
            << "Error: could not evaluate '1/0'" << QStringList() << QList<StoredMemory>();

        // The text of a to-do is not trimmed: its outer spaces show in the answer and are stored.
        // Memories behave differently, see below.
        QTest::newRow("to-do") << "create_todo"
                               << "{\"text\":\" buy milk \"}"
                               << "Added todo: \" buy milk \"" << QStringList{QStringLiteral(" buy milk ")}
                               << QList<StoredMemory>();
        // An empty text counts as a missing one, and nothing is stored.
        QTest::newRow("to-do without text")
            << "create_todo"
            << "{\"text\":\"\"}"
            << "Error: missing 'text' parameter" << QStringList() << QList<StoredMemory>();
        // This is valid JSON but not an object, so there is no "text" to find.
        QTest::newRow("to-do with malformed arguments")
            << "create_todo"
            << "[\"buy milk\"]"
            << "Error: missing 'text' parameter" << QStringList() << QList<StoredMemory>();

        // Content is trimmed before it is stored and quoted, here losing two spaces and a line
        // break. The category is matched without regard to case and stored in its raw form, so
        // "Preference" becomes "preference".
        QTest::newRow("memory") << "save_memory"
                                << "{\"content\":\"  Likes green tea\\n\",\"category\":\"Preference\"}"
                                << "Saved to memory: \"Likes green tea\" [preference]" << QStringList()
                                << QList<StoredMemory>{
                                       {QStringLiteral("Likes green tea"), QStringLiteral("preference")}};
        // A category that is not a string does not fail the call; the memory is saved as a "fact".
        QTest::newRow("memory of no category")
            << "save_memory"
            << "{\"content\":\"Works in Porto\",\"category\":3}"
            << "Saved to memory: \"Works in Porto\" [fact]" << QStringList()
            << QList<StoredMemory>{{QStringLiteral("Works in Porto"), QStringLiteral("fact")}};
        // Blank content is empty once trimmed, and is then refused as missing.
        QTest::newRow("memory without content")
            << "save_memory"
            << "{\"content\":\"  \"}"
            << "Error: missing 'content' parameter" << QStringList() << QList<StoredMemory>();
        QTest::newRow("memory with malformed arguments")
            << "save_memory"
            << ""
            << "Error: missing 'content' parameter" << QStringList() << QList<StoredMemory>();

        // The tool's name is passed as an argument of "%s" because addRow reads its first
        // parameter as a printf format. One argument object serves the whole group; keys a tool
        // does not read are ignored.
        for (const char *name : {"kb_read_file", "kb_search", "kb_list"})
            QTest::addRow("%s", name) << name << "{\"query\":\"q\",\"path\":\"p\"}" << noKnowledgeBase << QStringList()
                                      << QList<StoredMemory>();
        // The arguments are filled in so that the missing configuration is what stops the call.
        // The writing tools are in the list too and end with the same message as the reading ones.
        for (const char *name : {"frappe_list", "frappe_get", "frappe_update", "frappe_add_tag", "frappe_remove_tag"})
            QTest::addRow("%s", name) << name
                                      << "{\"doctype\":\"Issue\",\"name\":\"1\",\"tag\":\"t\",\"fields\":{\"a\":1}}"
                                      << frappeText << QStringList() << QList<StoredMemory>();
        for (const char *name : {"notion_search", "notion_get_page", "notion_query_database"})
            QTest::addRow("%s", name) << name << "{\"query\":\"q\",\"page_id\":\"p\",\"database_id\":\"d\"}"
                                      << notionText << QStringList() << QList<StoredMemory>();
        for (const char *name :
             {"airtable_list_bases", "airtable_list_tables", "airtable_list_records", "airtable_get_record"})
            QTest::addRow("%s", name) << name << "{\"base_id\":\"b\",\"table\":\"t\",\"record_id\":\"r\"}"
                                      << airtableText << QStringList() << QList<StoredMemory>();
        for (const char *name : {"linear_search_issues", "linear_get_issue", "linear_list_projects"})
            QTest::addRow("%s", name) << name << "{\"query\":\"q\",\"identifier\":\"ENG-1\"}" << linearText
                                      << QStringList() << QList<StoredMemory>();

        // Names are compared with their letter case, and the answer repeats the name as it was
        // sent. The empty to-do list shows that the built-in tool did not run after all.
        QTest::newRow("a built-in name in another case")
            << "Create_Todo"
            << "{\"text\":\"x\"}"
            << "Unknown tool: Create_Todo" << QStringList() << QList<StoredMemory>();
        QTest::newRow("a name of no tool") << "lookup_weather"
                                           << "{}"
                                           << "Unknown tool: lookup_weather" << QStringList() << QList<StoredMemory>();
        // The prefix is still there with nothing after it, so the expected text ends in a space.
        QTest::newRow("an empty name") << ""
                                       << "{}"
                                       << "Unknown tool: " << QStringList() << QList<StoredMemory>();
    }
    void builtinTools()
    {
        QFETCH(QString, name);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, todos);
        QFETCH(QList<StoredMemory>, memories);
        // Each row gets a new engine, so the to-do list can be compared whole, without entries
        // from the rows before.
        EngineHarness engine(fixedServices());
        // Whatever memories the harness starts with are cleared, so that the list compared below
        // holds only what this call saved.
        engine.memories.setMemories({});

        // The call has to finish before the stores are read. A failed QCOMPARE leaves the function
        // at once, so the stores are not compared when the answer is already wrong.
        QCOMPARE(run(engine, name, input), expected);
        QCOMPARE(todoTexts(engine.todos), todos);
        QCOMPARE(storedMemories(engine.memories), memories);
    }

    // Each search key reaches its own service, read from the settings as the call begins; the
    // first key set decides.
    void webSearchKeys_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("path");
        // A bare string literal streamed into a row becomes a QString, so values for these columns
        // must be written as QByteArray.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("headerValue");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Four services name the parts of a hit differently (title or name, url or link,
        // description or snippet), yet all must come out as this one text: heading, bold title,
        // snippet and address.
        const QString hit
            = QStringLiteral("Search results for \"porto\":\n\n**Porto**\nA city.\nhttps://porto.example");
        QTest::newRow("brave") << "brave"
                               << "/res/v1/web/search" << QByteArray("X-Subscription-Token") << QByteArray("key-1")
                               << QByteArray("{\"web\":{\"results\":[{\"title\":\"Porto\",\"url\":\"https://"
                                             "porto.example\",\"description\":\"A city.\"}]}}")
                               << hit;
        QTest::newRow("serper") << "serper"
                                << "/search" << QByteArray("X-API-KEY") << QByteArray("key-1")
                                << QByteArray("{\"organic\":[{\"title\":\"Porto\",\"link\":\"https://"
                                              "porto.example\",\"snippet\":\"A city.\"}]}")
                                << hit;
        QTest::newRow("bing") << "bing"
                              << "/v7.0/search" << QByteArray("Ocp-Apim-Subscription-Key") << QByteArray("key-1")
                              << QByteArray("{\"webPages\":{\"value\":[{\"name\":\"Porto\",\"url\":\"https://"
                                            "porto.example\",\"snippet\":\"A city.\"}]}}")
                              << hit;
        // This service gets its key as a bearer token, so the expected header value is longer than
        // the key itself.
        QTest::newRow("firecrawl") << "firecrawl"
                                   << "/v1/search" << QByteArray("Authorization") << QByteArray("Bearer key-1")
                                   << QByteArray("{\"data\":[{\"title\":\"Porto\",\"url\":\"https://"
                                                 "porto.example\",\"description\":\"A city.\"}]}")
                                   << hit;
        // With no key the question goes to the instant-answer service at the root path. There is
        // no key header to check, so both header columns are empty, and an abstract is introduced
        // as "Summary:" instead of as a list of hits.
        QTest::newRow("no key") << ""
                                << "/" << QByteArray() << QByteArray()
                                << QByteArray("{\"AbstractText\":\"Porto is a city.\"}")
                                << QStringLiteral("Summary: Porto is a city.");
    }
    void webSearchKeys()
    {
        QFETCH(QString, setting);
        QFETCH(QString, path);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, headerValue);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeHttpServer server;
        QNetworkAccessManager network;
        EngineHarness engine(fixedServices(&server, &network));
        // The key is set after the engine is built, so the row passes only if the dispatcher looks
        // at the settings later than that. The "no key" row matches no branch and leaves the
        // settings alone.
        if (setting == QLatin1String("brave"))
            engine.settings.setBraveSearchApiKey(QStringLiteral("key-1"));
        else if (setting == QLatin1String("serper"))
            engine.settings.setSerperApiKey(QStringLiteral("key-1"));
        else if (setting == QLatin1String("bing"))
            engine.settings.setBingSearchApiKey(QStringLiteral("key-1"));
        else if (setting == QLatin1String("firecrawl"))
            engine.settings.setFirecrawlApiKey(QStringLiteral("key-1"));
        server.enqueue(path, FakeResponse::reply(200, reply));

        QCOMPARE(run(engine, QStringLiteral("web_search"), QStringLiteral("{\"query\":\"porto\"}")), expected);
        // Exactly one request: the service chosen is the only one asked.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path(), path);
        // The "no key" row names no header, so there is nothing to compare.
        if (!header.isEmpty())
            QCOMPARE(server.requests().first().header(header), headerValue);
    }

    // Makes the same call twice on one engine and saves a key in between. The second call must go
    // to another service, so the choice cannot have been kept from the first call or from the
    // engine's construction.
    void aKeySavedCountsFromTheNextCall()
    {
        FakeHttpServer server;
        QNetworkAccessManager network;
        EngineHarness engine(fixedServices(&server, &network));
        // The two replies wait under different paths, and their shapes differ as well: the first
        // holds "Answer", the second an "answerBox" next to an empty list of hits. Each yields its
        // own wording around the same 42.
        server.enqueue(QStringLiteral("/"), FakeResponse::reply(200, "{\"Answer\":\"42\"}"));
        server.enqueue(QStringLiteral("/search"),
                       FakeResponse::reply(200, "{\"answerBox\":{\"answer\":\"42\"},\"organic\":[]}"));
        const QString input = QStringLiteral("{\"query\":\"q\"}");

        QCOMPARE(run(engine, QStringLiteral("web_search"), input), QStringLiteral("Direct answer: 42"));
        engine.settings.setSerperApiKey(QStringLiteral("key-2"));
        QCOMPARE(run(engine, QStringLiteral("web_search"), input),
                 QStringLiteral("Search results for \"q\":\n\n**Answer:** 42"));
        QCOMPARE(server.requests().size(), 2);
        // Index 1 is the second request, the one made after the key was saved.
        QCOMPARE(server.requests().at(1).header("X-API-KEY"), QByteArray("key-2"));
    }

    // The dispatcher adds no cap to the web tools: five long hits reach the model whole.
    void webSearchIsNotCappedHere()
    {
        FakeHttpServer server;
        QNetworkAccessManager network;
        EngineHarness engine(fixedServices(&server, &network));
        engine.settings.setBraveSearchApiKey(QStringLiteral("k"));
        // Five snippets of 10000 characters are exactly 50000, so with titles and addresses added
        // an uncapped result must be longer than that.
        const QString snippet(10000, u'x');
        QJsonArray results;
        for (int i = 0; i < 5; ++i) {
            results.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("T%1").arg(i)},
                                       {QStringLiteral("url"), QStringLiteral("https://t%1.example").arg(i)},
                                       {QStringLiteral("description"), snippet}});
        }
        const QJsonObject body{{QStringLiteral("web"), QJsonObject{{QStringLiteral("results"), results}}}};
        server.enqueue(FakeResponse::reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));

        const QString result = run(engine, QStringLiteral("web_search"), QStringLiteral("{\"query\":\"q\"}"));
        QVERIFY(result.size() > 50000);
        // The word cannot come from the hits, which hold only short titles, addresses and runs of
        // "x", so finding it would mean a cap had left its note.
        QVERIFY(!result.contains(QStringLiteral("truncated")));
        // The last hit has i = 4. Its full snippet and address at the very end show that nothing
        // was cut from the tail or from the final hit.
        QVERIFY(result.endsWith(snippet + QStringLiteral("\nhttps://t4.example")));
    }

    void webFetch_data()
    {
        QTest::addColumn<QString>("firecrawlKey");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        // Tags are dropped and the text is kept. The content type names no charset, and the
        // accented letter must still be read as UTF-8.
        QTest::newRow("directly") << ""
                                  << "/page" << QByteArray("<p>Olá <b>Porto</b></p>") << QByteArray("text/html")
                                  << "Olá Porto";
        // With a key the page itself is not requested; its address goes to the scrape service, and
        // the markdown in the reply is handed on unchanged, heading sign included.
        QTest::newRow("through Firecrawl") << "fc-key"
                                           << "/v1/scrape" << QByteArray("{\"data\":{\"markdown\":\"# Olá\"}}")
                                           << QByteArray("application/json") << "# Olá";
    }
    void webFetch()
    {
        QFETCH(QString, firecrawlKey);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        FakeHttpServer server;
        QNetworkAccessManager network;
        EngineHarness engine(fixedServices(&server, &network));
        // The first row sets an empty key, which must count as having none.
        engine.settings.setFirecrawlApiKey(firecrawlKey);
        server.enqueue(path, FakeResponse::reply(200, reply, contentType));

        // The address is built at run time because it contains the fake server's own base address.
        // It is the same page in both rows, and only the key decides which path is requested.
        const QJsonObject input{{QStringLiteral("url"), server.url(QStringLiteral("/page")).toString()}};
        QCOMPARE(run(engine, QStringLiteral("web_fetch"), QString::fromUtf8(QJsonDocument(input).toJson())), expected);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path(), path);
        if (!firecrawlKey.isEmpty())
            QCOMPARE(server.requests().first().header("Authorization"), "Bearer " + firecrawlKey.toUtf8());
    }

    // No server is given because the scheme alone must settle the matter: the call ends with a
    // message that repeats the address.
    void webFetchRefusesOtherSchemes()
    {
        EngineHarness engine(fixedServices());
        QCOMPARE(run(engine, QStringLiteral("web_fetch"), QStringLiteral("{\"url\":\"file:///etc/passwd\"}")),
                 QStringLiteral("Error fetching file:///etc/passwd: Only http and https addresses can be fetched."));
    }

    // A name that is not built in goes to the first user-defined tool of that name, when that
    // one is switched on; the result is capped.
    void userDefinedTools_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("stored");  // name, then "on" or "off", for each tool
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("switched on") << "lookup_order" << QStringList{"lookup_order", "on"} << "order.status"
                                     << "shipped" << 1;
        // A path that leads nowhere is reported by the tool as a JSON object, and that text is the
        // result. The request count is 1 because the reply has to arrive before the path can be
        // tried.
        QTest::newRow("its error object") << "lookup_order" << QStringList{"lookup_order", "on"} << "order.eta"
                                          << "{\"error\":\"responseJsonPath 'order.eta' not found in response.\"}" << 1;
        // The expected text is made with the cap function itself, so this row follows if the limit
        // changes, as long as it applies to 40000 characters.
        QTest::newRow("a long result is capped") << "lookup_order" << QStringList{"lookup_order", "on"} << "order.notes"
                                                 << capToolOutput(QString(40000, u'n')) << 1;
        QTest::newRow("switched off") << "lookup_order" << QStringList{"lookup_order", "off"} << "order.status"
                                      << "Unknown tool: lookup_order" << 0;
        // The search stops at the first tool of the name. As that one is off, the second is not
        // tried, although it is on.
        QTest::newRow("the first of two names counts")
            << "lookup_order" << QStringList{"lookup_order", "off", "lookup_order", "on"} << "order.status"
            << "Unknown tool: lookup_order" << 0;
        QTest::newRow("another letter case") << "Lookup_Order" << QStringList{"lookup_order", "on"} << "order.status"
                                             << "Unknown tool: Lookup_Order" << 0;
        // The arguments sent hold "order" but no "expression", so the built-in tool complains; the
        // stored tool would have answered "shipped" after one request.
        QTest::newRow("a built-in name wins") << "calculate" << QStringList{"calculate", "on"} << "order.status"
                                              << "Error: missing 'expression' parameter" << 0;
    }
    void userDefinedTools()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, stored);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        FakeHttpServer server;
        QNetworkAccessManager network;
        // The reply has a status and long notes but no "eta", which is what the row with the error
        // object relies on.
        const QJsonObject order{{"status", "shipped"}, {"notes", QString(40000, u'n')}};
        server.enqueue(FakeResponse::reply(200, QJsonDocument(QJsonObject{{"order", order}}).toJson()));
        QList<CustomToolSpec> specs;
        // Reads the list two at a time, a name and then its switch, so four strings give two
        // tools. The condition i + 1 < size keeps the second access within the list.
        for (qsizetype i = 0; i + 1 < stored.size(); i += 2)
            specs.append(orderTool(server, stored.at(i), stored.at(i + 1) == QLatin1String("on"), path));
        const std::unique_ptr<CustomToolStore> store = storeOf(specs);
        ToolDispatcher::Services services = fixedServices(&server, &network);
        // The dispatcher gets a plain pointer. The store is declared before the engine and so
        // outlives it.
        services.customTools = store.get();
        EngineHarness engine(services);

        QCOMPARE(run(engine, name, QStringLiteral("{\"order\":\"A 7\"}")), expected);
        QCOMPARE(server.requests().size(), requests);
        // The space in "A 7" arrives as %20. The target is compared because it still holds the
        // percent-encoding. Rows without a request have no first entry to look at.
        if (requests > 0)
            QCOMPARE(server.requests().first().target, QByteArray("/orders/A%207"));
    }

    // In a question the enabled tools are offered while their feature is on; the bar says the
    // assistant is thinking while one runs, and its reply goes back to the model.
    void aUserToolInAQuestion_data()
    {
        QTest::addColumn<bool>("featureOn");
        QTest::addColumn<QString>("result");
        QTest::newRow("feature on") << true << "shipped";
        QTest::newRow("feature off") << false << "Unknown tool: lookup_order";
    }
    void aUserToolInAQuestion()
    {
        QFETCH(bool, featureOn);
        QFETCH(QString, result);
        FakeHttpServer server;
        QNetworkAccessManager network;
        server.enqueue(FakeResponse::reply(200, "{\"order\":{\"status\":\"shipped\"}}"));
        // The second tool is switched off, so it must not be offered even while the feature is on.
        const std::unique_ptr<CustomToolStore> store
            = storeOf({orderTool(server), orderTool(server, QStringLiteral("file_note"), false)});
        ToolDispatcher::Services services = fixedServices(&server, &network);
        services.customTools = store.get();
        EngineHarness engine(services);
        engine.labs.setEnabled(Labs::Feature::customTools, featureOn);
        // The tools offered to the model come from this list, while the dispatcher finds the one
        // to run in services.customTools. Both must be filled from the same store for a call to
        // succeed.
        engine.customTools = store->toolDefinitions();
        // The script calls the tool in both rows, also when it was not offered, as a model might.
        // The second scripted reply answers the request that carries the tool's result.
        engine.service->enqueue(
            ScriptedReply().toolCall(QStringLiteral("c1"), QStringLiteral("lookup_order"), "{\"order\":\"A-7\"}"));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("It has shipped.")));

        engine.ask(QStringLiteral("Where is order A-7?"));
        // The requests and states are complete only once the whole exchange has ended, so nothing
        // is read before this.
        QVERIFY(engine.waitUntilIdle());
        QStringList offered;
        for (const AIToolDefinition &tool : engine.service->requests().first().tools)
            offered.append(tool.name);
        QCOMPARE(offered.contains(QStringLiteral("lookup_order")), featureOn);
        QVERIFY(!offered.contains(QStringLiteral("file_note")));
        // Request 0 carries the question and request 1 repeats the conversation with the tool's
        // result as its last message, for example "tool c1: shipped".
        QCOMPARE(describeMessages(engine.service->requests().at(1).messages).last(),
                 QStringLiteral("tool c1: ") + result);
        // With the feature off the tool is still in the store and switched on, so the missing
        // request shows that not being offered is enough to stop it.
        QCOMPARE(server.requests().size(), featureOn ? 1 : 0);
        // The thinking label is a passing state that is gone once the engine is idle, so the
        // recorded history is searched instead of the current state. It is expected in both rows,
        // even when the call is refused.
        const bool labelled = std::any_of(engine.states.cbegin(), engine.states.cend(), [](const BarState &state) {
            return state == BarState::loading(QStringLiteral("Thinking\u2026"));
        });
        QVERIFY(labelled);
    }

    // In a question, only the tools offered for it run; the model gets "Unknown tool: " for any
    // other name, and nothing happens.
    void onlyOfferedToolsRun_data()
    {
        QTest::addColumn<bool>("todosOn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("todos");
        QTest::newRow("to-do offered") << true << "create_todo"
                                       << "{\"text\":\"call Ana\"}"
                                       << "Added todo: \"call Ana\"" << QStringList{QStringLiteral("call Ana")};
        QTest::newRow("to-do not offered") << false << "create_todo"
                                           << "{\"text\":\"call Ana\"}"
                                           << "Unknown tool: create_todo" << QStringList();
        // Called directly, this tool says that Frappe is not configured. In a question it is not
        // offered, so the model gets the same answer as for a name that does not exist.
        QTest::newRow("ERP write without its connector")
            << true << "frappe_update"
            << "{\"doctype\":\"Issue\",\"name\":\"1\",\"fields\":{\"priority\":\"High\"}}"
            << "Unknown tool: frappe_update" << QStringList();
        // The same holds here: a direct call answers "Error: no knowledge base", a question
        // answers as for an unknown name.
        QTest::newRow("knowledge tool without a base") << true << "kb_search"
                                                       << "{\"query\":\"q\"}"
                                                       << "Unknown tool: kb_search" << QStringList();
        // The calculator is offered without any feature being switched on.
        QTest::newRow("core tool") << false << "calculate"
                                   << "{\"expression\":\"6*7\"}"
                                   << "42" << QStringList();
    }
    void onlyOfferedToolsRun()
    {
        QFETCH(bool, todosOn);
        QFETCH(QString, name);
        QFETCH(QString, input);
        QFETCH(QString, result);
        QFETCH(QStringList, todos);
        EngineHarness engine(fixedServices());
        // Set before the question is asked, because the tools offered go out with the first
        // request.
        engine.labs.setEnabled(Labs::Feature::todos, todosOn);
        engine.service->enqueue(ScriptedReply().toolCall(QStringLiteral("c1"), name, input));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Done.")));

        engine.ask(QStringLiteral("go"));
        QVERIFY(engine.waitUntilIdle());
        // A refused call does not end the exchange: its message goes back to the model, which is
        // then asked a second time.
        QCOMPARE(engine.service->streamCount(), 2);
        QCOMPARE(describeMessages(engine.service->requests().at(1).messages).last(),
                 QStringLiteral("tool c1: ") + result);
        QCOMPARE(todoTexts(engine.todos), todos);
    }

    // A question about a ticket: the model reads it, with the customer's e-mails, from the site
    // the settings name, then tries to close it, which only a person may do.
    void aTicketInAQuestion()
    {
        FakeHttpServer site;
        // The ticket and its e-mails are queued under their own paths, so each read gets the
        // matching reply in whichever order the two are made.
        site.enqueue(QStringLiteral("/api/resource/Issue/ISS-0042"),
                     FakeResponse::reply(200, TestData::read(QStringLiteral("frappe/issue.json"))));
        site.enqueue(QStringLiteral("/api/resource/Communication"),
                     FakeResponse::reply(200, TestData::read(QStringLiteral("frappe/communications.json"))));
        // No server is passed in because the ticket site is found through the settings below, not
        // through the dispatcher's web services.
        EngineHarness engine(fixedServices());
        engine.labs.setEnabled(Labs::Feature::connectors, true);
        engine.settings.setFrappeBaseURL(site.baseUrl());
        engine.settings.setFrappeApiKey(QStringLiteral("key-1"));
        engine.settings.setFrappeApiSecret(QStringLiteral("secret-1"));
        engine.service->enqueue(
            ScriptedReply().toolCall(QStringLiteral("c1"), QStringLiteral("frappe_get"),
                                     QStringLiteral("{\"doctype\":\"Issue\",\"name\":\"ISS-0042\"}")));
        engine.service->enqueue(ScriptedReply().toolCall(
            QStringLiteral("c2"), QStringLiteral("frappe_update"),
            QStringLiteral("{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":{\"status\":\"Closed\"}}")));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Ana's invoice PDF is empty; close it yourself.")));

        engine.ask(QStringLiteral("What does ISS-0042 say? Close it."));
        QVERIFY(engine.waitUntilIdle());
        // Three requests to the model: the question, the one with the ticket and the one with the
        // refused change.
        QCOMPARE(engine.service->streamCount(), 3);
        const std::optional<ChatThread> chat = engine.savedChat(engine.activeChatId());
        // The chat is an optional value, and this check must come before it is dereferenced below.
        QVERIFY(chat);
        // Results are looked up by the text of the message that holds them, such as
        // "[frappe_get]". Each tool is called once here; a second result under the same text would
        // replace the first.
        QMap<QString, QString> results;
        for (const StoredMessage &message : chat->messages) {
            for (const ToolResult &result : message.toolResults)
                results.insert(message.content, result.output);
        }
        // Only the start of the thread is compared, since the rest comes from the test data. On
        // failure the full result is printed.
        QVERIFY2(results.value(QStringLiteral("[frappe_get]"))
                     .contains(QStringLiteral("\n\nEmail thread (oldest first):\n[2024-03-05 09:41] Customer "
                                              "<ana@harbour.example>: Hello,\nthe PDF of invoice")),
                 qPrintable(results.value(QStringLiteral("[frappe_get]"))));
        // The model is told why the change was refused and that nothing was altered, so it can
        // pass this on; its last message does so.
        QCOMPARE(results.value(QStringLiteral("[frappe_update]")),
                 QStringLiteral("Not allowed: changing a ticket's status is reserved for a human — change it in "
                                "Frappe directly. No changes were made."));
        QCOMPARE(chat->messages.last().content, QStringLiteral("Ana's invoice PDF is empty; close it yourself."));
        // Two reads, no write.
        QCOMPARE(site.requests().size(), 2);
        // Key and secret travel together in one header, joined by a colon after the word "token".
        QCOMPARE(site.requests().at(0).header("Authorization"), QByteArray("token key-1:secret-1"));
    }

    // One question across the workspace tools: each reaches its service at the API root the
    // settings name, with its own key; the base list is answered by the dispatcher itself.
    void aQuestionAcrossTheWorkspace()
    {
        // One server for each service, so a request sent to the wrong root would not show up where
        // it is looked for.
        FakeHttpServer notion;
        FakeHttpServer airtable;
        FakeHttpServer linear;
        notion.enqueue(QStringLiteral("/v1/search"),
                       FakeResponse::reply(200, TestData::read(QStringLiteral("notion/search.json"))));
        airtable.enqueue(QStringLiteral("/v0/meta/bases"),
                         FakeResponse::reply(200, TestData::read(QStringLiteral("airtable/bases.json"))));
        linear.enqueue(QStringLiteral("/graphql"),
                       FakeResponse::reply(200, TestData::read(QStringLiteral("linear/issue.json"))));
        EngineHarness engine(fixedServices());
        engine.labs.setEnabled(Labs::Feature::connectors, true);
        // The API roots are kept in the defaults and the keys in the settings; both must be in
        // place before the question, along with the connectors feature.
        engine.defaults.setString(NotionConnector::apiRootKey, notion.baseUrl());
        engine.defaults.setString(AirtableConnector::apiRootKey, airtable.baseUrl());
        engine.defaults.setString(LinearConnector::apiRootKey, linear.baseUrl());
        engine.settings.setNotionApiKey(QStringLiteral("ntn-1"));
        engine.settings.setAirtableApiKey(QStringLiteral("pat-1"));
        engine.settings.setLinearApiKey(QStringLiteral("lin-1"));
        // One reply asks for three tools at once. The base list is sent an empty argument text,
        // which must do because that tool needs no arguments.
        engine.service->enqueue(ScriptedReply()
                                    .toolCall(QStringLiteral("c1"), QStringLiteral("notion_search"),
                                              QStringLiteral("{\"query\":\"launch\"}"))
                                    .toolCall(QStringLiteral("c2"), QStringLiteral("airtable_list_bases"), QString())
                                    .toolCall(QStringLiteral("c3"), QStringLiteral("linear_get_issue"),
                                              QStringLiteral("{\"identifier\":\"ENG-123\"}")));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("The launch plan, two bases and ENG-123.")));

        engine.ask(QStringLiteral("What do we have on the launch?"));
        QVERIFY(engine.waitUntilIdle());
        const QStringList described = describeMessages(engine.service->requests().at(1).messages);
        // The next request ends with one message for each call, in the order of the calls. With
        // five messages in all, for example, the results would start at index 2.
        const QStringList results = described.mid(described.size() - 3);
        // Only the opening of each result is fixed here; what follows is taken from the test data.
        QVERIFY2(results.at(0).startsWith(QStringLiteral("tool c1: Notion search results for \"launch\":\n\n[")),
                 qPrintable(results.at(0)));
        QVERIFY2(results.at(1).startsWith(QStringLiteral("tool c2: Airtable bases:\n\n[")), qPrintable(results.at(1)));
        QVERIFY2(results.at(2).startsWith(QStringLiteral("tool c3: Linear issue ENG-123:\n\n{")),
                 qPrintable(results.at(2)));
        QCOMPARE(notion.requests().first().header("Authorization"), QByteArray("Bearer ntn-1"));
        QCOMPARE(airtable.requests().first().header("Authorization"), QByteArray("Bearer pat-1"));
        // Linear expects the bare key, without the "Bearer" that the other two put before theirs.
        QCOMPARE(linear.requests().first().header("Authorization"), QByteArray("lin-1"));
    }

    // The record of a call keeps its arguments only when their text is a JSON object; nested
    // values stay whole.
    void storedCall_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QJsonObject>("stored");
        // Number, boolean and null keep their types; the key with the null value stays in the
        // record instead of being dropped.
        QTest::newRow("object") << "{\"query\":\"q\",\"limit\":5,\"exact\":true,\"none\":null}"
                                << QJsonObject{{QStringLiteral("query"), QStringLiteral("q")},
                                               {QStringLiteral("limit"), 5},
                                               {QStringLiteral("exact"), true},
                                               {QStringLiteral("none"), QJsonValue::Null}};
        QTest::newRow("nested values")
            << "{\"filters\":[[\"a\",\"=\",1]],\"fields\":{\"x\":{\"y\":[]}}}"
            << QJsonObject{
                   {QStringLiteral("filters"), QJsonArray{QJsonArray{QStringLiteral("a"), QStringLiteral("="), 1}}},
                   {QStringLiteral("fields"),
                    QJsonObject{{QStringLiteral("x"), QJsonObject{{QStringLiteral("y"), QJsonArray()}}}}}};
        // An array is valid JSON but has no argument names, so the record gets an empty object, as
        // it does for text that cannot be parsed.
        QTest::newRow("array") << "[1,2]" << QJsonObject();
        QTest::newRow("empty") << "" << QJsonObject();
        QTest::newRow("not JSON") << "{query: q}" << QJsonObject();
        // A lone string is the same case as the array: valid JSON, but not an object.
        QTest::newRow("a single value") << "\"q\"" << QJsonObject();
    }
    void storedCall()
    {
        QFETCH(QString, input);
        QFETCH(QJsonObject, stored);
        const AIToolCall call{QStringLiteral("call-1"), QStringLiteral("kb_search"), input, QStringLiteral("sig")};
        // Only the arguments depend on whether their text can be read. The id, name and thinking
        // signature are carried over in every row.
        const ToolCall record = storedToolCall(call);
        QCOMPARE(record.id, call.id);
        QCOMPARE(record.name, call.name);
        QCOMPARE(record.thinkingSignature, call.thinkingSignature);
        // The recorded input is turned back into JSON first, so nested values can be compared with
        // the row as a whole.
        QCOMPARE(toJson(record.input), stored);
    }

    // Signatures compare the argument text as sent: order and white space count.
    void signatures()
    {
        const auto signature = [](const char *name, const char *input) {
            // The signature is the name, a bar and the argument text. The id is not part of it, so
            // a repeated call is recognised although it arrives under a new id.
            return CommandBarViewModel::toolCallSignature(
                AIToolCall{QStringLiteral("id"), QString::fromUtf8(name), QString::fromUtf8(input), std::nullopt});
        };
        QCOMPARE(signature("calculate", "{\"expression\":\"1+1\"}"),
                 QStringLiteral("calculate|{\"expression\":\"1+1\"}"));
        QCOMPARE(signature("web_search", "{\"a\":1,\"b\":2}"), signature("web_search", "{\"a\":1,\"b\":2}"));
        // The same keys and values in another order make a different signature, since the text is
        // not parsed.
        QVERIFY(signature("web_search", "{\"a\":1,\"b\":2}") != signature("web_search", "{\"b\":2,\"a\":1}"));
        QVERIFY(signature("web_search", "{\"a\":1}") != signature("web_search", "{ \"a\": 1 }"));
        // Equal arguments are not enough: the tool's name counts as well.
        QVERIFY(signature("web_search", "{}") != signature("web_fetch", "{}"));
    }
};

// Supplies main with an application object, which the event loops and network calls above need.
// The moc output is included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_MAIN(TestToolDispatch)
#include "tst_tooldispatch.moc"
