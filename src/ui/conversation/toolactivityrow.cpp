/*
 * Words a tool call for the transcript: one sentence for the row and a longer text for its
 * tooltip. The sentence comes from a table that maps a tool's name to a function building it;
 * other names fall back to the name and a text argument. The table's functions read arguments
 * through stringArgument, so a missing, empty or non-text value takes one path and ends as a dash,
 * a question mark or a shorter sentence. The tooltip skips the table and lists the arguments
 * sorted by key.
 */
#include "toolactivityrow.h"

#include "customtooltemplate.h"
#include "graphemes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

const QString absent = QStringLiteral("\u2014");
const QString ellipsis = QStringLiteral("\u2026");
constexpr qsizetype quotedLength = 40;
constexpr qsizetype filterLength = 30;
constexpr qsizetype detailValueLength = 200;

QString cut(const QString &text, qsizetype length)
{
    // A text has at least as many UTF-16 units as graphemes, so the cheap size test settles short
    // texts before the graphemes are counted. The ellipsis comes on top of the limit: 41 graphemes
    // cut at 40 give 40 and the ellipsis.
    if (text.size() <= length || Graphemes::count(text) <= length)
        return text;
    return Graphemes::left(text, length) + ellipsis;
}

QString quoted(const std::optional<QString> &argument)
{
    // The dash stands without quotation marks, so it can't be taken for an argument whose text is
    // a dash.
    if (!argument)
        return absent;
    return QStringLiteral("\u201C") + cut(*argument, quotedLength) + QStringLiteral("\u201D");
}

QString plain(const std::optional<QString> &argument, const QString &placeholder = absent)
{
    return argument.value_or(placeholder);
}

QString orQuestionMark(const std::optional<QString> &argument)
{
    return plain(argument, QStringLiteral("?"));
}

// A value as text: a text unchanged, numbers in decimal (whole ones as integers), Booleans as
// true and false, null as null, lists and objects as compact JSON.
QString rendered(const QJsonValue &value)
{
    return templateArgumentString(value);
}

QString rendered(const AnyCodable &value)
{
    return templateArgumentString(toJson(value));
}

QString lastPathComponent(QString path)
{
    // Trailing slashes go first, or the last section would be empty: "docs/guide/" gives "guide".
    // The size test keeps one character, so "///" ends as "/" and is returned whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path == QLatin1String("/") ? path : path.section(QLatin1Char('/'), -1);
}

using Describe = std::function<QString(const ToolCall &)>;

// "Got " + doctype + " " + name, as the record tools begin.
QString record(const QString &verb, const ToolCall &call)
{
    using ToolActivityRow::stringArgument;
    return verb + orQuestionMark(stringArgument(QStringLiteral("doctype"), call)) + QLatin1Char(' ')
        + orQuestionMark(stringArgument(QStringLiteral("name"), call));
}

// A fixed text before one argument in the given form.
Describe prefixed(const char *prefix, const char *key, QString (*form)(const std::optional<QString> &))
{
    // The lambda keeps the bare pointers, not copies of the texts, so prefix and key must live as
    // long as the table; string literals do.
    return [prefix, key, form](const ToolCall &call) {
        return QString::fromUtf8(prefix) + form(ToolActivityRow::stringArgument(QString::fromLatin1(key), call));
    };
}

// A function pointer carries no default arguments, so plain, with its two parameters, doesn't fit
// the form parameter of prefixed; this one-parameter wrapper does.
QString plainForm(const std::optional<QString> &argument)
{
    return plain(argument);
}

Describe fixed(const char *text)
{
    return [text](const ToolCall &) { return QString::fromUtf8(text); };
}

const QHash<QString, Describe> &descriptions()
{
    using ToolActivityRow::stringArgument;
    // Built once, on the first call, and constant from then on, so iterators into it stay valid.
    // The keys must match the tool names exactly, including case.
    static const QHash<QString, Describe> table{
        {QStringLiteral("kb_search"), prefixed("Searched KB: ", "query", quoted)},
        {QStringLiteral("kb_read_file"),
         [](const ToolCall &call) {
             const std::optional<QString> path = stringArgument(QStringLiteral("path"), call);
             return QStringLiteral("Read file: ") + (path ? lastPathComponent(*path) : absent);
         }},
        {QStringLiteral("kb_list"),
         [](const ToolCall &call) {
             const std::optional<QString> path = stringArgument(QStringLiteral("path"), call);
             return path ? QStringLiteral("Browsed KB: ") + *path : QStringLiteral("Browsed KB");
         }},
        {QStringLiteral("web_search"), prefixed("Searched web: ", "query", quoted)},
        {QStringLiteral("web_fetch"), prefixed("Fetched: ", "url", plainForm)},
        {QStringLiteral("calculate"), prefixed("Calculated: ", "expression", plainForm)},
        {QStringLiteral("get_datetime"), fixed("Got current date/time")},
        {QStringLiteral("create_todo"), prefixed("Added to-do: ", "text", quoted)},
        {QStringLiteral("save_memory"), prefixed("Saved memory: ", "content", quoted)},
        {QStringLiteral("frappe_list"),
         [](const ToolCall &call) {
             const QString line
                 = QStringLiteral("Listed ") + orQuestionMark(stringArgument(QStringLiteral("doctype"), call));
             // Filters count here only when they are a text holding JSON; given as a list value
             // they read as none, and the line ends after the doctype.
             const std::optional<QString> filters = stringArgument(QStringLiteral("filters"), call);
             return filters ? line + QStringLiteral(" where ") + ToolActivityRow::filterSummary(*filters) : line;
         }},
        {QStringLiteral("frappe_get"), [](const ToolCall &call) { return record(QStringLiteral("Got "), call); }},
        {QStringLiteral("frappe_update"),
         [](const ToolCall &call) {
             const QString line = record(QStringLiteral("Updated "), call);
             const std::optional<QString> fields = stringArgument(QStringLiteral("fields"), call);
             // An empty list means there was no text, no JSON object in it or no keys; the colon
             // is then left out too.
             const QString list = fields ? ToolActivityRow::fieldList(*fields) : QString();
             return list.isEmpty() ? line : line + QStringLiteral(": ") + list;
         }},
        {QStringLiteral("frappe_add_tag"),
         [](const ToolCall &call) {
             return record(QStringLiteral("Tagged "), call) + QStringLiteral(": ")
                 + orQuestionMark(stringArgument(QStringLiteral("tag"), call));
         }},
        {QStringLiteral("frappe_remove_tag"),
         [](const ToolCall &call) {
             return record(QStringLiteral("Untagged "), call) + QStringLiteral(": ")
                 + orQuestionMark(stringArgument(QStringLiteral("tag"), call));
         }},
        {QStringLiteral("notion_search"), prefixed("Searched Notion: ", "query", quoted)},
        {QStringLiteral("notion_get_page"), prefixed("Got Notion page: ", "page_id", plainForm)},
        {QStringLiteral("notion_query_database"), prefixed("Queried Notion DB: ", "database_id", plainForm)},
        {QStringLiteral("airtable_list_bases"), fixed("Listed Airtable bases")},
        {QStringLiteral("airtable_list_tables"), prefixed("Listed tables in base ", "base_id", plainForm)},
        {QStringLiteral("airtable_list_records"), prefixed("Listed Airtable records in ", "table", orQuestionMark)},
        {QStringLiteral("airtable_get_record"),
         [](const ToolCall &call) {
             return QStringLiteral("Got Airtable ") + orQuestionMark(stringArgument(QStringLiteral("table"), call))
                 + QLatin1Char(' ') + orQuestionMark(stringArgument(QStringLiteral("record_id"), call));
         }},
        {QStringLiteral("linear_search_issues"),
         [](const ToolCall &call) {
             // The query wins when both arguments are present; the status is looked at only
             // without one.
             if (const std::optional<QString> query = stringArgument(QStringLiteral("query"), call))
                 return QStringLiteral("Searched Linear: ") + quoted(query);
             if (const std::optional<QString> status = stringArgument(QStringLiteral("status"), call))
                 return QStringLiteral("Listed Linear issues (status=") + *status + QLatin1Char(')');
             return QStringLiteral("Searched Linear issues");
         }},
        {QStringLiteral("linear_get_issue"), prefixed("Got Linear issue ", "identifier", plainForm)},
        {QStringLiteral("linear_list_projects"), fixed("Listed Linear projects")},
    };
    return table;
}

}  // namespace

namespace ToolActivityRow {

std::optional<QString> stringArgument(const QString &key, const ToolCall &call)
{
    const auto found = call.input.constFind(key);
    // The end test must stay first, since the other two dereference the iterator.
    if (found == call.input.cend() || found->kind() != AnyCodable::Kind::Text || found->toString().isEmpty())
        return std::nullopt;
    return found->toString();
}

QString summary(const ToolCall &call)
{
    if (const auto found = descriptions().constFind(call.name); found != descriptions().cend())
        return (*found)(call);
    // Numbers, lists and empty texts are passed over: a tool my_tool with count 3 and topic
    // "refunds" reads my_tool: “refunds”. Without a usable text the bare name remains.
    for (auto argument = call.input.cbegin(); argument != call.input.cend(); ++argument) {
        if (argument->kind() == AnyCodable::Kind::Text && !argument->toString().isEmpty())
            return call.name + QStringLiteral(": ") + quoted(argument->toString());
    }
    return call.name;
}

QString detail(const ToolCall &call)
{
    QList<InputPair> pairs;
    for (auto argument = call.input.cbegin(); argument != call.input.cend(); ++argument)
        pairs.append({argument.key(), argument.value()});
    sortInputPairsByKey(pairs);
    QStringList lines{call.name};
    // The const view keeps the loop from detaching the Qt list. The cut applies to the rendered
    // text, so a long nested object is shortened in the middle of its JSON.
    for (const InputPair &pair : std::as_const(pairs))
        lines.append(QStringLiteral("  ") + pair.first + QStringLiteral(": ")
                     + cut(rendered(pair.second), detailValueLength));
    return lines.join(QLatin1Char('\n'));
}

QString filterSummary(const QString &filters)
{
    const QString trimmed = filters.trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    const QJsonArray conditions = document.array();
    // The test for an array is needed because array() is empty for other documents, and all_of is
    // true for an empty range. One element that is not an array sends the whole filter to the
    // plain text form.
    const bool arrayOfArrays = document.isArray()
        && std::all_of(conditions.begin(), conditions.end(), [](const QJsonValue &c) { return c.isArray(); });
    QStringList pieces;
    if (arrayOfArrays) {
        for (qsizetype i = 0; i < std::min<qsizetype>(2, conditions.size()); ++i) {
            const QJsonArray condition = conditions.at(i).toArray();
            // The value may be of any JSON type: ["qty", ">", 5] becomes "qty>5". A condition of
            // another shape is skipped, and no later one takes its place.
            if (condition.size() >= 3 && condition.at(0).isString() && condition.at(1).isString())
                pieces.append(condition.at(0).toString() + condition.at(1).toString() + rendered(condition.at(2)));
        }
    }
    // Reached by text that is not JSON, by an object such as {"status":"Open"} and by "[]", which
    // passes the test above but yields no pieces.
    if (pieces.isEmpty())
        return cut(trimmed, filterLength);
    // The ellipsis depends on the number of conditions, not of pieces: two give none, three or
    // more do.
    return pieces.join(QStringLiteral(", ")) + (conditions.size() >= 3 ? ellipsis : QString());
}

QString fieldList(const QString &fields)
{
    const QJsonDocument document = QJsonDocument::fromJson(fields.toUtf8());
    if (!document.isObject())
        return {};
    QStringList keys = document.object().keys();
    std::sort(keys.begin(), keys.end());
    if (keys.isEmpty())
        return {};
    const QString shown = keys.mid(0, 3).join(QStringLiteral(", "));
    // Five keys a to e give "a, b, c +2"; exactly three give "a, b, c" with no count.
    return keys.size() > 3 ? shown + QStringLiteral(" +") + QString::number(keys.size() - 3) : shown;
}

}  // namespace ToolActivityRow

void sortInputPairsByKey(QList<InputPair> &pairs)
{
    // QString's operator compares UTF-16 code units, not by locale, so "Zone" comes before "area".
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const InputPair &a, const InputPair &b) { return a.first < b.first; });
}
