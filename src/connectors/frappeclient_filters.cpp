// The Frappe client's reading of the filters and field lists that the model writes.

#include "frappeclient.h"

#include "jsoncoding.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Turns the filters and field names a model writes, in whatever shape, into the compact JSON lists
// sent as query values. normalizedFilters() and normalizedFields() both start with candidate(),
// which trims the text and undoes one level of JSON quoting, and then try to parse it. Filters go
// through collectFilterTriples(), which uses filterTriple() for the object form; fields become a
// list of names. Filter text that cannot be understood is passed on as given, so the site can
// judge it. The code keeps no state.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// An object or an array at the top level.
std::optional<QJsonDocument> parseContainer(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return document;
}

// A list written as one filter: its first element is a text.
bool startsWithText(const QJsonArray &array)
{
    // Tells ["status","=","Open"], one filter, from [["status","=","Open"]], a list of filters.
    return !array.isEmpty() && array.first().isString();
}

// The trimmed text, undone of one level of JSON quoting; none when nothing is left.
std::optional<QString> candidate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Most input is not quoted, so failing to unwrap is the normal case and the trimmed text is
    // used.
    return FrappeClient::unwrapJSONString(trimmed).value_or(trimmed);
}

}  // namespace

std::optional<QString> FrappeClient::unwrapJSONString(const QString &text)
{
    const std::optional<QJsonValue> value = JsonCoding::decode(text.toUtf8());
    if (!value || !value->isString())
        return std::nullopt;
    const QString decoded = value->toString();
    // Only the first character that is no space or tab decides. The quoted text "[1]" is
    // unwrapped, while a quoted plain word is not and keeps its quotes. Whether the decoded text
    // is valid JSON is left to parseContainer().
    for (const QChar c : decoded) {
        if (c == u' ' || c == u'\t')
            continue;
        if (c == u'[' || c == u'{')
            return decoded;
        break;
    }
    return std::nullopt;
}

std::optional<QJsonArray> FrappeClient::filterTriple(const QJsonObject &object)
{
    QJsonValue field;
    // The first key present wins, even if its value is unusable: {"field":1,"key":"status"} gives
    // none, because the search stops at "field".
    for (const char *key : {"field", "fieldname", "key"}) {
        if (object.contains(QLatin1String(key))) {
            field = object.value(QLatin1String(key));
            break;
        }
    }
    if (!field.isString())
        return std::nullopt;
    // A missing operator means equality: {"field":"status","value":"Open"} becomes
    // ["status","=","Open"].
    const QJsonValue op = object.contains(QLatin1String("operator")) ? object.value(QLatin1String("operator"))
        : object.contains(QLatin1String("op"))                       ? object.value(QLatin1String("op"))
                                                                     : QJsonValue(QStringLiteral("="));
    // A null value is a value.
    QJsonValue value;
    // The test is for the key, not for its value, so that null can be filtered on. Without either
    // key there is no condition to build, hence none.
    if (object.contains(QLatin1String("value")))
        value = object.value(QLatin1String("value"));
    else if (object.contains(QLatin1String("val")))
        value = object.value(QLatin1String("val"));
    else
        return std::nullopt;
    return QJsonArray{field, op, value};
}

QList<QJsonArray> FrappeClient::collectFilterTriples(const QJsonValue &value)
{
    QList<QJsonArray> triples;
    if (value.isObject()) {
        if (const std::optional<QJsonArray> triple = filterTriple(value.toObject()))
            triples.append(*triple);
        return triples;
    }
    if (!value.isArray())
        return triples;
    const QJsonArray array = value.toArray();
    if (startsWithText(array)) {
        // A single flat filter must have field, operator and value. With another length the result
        // stays empty, and normalizedFilters() then sends the text as given.
        if (array.size() == 3)
            triples.append(array);
        return triples;
    }
    for (const QJsonValue &element : array) {
        if (element.isObject()) {
            if (const std::optional<QJsonArray> triple = filterTriple(element.toObject()))
                triples.append(*triple);
        } else if (element.isArray() && startsWithText(element.toArray())) {
            if (element.toArray().size() == 3)
                triples.append(element.toArray());
        } else if (element.isArray()) {
            // Extra nesting is flattened in order: [[["a","=",1]],["b","=",2]] gives the two
            // triples for a and b.
            triples.append(collectFilterTriples(element));
        }
    }
    return triples;
}

std::optional<QString> FrappeClient::normalizedFilters(const std::optional<QString> &filters)
{
    const std::optional<QString> text = candidate(filters);
    if (!text)
        return std::nullopt;
    const std::optional<QJsonDocument> document = parseContainer(*text);
    if (!document)
        return text;
    const QList<QJsonArray> triples
        = collectFilterTriples(document->isObject() ? QJsonValue(document->object()) : QJsonValue(document->array()));
    // Covers "[]" and shapes without a recognizable filter. Returning the text keeps the request
    // from silently becoming an unfiltered one.
    if (triples.isEmpty())
        return text;
    QJsonArray list;
    for (const QJsonArray &triple : triples)
        list.append(triple);
    return compact(list);
}

std::optional<QString> FrappeClient::normalizedFields(const std::optional<QString> &fields)
{
    const std::optional<QString> text = candidate(fields);
    if (!text)
        return std::nullopt;
    if (const std::optional<QJsonDocument> document = parseContainer(*text); document && document->isArray()) {
        QJsonArray names;
        for (const QJsonValue &element : document->array()) {
            // Elements that are no text, or empty, are dropped: ["name",5,""] becomes ["name"].
            if (element.isString() && !element.toString().isEmpty())
                names.append(element);
        }
        if (names.isEmpty())
            return std::nullopt;  // every field
        return compact(names);
    }
    // A bracket in text that did not parse as a list suggests broken JSON. Splitting it at commas
    // would make field names out of fragments, so it goes on unchanged.
    if (text->contains(u'['))
        return text;
    // The plain form: "name, status," becomes ["name","status"], with the empty piece after the
    // last comma dropped.
    QJsonArray names;
    for (const QString &piece : text->split(u',')) {
        if (const QString name = piece.trimmed(); !name.isEmpty())
            names.append(name);
    }
    return names.isEmpty() ? text : compact(names);
}
