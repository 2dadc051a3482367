/*
 * Converts free-form JSON to AnyCodable and back, and reads the variant by kind. fromJson and
 * toJson call themselves for the members of objects and arrays, so nested values are converted
 * depth first. The getters do not fail on another kind but return an empty or zero value.
 */
#include "anycodable.h"

#include "jsonobjectreader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

// False means either a stored false or a value of another kind; kind() tells them apart.
bool AnyCodable::toBool() const
{
    const bool *value = std::get_if<bool>(&m_value);
    return value && *value;
}

// A double is not truncated: 2.5 gives 0 here.
qint64 AnyCodable::toInteger() const
{
    const qint64 *value = std::get_if<qint64>(&m_value);
    return value ? *value : 0;
}

double AnyCodable::toDouble() const
{
    if (const double *value = std::get_if<double>(&m_value))
        return *value;
    // An integer widens to the nearest double, so beyond 2^53 digits can be lost: 9007199254740993
    // becomes 9007199254740992. Other kinds give 0.
    return double(toInteger());
}

QString AnyCodable::toString() const
{
    const QString *value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

AnyCodable::Object AnyCodable::toObject() const
{
    const Object *value = std::get_if<Object>(&m_value);
    return value ? *value : Object();
}

AnyCodable::Array AnyCodable::toArray() const
{
    const Array *value = std::get_if<Array>(&m_value);
    return value ? *value : Array();
}

AnyCodable AnyCodable::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return AnyCodable(value.toBool());
    case QJsonValue::Double:
        // QJsonValue reports each number as Double, so the exact integer is tried first: 2 becomes
        // Integer and 2.5 stays Double.
        if (const auto integer = JsonObjectReader::exactInteger(value))
            return AnyCodable(*integer);
        return AnyCodable(value.toDouble());
    case QJsonValue::String:
        return AnyCodable(value.toString());
    case QJsonValue::Object: {
        Object object;
        const QJsonObject json = value.toObject();
        for (auto it = json.begin(); it != json.end(); ++it)
            object.insert(it.key(), fromJson(it.value()));
        return AnyCodable(object);
    }
    case QJsonValue::Array: {
        Array array;
        for (const QJsonValue &element : value.toArray())
            array.append(fromJson(element));
        return AnyCodable(array);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return AnyCodable();
}

QJsonObject toJson(const AnyCodable::Object &object)
{
    QJsonObject json;
    for (auto it = object.begin(); it != object.end(); ++it)
        json.insert(it.key(), toJson(it.value()));
    return json;
}

QJsonValue toJson(const AnyCodable &value)
{
    // kind() is the variant's index cast to Kind, so the enumerators must keep the order of the
    // variant's alternatives; otherwise the getters called here would return their fallbacks.
    switch (value.kind()) {
    case AnyCodable::Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case AnyCodable::Kind::Boolean:
        return value.toBool();
    case AnyCodable::Kind::Integer:
        return value.toInteger();
    case AnyCodable::Kind::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    case AnyCodable::Kind::Text:
        return value.toString();
    case AnyCodable::Kind::Object:
        return toJson(value.toObject());
    case AnyCodable::Kind::Array: {
        QJsonArray array;
        for (const AnyCodable &element : value.toArray())
            array.append(toJson(element));
        return array;
    }
    }
    return QJsonValue(QJsonValue::Null);
}
