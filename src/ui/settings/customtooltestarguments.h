#pragma once

#include "customtoolspec.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The arguments of a test run, made from the values typed in the editor's Test block, keyed by
// parameter name. A "number" value becomes a JSON number only when the whole text is a finite
// decimal number (a whole number that fits 64 bits goes exactly); anything else goes as the
// typed string, so every value can be sent. A "boolean" is true for "true" in any case or "1".
// An empty or untyped value is left out; of two parameters with one name the later decides.
class CustomToolTestArguments {
public:
    // The value sent for a text typed for a parameter of `type`; none for the empty text.
    static std::optional<QJsonValue> value(CustomToolSpec::ParamType type, const QString &text);
    static QJsonObject build(const QList<CustomToolSpec::Parameter> &parameters, const QHash<QString, QString> &values);
    // build() as the compact JSON text the runner takes.
    static QString inputJSON(const QList<CustomToolSpec::Parameter> &parameters, const QHash<QString, QString> &values);
};
