#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>

// The bar's status line while one tool call runs, from the tool's name and its argument text,
// such as "Searching the web · weather in Porto". For display only; it never reaches the model.
QString toolActivityLabel(const QString &name, const QString &inputJSON);

// The members of the argument text that a label can show: strings as they are, numbers as their
// decimal text (an integral value without a fractional part, true and false as 1 and 0). Other
// members, and everything of a text that is not a JSON object, are left out.
QHash<QString, QString> toolLabelArguments(const QString &inputJSON);
// One label argument trimmed, cut to 40 characters and "…" when longer; empty when absent.
QString toolLabelArgument(const QHash<QString, QString> &arguments, const QString &key);
// The first filter of a shown "filters" text of "frappe_list" in words, such as
// "grand total > 500"; empty when the text holds no readable filter.
QString filterSummary(const QString &filters);
// The text between ASCII double quotes; empty for an empty text.
QString quotedLabelPart(const QString &text);
// The value (third item) of one filter as text: a string as it is, a number as its decimal
// text (true and false as 1 and 0), anything else empty.
QString filterValueText(const QJsonArray &filter);
