#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

// One line of a hosted provider's event stream: a data line is logged under the provider's name
// (its content only with the content switch on) and its payload parsed. Nullopt for any other
// line and for a payload that is not a JSON object.
std::optional<QJsonObject> sseJsonEvent(const QByteArray &line, const char *provider);
