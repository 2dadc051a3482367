/*
 * Checks the short texts that describe a running tool call to the user. The rows of one table pair
 * a tool name and its raw argument text with the label that toolActivityLabel must return. A last
 * test looks at toolLabelArguments, which turns the argument text into a flat table of names and
 * texts. Between them the rows fix which arguments are shown for a tool, how they are trimmed and
 * shortened, and what remains when an argument is missing or the text is not a JSON object.
 */
#include "toolactivitylabel.h"

#include <QtTest>

// The functions under test are free functions fed with plain texts, so no engine or shared setup
// is needed and the rows do not affect each other.
class TestToolActivityLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The inputs are JSON written as C++ literals, so a quote in the JSON appears as \". Qt Test
    // turns the plain literals into QString to fit the columns.
    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("label");

        // Ten letters four times: exactly the longest argument that is shown uncut.
        const QString forty = QStringLiteral("abcdefghij").repeated(4);
        QTest::newRow("kb_search") << "kb_search"
                                   << "{\"query\":\"release notes\"}"
                                   << "Searching knowledge base · release notes";
        // A missing argument takes its separator with it, so no dot is left hanging at the end.
        QTest::newRow("kb_search without query") << "kb_search"
                                                 << "{}"
                                                 << "Searching knowledge base";
        QTest::newRow("kb_read_file") << "kb_read_file"
                                      << "{\"path\":\"notes/a.md\",\"line\":12}"
                                      << "Reading document · notes/a.md";
        // Numbers are turned into text and shown like any other value.
        QTest::newRow("kb_read_file with a number for a path") << "kb_read_file"
                                                               << "{\"path\":42}"
                                                               << "Reading document · 42";
        // The path is given but not shown: this label is the same for any folder.
        QTest::newRow("kb_list") << "kb_list"
                                 << "{\"path\":\"notes\"}"
                                 << "Browsing knowledge base";
        // The \\n reaches the parser as the JSON escape \n and becomes a real line feed, which is
        // trimmed along with the blanks.
        QTest::newRow("web_search trimmed") << "web_search"
                                            << "{\"query\":\"  weather porto \\n\"}"
                                            << "Searching the web · weather porto";
        QTest::newRow("web_search without query") << "web_search"
                                                  << "{}"
                                                  << "Searching the web";
        // Trimming leaves nothing, and that counts the same as a missing query.
        QTest::newRow("web_search of blanks") << "web_search"
                                              << "{\"query\":\"   \"}"
                                              << "Searching the web";
        QTest::newRow("40 characters stay whole")
            << "web_search" << QString("{\"query\":\"%1\"}").arg(forty) << "Searching the web · " + forty;
        // The added k makes 41 letters. The first 40 stay and the ellipsis comes on top of them,
        // so the shown argument is itself 41 characters long.
        QTest::newRow("41 characters are cut")
            << "web_search" << QString("{\"query\":\"%1k\"}").arg(forty) << "Searching the web · " + forty + "…";
        // This emoji takes two UTF-16 units, so the query is 82 units long. Cutting at 40 units
        // would leave only 20 of them, where the label must keep 40.
        QTest::newRow("the cut counts characters, not code units")
            << "web_search" << QString("{\"query\":\"%1\"}").arg(QStringLiteral("😀").repeated(41))
            << "Searching the web · " + QStringLiteral("😀").repeated(40) + "…";
        // With its four blanks the query has 44 characters. Trimmed first it has 40 and fits; cut
        // first it would wrongly gain an ellipsis.
        QTest::newRow("the cut comes after the trim")
            << "web_search" << QString("{\"query\":\"  %1  \"}").arg(forty) << "Searching the web · " + forty;
        QTest::newRow("web_fetch") << "web_fetch"
                                   << "{\"url\":\"https://example.org/a\"}"
                                   << "Fetching page · https://example.org/a";
        // Some tools have a fixed label. The expression here, like the to-do text and the memory
        // content below, is left out of it.
        QTest::newRow("calculate") << "calculate"
                                   << "{\"expression\":\"2+2\"}"
                                   << "Calculating";
        QTest::newRow("get_datetime") << "get_datetime"
                                      << "{}"
                                      << "Getting date and time";
        QTest::newRow("create_todo") << "create_todo"
                                     << "{\"text\":\"x\"}"
                                     << "Adding to-do";
        QTest::newRow("save_memory") << "save_memory"
                                     << "{\"content\":\"x\"}"
                                     << "Saving to memory";

        // The filters are a JSON text inside the JSON text, hence the doubled escapes. Decoded,
        // this reads [["customer_name","like","%Acme%"]]. For like, the label drops the field name
        // and the percent signs and puts the rest in curly quotes.
        QTest::newRow("frappe_list like") << "frappe_list"
                                          << "{\"doctype\":\"Customer\",\"filters\":\"[[\\\"customer_"
                                             "name\\\",\\\"like\\\",\\\"%Acme%\\\"]]\"}"
                                          << "ERP · Customer · matching “Acme”";
        // With other operators field, operator and value are all shown. The underscore in the
        // field name becomes a blank, and the number 500 is written as text.
        QTest::newRow("frappe_list other operator")
            << "frappe_list"
            << "{\"doctype\":\"Sales Invoice\",\"filters\":\"[[\\\"grand_total\\\",\\\">\\\",500]]\"}"
            << "ERP · Sales Invoice · grand total > 500";
        // A true value is shown as 1, the same form labelArguments expects for Booleans.
        QTest::newRow("frappe_list Boolean value")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"disabled\\\",\\\"=\\\",true]]\"}"
            << "ERP · Item · disabled = 1";
        // The double sign is shown as a single one, while <> and != in the next rows both become
        // ≠.
        QTest::newRow("frappe_list ==") << "frappe_list"
                                        << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"a\\\",\\\"==\\\",\\\"b\\\"]]\"}"
                                        << "ERP · Item · a = b";
        QTest::newRow("frappe_list <>")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"status\\\",\\\"<>\\\",\\\"Open\\\"]]\"}"
            << "ERP · Item · status ≠ Open";
        QTest::newRow("frappe_list !=")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"status\\\",\\\"!=\\\",\\\"Open\\\"]]\"}"
            << "ERP · Item · status ≠ Open";
        // An operator without a special form is shown as it came, capitals included.
        QTest::newRow("frappe_list IN as written")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"group\\\",\\\"IN\\\",\\\"A\\\"]]\"}"
            << "ERP · Item · group IN A";
        // The word like is recognised in any case here, unlike IN above, which has no special
        // form. A percent sign on one side only is removed as well.
        QTest::newRow("frappe_list LIKE in capitals")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"item_name\\\",\\\"LIKE\\\",\\\"bolt%\\\"]]\"}"
            << "ERP · Item · matching “bolt”";
        // A null value becomes an empty text but the condition is still shown, so the label ends
        // in a blank that must not be trimmed.
        QTest::newRow("frappe_list value of no text")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"a\\\",\\\"=\\\",null]]\"}"
            << "ERP · Item · a = ";
        // The decoded filter text has 47 characters, over the limit of 40, and the filter part
        // disappears altogether. The first condition alone has 35 characters and is shown in the
        // first frappe_list row.
        QTest::newRow("frappe_list filters past 40 characters")
            << "frappe_list"
            << "{\"doctype\":\"Customer\",\"filters\":\"[[\\\"customer_name\\\",\\\"like\\\",\\\"%Acme%\\\"],"
               "[\\\"x\\\",\\\"=\\\",1]]\"}"
            << "ERP · Customer";
        // The filters count only when they come as a text. A real array is dropped when the
        // arguments are read, as labelArguments shows for lists.
        QTest::newRow("frappe_list filters as an array") << "frappe_list"
                                                         << "{\"doctype\":\"Item\",\"filters\":[[\"a\",\"=\",\"b\"]]}"
                                                         << "ERP · Item";
        // A condition needs field, operator and value. With two pieces it is left out, and the
        // doctype still stands.
        QTest::newRow("frappe_list short filter") << "frappe_list"
                                                  << "{\"doctype\":\"Item\",\"filters\":\"[[\\\"a\\\",\\\"=\\\"]]\"}"
                                                  << "ERP · Item";
        // This is a single condition without the list around it, so its first element is a text
        // and not a condition.
        QTest::newRow("frappe_list filter not in a list")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[\\\"a\\\",\\\"=\\\",\\\"b\\\"]\"}"
            << "ERP · Item";
        // The field name has to be a text; a number in its place is not converted as it would be
        // for a value.
        QTest::newRow("frappe_list field not a text")
            << "frappe_list"
            << "{\"doctype\":\"Item\",\"filters\":\"[[1,\\\"=\\\",\\\"b\\\"]]\"}"
            << "ERP · Item";
        QTest::newRow("frappe_list empty filter list") << "frappe_list"
                                                       << "{\"doctype\":\"Item\",\"filters\":\"[]\"}"
                                                       << "ERP · Item";
        // Without a doctype the filter follows ERP directly, with no empty part between the dots.
        QTest::newRow("frappe_list filters only") << "frappe_list"
                                                  << "{\"filters\":\"[[\\\"a\\\",\\\"=\\\",2.5]]\"}"
                                                  << "ERP · a = 2.5";
        QTest::newRow("frappe_list bare") << "frappe_list"
                                          << "{}"
                                          << "ERP";
        // Here the doctype joins the heading and only the name follows the dot. Without a doctype
        // the word record takes its place.
        QTest::newRow("frappe_get") << "frappe_get"
                                    << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\"}"
                                    << "ERP Issue · ISS-0042";
        QTest::newRow("frappe_get without doctype") << "frappe_get"
                                                    << "{\"name\":\"ISS-0042\"}"
                                                    << "ERP record · ISS-0042";
        QTest::newRow("frappe_get bare") << "frappe_get"
                                         << "{}"
                                         << "ERP record";
        // The tools that change ERP data have no label of their own and show the general text, the
        // same as an unknown tool.
        QTest::newRow("frappe_update") << "frappe_update"
                                       << "{\"doctype\":\"Issue\",\"name\":\"1\"}"
                                       << "Thinking…";
        QTest::newRow("frappe_add_tag") << "frappe_add_tag"
                                        << "{\"tag\":\"x\"}"
                                        << "Thinking…";
        QTest::newRow("frappe_remove_tag") << "frappe_remove_tag"
                                           << "{\"tag\":\"x\"}"
                                           << "Thinking…";

        // This label puts the query in straight quotes, which the web and knowledge base searches
        // do not.
        QTest::newRow("notion_search") << "notion_search"
                                       << "{\"query\":\"roadmap\"}"
                                       << "Notion · searching · \"roadmap\"";
        QTest::newRow("notion_search without query") << "notion_search"
                                                     << "{}"
                                                     << "Notion · searching";
        // Page, database and base ids are not shown; these labels only name the kind of step.
        QTest::newRow("notion_get_page") << "notion_get_page"
                                         << "{\"page_id\":\"p\"}"
                                         << "Notion · reading page";
        QTest::newRow("notion_query_database") << "notion_query_database"
                                               << "{\"database_id\":\"d\"}"
                                               << "Notion · querying database";
        QTest::newRow("airtable_list_bases") << "airtable_list_bases"
                                             << "{}"
                                             << "Airtable · listing bases";
        QTest::newRow("airtable_list_tables") << "airtable_list_tables"
                                              << "{\"base_id\":\"b\"}"
                                              << "Airtable · reading schema";
        // Table and formula follow in this order, and the braces of the formula are kept as they
        // are.
        QTest::newRow("airtable_list_records") << "airtable_list_records"
                                               << "{\"base_id\":\"b\",\"table\":\"Tasks\",\"formula\":\"{Done}=0\"}"
                                               << "Airtable · Tasks · {Done}=0";
        // A missing table closes up, so the formula comes straight after the service name.
        QTest::newRow("airtable_list_records without table") << "airtable_list_records"
                                                             << "{\"formula\":\"x\"}"
                                                             << "Airtable · x";
        QTest::newRow("airtable_get_record") << "airtable_get_record"
                                             << "{\"record_id\":\"r\"}"
                                             << "Airtable · fetching record";
        QTest::newRow("linear_search_issues query") << "linear_search_issues"
                                                    << "{\"query\":\"login\"}"
                                                    << "Linear issues · login";
        // The status comes before the query in the label although it comes second in the input, so
        // the order is fixed by the label.
        QTest::newRow("linear_search_issues status and query") << "linear_search_issues"
                                                               << "{\"query\":\"login\",\"status\":\"Todo\"}"
                                                               << "Linear issues · Todo · login";
        QTest::newRow("linear_search_issues status") << "linear_search_issues"
                                                     << "{\"status\":\"Done\"}"
                                                     << "Linear issues · Done";
        // With neither status nor query the wording itself changes, from Linear issues to Linear
        // and the step.
        QTest::newRow("linear_search_issues bare") << "linear_search_issues"
                                                   << "{}"
                                                   << "Linear · searching issues";
        QTest::newRow("linear_get_issue") << "linear_get_issue"
                                          << "{\"identifier\":\"ENG-12\"}"
                                          << "Linear · reading · ENG-12";
        QTest::newRow("linear_list_projects") << "linear_list_projects"
                                              << "{\"team\":\"ENG\"}"
                                              << "Linear · listing projects";

        // The query is not shown either, since nothing is known about the arguments of such a
        // tool.
        QTest::newRow("a user-defined tool") << "lookup_order"
                                             << "{\"query\":\"x\"}"
                                             << "Thinking…";
        // Tool names are compared with case, so this one counts as unknown.
        QTest::newRow("a built-in name in another case") << "Web_Search"
                                                         << "{\"query\":\"x\"}"
                                                         << "Thinking…";
        // An argument text that is no JSON object gives every tool its bare label.
        QTest::newRow("not JSON: web_search") << "web_search"
                                              << "query=weather"
                                              << "Searching the web";
        // Text that breaks off after the opening brace is treated like an empty object, with no
        // error shown.
        QTest::newRow("not JSON: frappe_get") << "frappe_get"
                                              << "{"
                                              << "ERP record";
        // This is valid JSON, but an array has no named arguments to show.
        QTest::newRow("an array: linear_search_issues") << "linear_search_issues"
                                                        << "[\"login\"]"
                                                        << "Linear · searching issues";
        QTest::newRow("empty text: kb_read_file") << "kb_read_file"
                                                  << ""
                                                  << "Reading document";
    }
    // Runs once for each row of labels_data; the row name in the output tells which case failed.
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QString, input);
        QFETCH(QString, label);
        QCOMPARE(toolActivityLabel(name, input), label);
    }

    // Tests the step before the label: a flat table in which simple values are texts and the rest
    // is left out.
    void labelArguments()
    {
        // The neighbouring literals join into one JSON object with one entry per kind of value.
        // The large number does not fit in 32 bits and must come out as plain digits, without an
        // exponent.
        const QHash<QString, QString> arguments
            = toolLabelArguments(QStringLiteral("{\"s\":\" a "
                                                "\",\"i\":3,\"big\":12345678901,\"f\":0.5,\"t\":true,\"n\":"
                                                "false,\"z\":null,\"l\":[1],\"o\":{}}"));
        // The blanks around a are kept, so trimming happens later, when the label is made. False
        // becomes 0 and is not dropped. The keys z, l and o are absent, because null, lists and
        // objects give no entry.
        const QHash<QString, QString> expected{{QStringLiteral("s"), QStringLiteral(" a ")},
                                               {QStringLiteral("i"), QStringLiteral("3")},
                                               {QStringLiteral("big"), QStringLiteral("12345678901")},
                                               {QStringLiteral("f"), QStringLiteral("0.5")},
                                               {QStringLiteral("t"), QStringLiteral("1")},
                                               {QStringLiteral("n"), QStringLiteral("0")}};
        // Comparing the whole tables also catches an entry too many, and the order of the keys
        // plays no part.
        QCOMPARE(arguments, expected);
    }
};

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestToolActivityLabel)
#include "tst_toolactivitylabel.moc"
