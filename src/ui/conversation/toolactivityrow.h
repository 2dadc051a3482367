#pragma once

#include "anycodable.h"
#include "toolcall.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What a stored tool call did, in plain words, for the transcript's tool activity row: one line
// per call, such as "Searched KB: “pricing”", and a tooltip with the tool's name and all of its
// arguments. Only the call's name and arguments are read; results are not shown.
namespace ToolActivityRow {

// The one-line description, by the tool's name; a tool of any other name (a user's own tool)
// shows its name and its first text argument in key order.
QString summary(const ToolCall &call);
// The tooltip: the name, then "  key: value" per argument in key order, each value cut at 200
// characters.
QString detail(const ToolCall &call);
// The text under `key` when it is a text that is not empty; none for anything else.
std::optional<QString> stringArgument(const QString &key, const ToolCall &call);
// The short form of a "frappe_list" filter text: its first two conditions, such as
// "status=Open, customer=ACME…"; else the trimmed text cut at 30 characters.
QString filterSummary(const QString &filters);
// The keys of a JSON object text, sorted: the first three and " +N" for the rest; empty when
// the text is not an object with keys.
QString fieldList(const QString &fields);

}  // namespace ToolActivityRow

using InputPair = std::pair<QString, AnyCodable>;
// Ascending by key, in code-point order for ASCII keys; stable.
void sortInputPairsByKey(QList<InputPair> &pairs);
