#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <variant>

// One free-form JSON value, as stored for the arguments of a tool call. Unlike QJsonValue it keeps
// integers and doubles apart, so 2 and 2.5 come back as the kinds they were read as.
class AnyCodable {
public:
    enum class Kind { Null, Boolean, Integer, Double, Text, Object, Array };
    using Object = QMap<QString, AnyCodable>;
    using Array = QList<AnyCodable>;

    AnyCodable() = default;
    AnyCodable(std::nullptr_t) {}
    AnyCodable(bool value) : m_value(value) {}
    AnyCodable(int value) : m_value(qint64(value)) {}
    AnyCodable(qint64 value) : m_value(value) {}
    AnyCodable(double value) : m_value(value) {}
    AnyCodable(const QString &value) : m_value(value) {}
    AnyCodable(const char *value) : m_value(QString::fromUtf8(value)) {}
    AnyCodable(const Object &value) : m_value(value) {}
    AnyCodable(const Array &value) : m_value(value) {}

    Kind kind() const
    {
        return static_cast<Kind>(m_value.index());
    }
    bool isNull() const
    {
        return kind() == Kind::Null;
    }
    bool toBool() const;
    qint64 toInteger() const;
    double toDouble() const;  // integers too
    QString toString() const;
    Object toObject() const;
    Array toArray() const;

    // Never fails: Boolean, then an exact 64-bit integer, double, text, object, array, else null.
    static AnyCodable fromJson(const QJsonValue &value);

private:
    std::variant<std::monostate, bool, qint64, double, QString, Object, Array> m_value;
};

// A non-finite double is written as null (Qt's writer cannot hold it), so the file stays writable.
QJsonValue toJson(const AnyCodable &value);
QJsonObject toJson(const AnyCodable::Object &object);
