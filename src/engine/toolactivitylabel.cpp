/*
 * Turns a tool call into a short status text. The argument JSON is first flattened into a map of
 * texts, an argument is trimmed and cut when it is looked up, and the tool's name then picks the
 * fixed wording that the non-empty parts are joined to. Arguments that are missing or do not parse
 * lead to a shorter label, not to an error, so a call with broken JSON still gets its line.
 */
#include "toolactivitylabel.h"

#include "calculatetool.h"
#include "graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace {

constexpr qsizetype kShownArgumentLength = 40;
const QString separator = QStringLiteral(" \u00B7 ");

// Numbers the way the label shows them; Booleans count as the numbers 1 and 0.
std::optional<QString> scalarText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isDouble())
        return formatCalculatorResult(value.toDouble());
    // Null, arrays and objects give no text at all, which differs from an empty string:
    // toolLabelArguments() then leaves the key out of its map.
    return std::nullopt;
}

// The label, then the separator and `part` when `part` is not empty.
QString withPart(const QString &label, const QString &part)
{
    return part.isEmpty() ? label : label + separator + part;
}

}  // namespace

QHash<QString, QString> toolLabelArguments(const QString &inputJSON)
{
    QHash<QString, QString> arguments;
    const QJsonDocument document = QJsonDocument::fromJson(inputJSON.toUtf8());
    // Text that does not parse yields a null document, which is not an object either, so broken
    // JSON and a top-level array both end here with an empty map.
    if (!document.isObject())
        return arguments;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (const std::optional<QString> text = scalarText(member.value()))
            arguments.insert(member.key(), *text);
    }
    return arguments;
}

QString toolLabelArgument(const QHash<QString, QString> &arguments, const QString &key)
{
    // A key that is not in the map reads as an empty text, so an absent argument and a blank one
    // look the same to the callers.
    const QString text = arguments.value(key).trimmed();
    // size() counts UTF-16 units, and a character takes at least one, so a text of 40 units or
    // fewer needs no slower count. Thirty emoji of two units each have size 60 but count as 30,
    // and are shown whole.
    if (text.size() <= kShownArgumentLength || Graphemes::count(text) <= kShownArgumentLength)
        return text;
    // The ellipsis comes on top of the 40 characters, so a cut text is 41 long.
    return Graphemes::left(text, kShownArgumentLength) + QStringLiteral("\u2026");
}

QString quotedLabelPart(const QString &text)
{
    // Empty has to stay empty: a bare pair of quotes would count as a part in withPart() and put a
    // separator and "" behind the label.
    if (text.isEmpty())
        return {};
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString filterValueText(const QJsonArray &filter)
{
    if (filter.size() < 3)
        return {};
    return scalarText(filter.at(2)).value_or(QString());
}

QString filterSummary(const QString &filters)
{
    if (filters.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(filters.toUtf8());
    if (!document.isArray())
        return {};
    const QJsonArray list = document.array();
    // One item that is not an array rejects the whole text, even after a good first filter:
    // [["status","=","Open"],"x"] gives an empty summary.
    for (const QJsonValue &item : list) {
        if (!item.isArray())
            return {};
    }
    if (list.isEmpty())
        return {};
    // Further filters are not mentioned: [["status","=","Open"],["grand_total",">",500]] reads as
    // "status = Open".
    const QJsonArray filter = list.first().toArray();
    if (filter.size() < 3 || !filter.at(0).isString() || !filter.at(1).isString())
        return {};

    QString field = filter.at(0).toString();
    field.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString op = filter.at(1).toString();
    QString value = filterValueText(filter);
    // The lowered copy serves the comparisons alone; the last return shows the operator as it was
    // sent.
    const QString lowered = op.toLower();
    // The wildcards are dropped and the field is not named: ["customer_name","like","%north%"]
    // becomes matching “north”.
    if (lowered == QLatin1String("like"))
        return QStringLiteral("matching \u201C") + value.remove(QLatin1Char('%')) + QStringLiteral("\u201D");
    if (lowered == QLatin1String("=") || lowered == QLatin1String("=="))
        return field + QStringLiteral(" = ") + value;
    if (lowered == QLatin1String("!=") || lowered == QLatin1String("<>"))
        return field + QStringLiteral(" \u2260 ") + value;
    return field + QLatin1Char(' ') + op + QLatin1Char(' ') + value;
}

QString toolActivityLabel(const QString &name, const QString &inputJSON)
{
    const QHash<QString, QString> arguments = toolLabelArguments(inputJSON);
    // Every argument shown below goes through this lookup, so none can get into a label without
    // the trim and the cut.
    const auto shown = [&arguments](const char *key) { return toolLabelArgument(arguments, QString::fromLatin1(key)); };

    if (name == QLatin1String("kb_search"))
        return withPart(QStringLiteral("Searching knowledge base"), shown("query"));
    if (name == QLatin1String("kb_read_file"))
        return withPart(QStringLiteral("Reading document"), shown("path"));
    if (name == QLatin1String("kb_list"))
        return QStringLiteral("Browsing knowledge base");
    if (name == QLatin1String("web_search"))
        return withPart(QStringLiteral("Searching the web"), shown("query"));
    if (name == QLatin1String("web_fetch"))
        return withPart(QStringLiteral("Fetching page"), shown("url"));
    if (name == QLatin1String("calculate"))
        return QStringLiteral("Calculating");
    if (name == QLatin1String("get_datetime"))
        return QStringLiteral("Getting date and time");
    if (name == QLatin1String("create_todo"))
        return QStringLiteral("Adding to-do");
    if (name == QLatin1String("save_memory"))
        return QStringLiteral("Saving to memory");
    // The filters have to arrive as a string that holds JSON, since toolLabelArguments() drops a
    // real array. With doctype "Sales Order" and the string [["status","=","Open"]] the label is
    // "ERP · Sales Order · status = Open".
    if (name == QLatin1String("frappe_list")) {
        // The summary reads the shown text, after its cut: a long filter text gives none.
        return withPart(withPart(QStringLiteral("ERP"), shown("doctype")), filterSummary(shown("filters")));
    }
    if (name == QLatin1String("frappe_get")) {
        const QString doctype = shown("doctype");
        return withPart(QStringLiteral("ERP ") + (doctype.isEmpty() ? QStringLiteral("record") : doctype),
                        shown("name"));
    }
    if (name == QLatin1String("notion_search"))
        return withPart(QStringLiteral("Notion \u00B7 searching"), quotedLabelPart(shown("query")));
    if (name == QLatin1String("notion_get_page"))
        return QStringLiteral("Notion \u00B7 reading page");
    if (name == QLatin1String("notion_query_database"))
        return QStringLiteral("Notion \u00B7 querying database");
    if (name == QLatin1String("airtable_list_bases"))
        return QStringLiteral("Airtable \u00B7 listing bases");
    if (name == QLatin1String("airtable_list_tables"))
        return QStringLiteral("Airtable \u00B7 reading schema");
    if (name == QLatin1String("airtable_list_records"))
        return withPart(withPart(QStringLiteral("Airtable"), shown("table")), shown("formula"));
    if (name == QLatin1String("airtable_get_record"))
        return QStringLiteral("Airtable \u00B7 fetching record");
    if (name == QLatin1String("linear_search_issues")) {
        // Status comes before query, and either may be missing: "open" and "login" give "Linear
        // issues · open · login", while "login" alone gives "Linear issues · login".
        QStringList parts;
        for (const QString &part : {shown("status"), shown("query")}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        if (parts.isEmpty())
            return QStringLiteral("Linear \u00B7 searching issues");
        return QStringLiteral("Linear issues \u00B7 ") + parts.join(separator);
    }
    if (name == QLatin1String("linear_get_issue"))
        return withPart(QStringLiteral("Linear \u00B7 reading"), shown("identifier"));
    if (name == QLatin1String("linear_list_projects"))
        return QStringLiteral("Linear \u00B7 listing projects");

    // The writing Frappe tools and every user-defined tool.
    return QStringLiteral("Thinking\u2026");
}
