/*
 * Pins the one-line summary and the tooltip produced for a tool call. Each data row holds a call
 * with both expected strings, and the two static functions of ToolActivityRow are compared with
 * them in full. The summary picks its wording by tool name and shortens long arguments, while the
 * tooltip lists the arguments line by line in key order. Further tests cover the text made from
 * filters, the presence of wording for each built-in tool, and the key order itself.
 */
#include "builtintool.h"
#include "toolactivityrow.h"

#include <QTest>

namespace {

const QString ldquo = QStringLiteral("\u201C");
const QString rdquo = QStringLiteral("\u201D");
const QString dash = QStringLiteral("\u2014");
const QString ellipsis = QStringLiteral("\u2026");

// For a shortened argument the callers pass the ellipsis in as part of the text, so it is expected
// inside the closing mark.
QString quote(const QString &text)
{
    return ldquo + text + rdquo;
}

// The id is the same for every call, since the expected strings depend only on the name and the
// input.
ToolCall call(const QString &name, const AnyCodable::Object &input = {})
{
    return ToolCall{QStringLiteral("call-1"), name, input, std::nullopt};
}

// 41 user-perceived characters: Devanagari syllables of two code points each.
const QString longHindi = QString(QStringLiteral("\u0915\u093F")).repeated(41);
// Forty characters but 80 code units. A cut at 40 code units would keep only 20 syllables and fail
// the comparison.
const QString fortyHindi = QString(QStringLiteral("\u0915\u093F")).repeated(40);
// 26 letters, 10 digits and 5 more letters: one character over the limit of the summary.
const QString long41 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDE");

}  // namespace

// Lets a ToolCall travel as a column of test data. The macro has to stand at global scope, outside
// the anonymous namespace.
Q_DECLARE_METATYPE(ToolCall)

class TestToolActivityRow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each built-in name, a user's own tool, long and non-Latin arguments: the line and its
    // tooltip.
    void lineAndTooltip_data()
    {
        QTest::addColumn<ToolCall>("call");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("detail");

        // Keeps the values in the order of the columns above; newRow checks their types only when
        // the test runs.
        const auto row = [](const char *tag, const ToolCall &c, const QString &summary, const QString &detail) {
            QTest::newRow(tag) << c << summary << detail;
        };
        row("kb_search", call(QStringLiteral("kb_search"), {{QStringLiteral("query"), "pricing"}}),
            QStringLiteral("Searched KB: ") + quote(QStringLiteral("pricing")),
            QStringLiteral("kb_search\n  query: pricing"));
        // One character too many: the line keeps 40 and adds the ellipsis, while the tooltip, with
        // its longer limit, keeps all 41.
        row("kb_search 41 characters", call(QStringLiteral("kb_search"), {{QStringLiteral("query"), long41}}),
            QStringLiteral("Searched KB: ") + quote(long41.left(40) + ellipsis),
            QStringLiteral("kb_search\n  query: ") + long41);
        // The boundary: exactly 40 characters stay whole, without an ellipsis.
        row("kb_search 40 characters whole",
            call(QStringLiteral("kb_search"), {{QStringLiteral("query"), long41.left(40)}}),
            QStringLiteral("Searched KB: ") + quote(long41.left(40)),
            QStringLiteral("kb_search\n  query: ") + long41.left(40));
        row("kb_search Devanagari cut by characters",
            call(QStringLiteral("kb_search"), {{QStringLiteral("query"), longHindi}}),
            QStringLiteral("Searched KB: ") + quote(fortyHindi + ellipsis),
            QStringLiteral("kb_search\n  query: ") + longHindi);
        // An empty text counts as missing in the line and becomes a dash. The tooltip still lists
        // the key, with nothing after the colon and space.
        row("kb_search empty", call(QStringLiteral("kb_search"), {{QStringLiteral("query"), ""}}),
            QStringLiteral("Searched KB: ") + dash, QStringLiteral("kb_search\n  query: "));
        // Only text is accepted as a query, so the line treats 42 as missing, but the tooltip
        // prints it.
        row("kb_search numeric", call(QStringLiteral("kb_search"), {{QStringLiteral("query"), 42}}),
            QStringLiteral("Searched KB: ") + dash, QStringLiteral("kb_search\n  query: 42"));
        // Without arguments the tooltip is the bare name, with no line break after it.
        row("kb_search none", call(QStringLiteral("kb_search")), QStringLiteral("Searched KB: ") + dash,
            QStringLiteral("kb_search"));
        // The line shows only the last part of the path; the full path is left to the tooltip.
        row("kb_read_file", call(QStringLiteral("kb_read_file"), {{QStringLiteral("path"), "docs/plans/roadmap.md"}}),
            QStringLiteral("Read file: roadmap.md"), QStringLiteral("kb_read_file\n  path: docs/plans/roadmap.md"));
        row("kb_read_file none", call(QStringLiteral("kb_read_file")), QStringLiteral("Read file: ") + dash,
            QStringLiteral("kb_read_file"));
        // Unlike kb_read_file, the path is shown whole, because for a folder the parents matter as
        // much as the last part.
        row("kb_list", call(QStringLiteral("kb_list"), {{QStringLiteral("path"), "projects/2026"}}),
            QStringLiteral("Browsed KB: projects/2026"), QStringLiteral("kb_list\n  path: projects/2026"));
        // A missing path is a normal call here, so the line drops the colon instead of showing a
        // dash.
        row("kb_list none", call(QStringLiteral("kb_list")), QStringLiteral("Browsed KB"), QStringLiteral("kb_list"));
        row("web_search Japanese", call(QStringLiteral("web_search"), {{QStringLiteral("query"), "東京の天気"}}),
            QStringLiteral("Searched web: ") + quote(QStringLiteral("東京の天気")),
            QStringLiteral("web_search\n  query: 東京の天気"));
        // 320 characters, well over the 200 that the tooltip allows for a value.
        const QString longUrl = QStringLiteral("https://example.org/") + QString(QLatin1Char('a')).repeated(300);
        // The usual roles are reversed: the line keeps the whole address, and the tooltip cuts it
        // to 200 characters plus an ellipsis.
        row("web_fetch whole", call(QStringLiteral("web_fetch"), {{QStringLiteral("url"), longUrl}}),
            QStringLiteral("Fetched: ") + longUrl, QStringLiteral("web_fetch\n  url: ") + longUrl.left(200) + ellipsis);
        row("calculate", call(QStringLiteral("calculate"), {{QStringLiteral("expression"), "(1200 * 0.19) + 14.5"}}),
            QStringLiteral("Calculated: (1200 * 0.19) + 14.5"),
            QStringLiteral("calculate\n  expression: (1200 * 0.19) + 14.5"));
        row("get_datetime", call(QStringLiteral("get_datetime")), QStringLiteral("Got current date/time"),
            QStringLiteral("get_datetime"));
        row("create_todo", call(QStringLiteral("create_todo"), {{QStringLiteral("text"), "Renew passport"}}),
            QStringLiteral("Added to-do: ") + quote(QStringLiteral("Renew passport")),
            QStringLiteral("create_todo\n  text: Renew passport"));
        // The strings are compared in storage order. An editor may draw the Arabic part from right
        // to left, which can make the line look rearranged.
        row("save_memory Arabic", call(QStringLiteral("save_memory"), {{QStringLiteral("content"), "أفضّل الشاي"}}),
            QStringLiteral("Saved memory: ") + quote(QStringLiteral("أفضّل الشاي")),
            QStringLiteral("save_memory\n  content: أفضّل الشاي"));
        // The filters arrive as a text containing JSON, not as a list.
        const QString threeConditions
            = QStringLiteral(R"([["status", "=", "Open"], ["customer", "=", "ACME"], ["docstatus", "=", 1]])");
        // Two conditions are spelled out and the ellipsis stands for the third. The tooltip
        // repeats the text exactly as given, spaces included.
        row("frappe_list three conditions",
            call(QStringLiteral("frappe_list"),
                 {{QStringLiteral("doctype"), "Sales Order"}, {QStringLiteral("filters"), threeConditions}}),
            QStringLiteral("Listed Sales Order where status=Open, customer=ACME") + ellipsis,
            QStringLiteral("frappe_list\n  doctype: Sales Order\n  filters: ") + threeConditions);
        // The value is a JSON number, so it appears as 1000, with no quotes and no decimals.
        row("frappe_list number",
            call(QStringLiteral("frappe_list"),
                 {{QStringLiteral("doctype"), "Sales Invoice"},
                  {QStringLiteral("filters"), R"([["grand_total", ">", 1000]])"}}),
            QStringLiteral("Listed Sales Invoice where grand_total>1000"),
            QStringLiteral("frappe_list\n  doctype: Sales Invoice\n  filters: [[\"grand_total\", \">\", 1000]]"));
        // Text that is not JSON is trimmed and cut to 30 characters, which here ends right after
        // "and". The tooltip keeps the two spaces at either end.
        row("frappe_list text filter",
            call(QStringLiteral("frappe_list"),
                 {{QStringLiteral("doctype"), "Item"},
                  {QStringLiteral("filters"), "  item_group is Raw Material and disabled  "}}),
            QStringLiteral("Listed Item where item_group is Raw Material and") + ellipsis,
            QStringLiteral("frappe_list\n  doctype: Item\n  filters:   item_group is Raw Material and disabled  "));
        // A real list instead of a text adds no condition to the line. The tooltip writes it as
        // compact JSON, without the spaces seen in the text form.
        row("frappe_list filters as a list",
            call(QStringLiteral("frappe_list"),
                 {{QStringLiteral("doctype"), "Item"},
                  {QStringLiteral("filters"),
                   AnyCodable(AnyCodable::Array{AnyCodable(AnyCodable::Array{"disabled", "=", 0})})}}),
            QStringLiteral("Listed Item"),
            QStringLiteral("frappe_list\n  doctype: Item\n  filters: [[\"disabled\",\"=\",0]]"));
        // The missing doctype shows as a question mark, where the search tools use a dash.
        row("frappe_list no doctype", call(QStringLiteral("frappe_list")), QStringLiteral("Listed ?"),
            QStringLiteral("frappe_list"));
        // The doctype is known and the record name is not, so only the second place gets the
        // question mark.
        row("frappe_get doctype only", call(QStringLiteral("frappe_get"), {{QStringLiteral("doctype"), "Customer"}}),
            QStringLiteral("Got Customer ?"), QStringLiteral("frappe_get\n  doctype: Customer"));
        // Field names are sorted before three are taken: customer, due_date, qty, with rate and
        // status counted as +2. The tooltip sorts the arguments too, putting fields before name,
        // but leaves the JSON text inside fields in its own order.
        row("frappe_update five fields",
            call(QStringLiteral("frappe_update"),
                 {{QStringLiteral("doctype"), "Sales Order"},
                  {QStringLiteral("name"), "SO-0042"},
                  {QStringLiteral("fields"),
                   R"({"qty": 3, "rate": 9.5, "customer": "ACME", "due_date": "2027-01-31", "status": "Open"})"}}),
            QStringLiteral("Updated Sales Order SO-0042: customer, due_date, qty +2"),
            QStringLiteral("frappe_update\n  doctype: Sales Order\n  fields: {\"qty\": 3, \"rate\": 9.5, \"customer\": "
                           "\"ACME\", \"due_date\": \"2027-01-31\", \"status\": \"Open\"}\n  name: SO-0042"));
        // Three fields just fit, so no count follows; b, a, c come out as a, b, c.
        row("frappe_update three fields",
            call(QStringLiteral("frappe_update"),
                 {{QStringLiteral("doctype"), "Task"},
                  {QStringLiteral("name"), "T-1"},
                  {QStringLiteral("fields"), R"({"b": 1, "a": 2, "c": 3})"}}),
            QStringLiteral("Updated Task T-1: a, b, c"),
            QStringLiteral("frappe_update\n  doctype: Task\n  fields: {\"b\": 1, \"a\": 2, \"c\": 3}\n  name: T-1"));
        // With no field names to read, the line ends after the record name, and the colon goes as
        // well.
        row("frappe_update fields not JSON",
            call(QStringLiteral("frappe_update"),
                 {{QStringLiteral("doctype"), "Task"},
                  {QStringLiteral("name"), "T-1"},
                  {QStringLiteral("fields"), "status to done"}}),
            QStringLiteral("Updated Task T-1"),
            QStringLiteral("frappe_update\n  doctype: Task\n  fields: status to done\n  name: T-1"));
        // Valid JSON without any field gives the same short line as text that cannot be read.
        row("frappe_update empty object",
            call(QStringLiteral("frappe_update"),
                 {{QStringLiteral("doctype"), "Task"},
                  {QStringLiteral("name"), "T-1"},
                  {QStringLiteral("fields"), "{}"}}),
            QStringLiteral("Updated Task T-1"),
            QStringLiteral("frappe_update\n  doctype: Task\n  fields: {}\n  name: T-1"));
        row("frappe_add_tag",
            call(QStringLiteral("frappe_add_tag"),
                 {{QStringLiteral("doctype"), "Issue"},
                  {QStringLiteral("name"), "ISS-7"},
                  {QStringLiteral("tag"), "urgent"}}),
            QStringLiteral("Tagged Issue ISS-7: urgent"),
            QStringLiteral("frappe_add_tag\n  doctype: Issue\n  name: ISS-7\n  tag: urgent"));
        // The colon stays and a question mark takes the place of the tag.
        row("frappe_remove_tag without tag",
            call(QStringLiteral("frappe_remove_tag"),
                 {{QStringLiteral("doctype"), "Issue"}, {QStringLiteral("name"), "ISS-7"}}),
            QStringLiteral("Untagged Issue ISS-7: ?"),
            QStringLiteral("frappe_remove_tag\n  doctype: Issue\n  name: ISS-7"));
        row("notion_search", call(QStringLiteral("notion_search"), {{QStringLiteral("query"), "Q4 planning"}}),
            QStringLiteral("Searched Notion: ") + quote(QStringLiteral("Q4 planning")),
            QStringLiteral("notion_search\n  query: Q4 planning"));
        row("notion_get_page", call(QStringLiteral("notion_get_page"), {{QStringLiteral("page_id"), "1f2e3d4c"}}),
            QStringLiteral("Got Notion page: 1f2e3d4c"), QStringLiteral("notion_get_page\n  page_id: 1f2e3d4c"));
        // The page size has no place in the line, and as a number it is printed plainly in the
        // tooltip.
        row("notion_query_database",
            call(QStringLiteral("notion_query_database"),
                 {{QStringLiteral("database_id"), "db-9"}, {QStringLiteral("page_size"), 20}}),
            QStringLiteral("Queried Notion DB: db-9"),
            QStringLiteral("notion_query_database\n  database_id: db-9\n  page_size: 20"));
        row("airtable_list_bases", call(QStringLiteral("airtable_list_bases")), QStringLiteral("Listed Airtable bases"),
            QStringLiteral("airtable_list_bases"));
        row("airtable_list_tables",
            call(QStringLiteral("airtable_list_tables"), {{QStringLiteral("base_id"), "appX1"}}),
            QStringLiteral("Listed tables in base appX1"), QStringLiteral("airtable_list_tables\n  base_id: appX1"));
        // The line names the table, so a base id alone still leaves a question mark.
        row("airtable_list_records",
            call(QStringLiteral("airtable_list_records"), {{QStringLiteral("base_id"), "appX1"}}),
            QStringLiteral("Listed Airtable records in ?"), QStringLiteral("airtable_list_records\n  base_id: appX1"));
        // The line puts the table before the record, while the tooltip goes by key, so record_id
        // comes first there.
        row("airtable_get_record",
            call(QStringLiteral("airtable_get_record"),
                 {{QStringLiteral("table"), "Deals"}, {QStringLiteral("record_id"), "rec42"}}),
            QStringLiteral("Got Airtable Deals rec42"),
            QStringLiteral("airtable_get_record\n  record_id: rec42\n  table: Deals"));
        // When both are given, the query decides the wording and the status shows only in the
        // tooltip.
        row("linear_search_issues query",
            call(QStringLiteral("linear_search_issues"),
                 {{QStringLiteral("query"), "login"}, {QStringLiteral("status"), "Todo"}}),
            QStringLiteral("Searched Linear: ") + quote(QStringLiteral("login")),
            QStringLiteral("linear_search_issues\n  query: login\n  status: Todo"));
        // An empty query counts as none, so the status takes over and the verb changes from
        // searching to listing.
        row("linear_search_issues status",
            call(QStringLiteral("linear_search_issues"),
                 {{QStringLiteral("query"), ""}, {QStringLiteral("status"), "Backlog"}}),
            QStringLiteral("Listed Linear issues (status=Backlog)"),
            QStringLiteral("linear_search_issues\n  query: \n  status: Backlog"));
        // With neither argument the line is a plain sentence, without a dash or a question mark.
        row("linear_search_issues none", call(QStringLiteral("linear_search_issues")),
            QStringLiteral("Searched Linear issues"), QStringLiteral("linear_search_issues"));
        row("linear_get_issue", call(QStringLiteral("linear_get_issue"), {{QStringLiteral("identifier"), "ENG-123"}}),
            QStringLiteral("Got Linear issue ENG-123"), QStringLiteral("linear_get_issue\n  identifier: ENG-123"));
        row("linear_list_projects", call(QStringLiteral("linear_list_projects")),
            QStringLiteral("Listed Linear projects"), QStringLiteral("linear_list_projects"));
        // A name without wording of its own gets the general form: the name, then a text argument
        // in quotation marks.
        row("custom tool", call(QStringLiteral("lookup_order"), {{QStringLiteral("order"), "A-17"}}),
            QStringLiteral("lookup_order: ") + quote(QStringLiteral("A-17")),
            QStringLiteral("lookup_order\n  order: A-17"));
        // Numbers do not count as text, so the line is just the name. This is the bare form that
        // everyBuiltinNameHasItsOwnWording looks for.
        row("custom tool numbers only",
            call(QStringLiteral("lookup_order"), {{QStringLiteral("id"), 17}, {QStringLiteral("weight"), 2.5}}),
            QStringLiteral("lookup_order"), QStringLiteral("lookup_order\n  id: 17\n  weight: 2.5"));
        // 45 letters are cut to 40, which is eight of the nine repeats. In UTF-8 each letter takes
        // two bytes, so a limit counted in bytes would keep only 20.
        row("custom tool long Greek",
            call(QStringLiteral("lookup_order"),
                 {{QStringLiteral("note"), QString(QStringLiteral("αβγδε")).repeated(9)}}),
            QStringLiteral("lookup_order: ") + quote(QString(QStringLiteral("αβγδε")).repeated(8) + ellipsis),
            QStringLiteral("lookup_order\n  note: ") + QString(QStringLiteral("αβγδε")).repeated(9));
        // The keys sort by code point: A (65), _ (95), a (97), b (98). Null, an object and a
        // Boolean each have a form in the tooltip, but only "text" is a text value, so the line
        // shows that one.
        row("tooltip key order and kinds",
            call(QStringLiteral("my_tool"),
                 {{QStringLiteral("b"), true},
                  {QStringLiteral("A"), AnyCodable()},
                  {QStringLiteral("_x"), AnyCodable::Object{{QStringLiteral("k"), 1}}},
                  {QStringLiteral("a"), "text"}}),
            QStringLiteral("my_tool: ") + quote(QStringLiteral("text")),
            QStringLiteral("my_tool\n  A: null\n  _x: {\"k\":1}\n  a: text\n  b: true"));
        // Names are compared exactly, so the upper-case spelling is treated as a user's own tool.
        row("case of a built-in name matters", call(QStringLiteral("KB_SEARCH"), {{QStringLiteral("query"), "x"}}),
            QStringLiteral("KB_SEARCH: ") + quote(QStringLiteral("x")), QStringLiteral("KB_SEARCH\n  query: x"));
    }
    // Inside this method call is the fetched ToolCall and hides the helper function of the same
    // name; summary and detail hide nothing, as the functions are reached through their class.
    void lineAndTooltip()
    {
        QFETCH(ToolCall, call);
        QFETCH(QString, summary);
        QFETCH(QString, detail);
        QCOMPARE(ToolActivityRow::summary(call), summary);
        QCOMPARE(ToolActivityRow::detail(call), detail);
    }

    // Every tool the system offers has wording of its own: none falls back to the bare name
    // that a user's own tool without text arguments shows.
    void everyBuiltinNameHasItsOwnWording()
    {
        // The calls must have no arguments. With a text argument the general form would add a
        // colon and the quoted text, differ from the bare name, and let a tool without wording
        // pass.
        for (const BuiltinTool tool : allBuiltinTools()) {
            const QString name = builtinToolName(tool);
            const QString line = ToolActivityRow::summary(call(name));
            QVERIFY2(line != name, qPrintable(line));
        }
    }

    // The input is the raw filter text, tested apart from the rest of the line. In the row with
    // three elements, the one-part ["status"] is dropped but still uses up one of the two places,
    // so only qty<3 appears, followed by the ellipsis.
    void filterSummary_data()
    {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("summary");
        QTest::newRow("two of two") << R"([["status","=","Open"],["qty",">=",2.5]])"
                                    << "status=Open, qty>=2.5";
        // The first two elements only, not the first two that qualify.
        QTest::newRow("first is short") << R"([["status"],["qty","<",3],["x","=",1]])"
                                        << QStringLiteral("qty<3") + ellipsis;
        // One element that is not an array makes the whole text count as plain text. At 28
        // characters it is under the limit of 30 and stays uncut.
        QTest::newRow("not all arrays") << R"([["status","=","Open"], "x"])"
                                        << R"([["status","=","Open"], "x"])";
        // A Boolean is written as a word, not as 0 or 1.
        QTest::newRow("Boolean value") << R"([["disabled","=",false]])"
                                       << "disabled=false";
        // No condition can be read from an empty array, so the text itself is shown instead of an
        // empty summary.
        QTest::newRow("empty array") << "[]"
                                     << "[]";
        // Valid JSON that is not an array is handled as plain text as well, and cut after 30
        // characters, here right behind the second colon.
        QTest::newRow("object, long") << R"({"status": "Open", "customer": "ACME"})"
                                      << QStringLiteral(R"({"status": "Open", "customer":)") + ellipsis;
        // Spaces and line breaks around the JSON do not keep it from being read as conditions.
        QTest::newRow("spaces and line breaks") << "\n  [[\"a\",\"=\",\"b\"]]  \n"
                                                << "a=b";
    }
    void filterSummary()
    {
        QFETCH(QString, filters);
        QFETCH(QString, summary);
        QCOMPARE(ToolActivityRow::filterSummary(filters), summary);
    }

    // The expected order follows the code points 65, 90, 95, 97 and 98. An order that ignores case
    // or follows the locale could put a beside A and would fail, and the tooltips would then
    // depend on the machine's language.
    void sortsPairsByCodePoint()
    {
        QList<InputPair> pairs{{QStringLiteral("b"), 1},
                               {QStringLiteral("_"), 2},
                               {QStringLiteral("A"), 3},
                               {QStringLiteral("a"), 4},
                               {QStringLiteral("Z"), 5}};
        // Sorts the list in place, so the pairs are read again afterwards to collect the keys.
        sortInputPairsByKey(pairs);
        QStringList keys;
        for (const InputPair &pair : pairs)
            keys.append(pair.first);
        QCOMPARE(keys,
                 (QStringList{QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("_"), QStringLiteral("a"),
                              QStringLiteral("b")}));
    }
};

// Runs without an application object, which is enough for functions that only turn values into
// text. A test that needs an event loop or a window would need a different main macro.
QTEST_APPLESS_MAIN(TestToolActivityRow)
#include "tst_toolactivityrow.moc"
