#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// Reads one stored JSON record. A required key must be present, not null and of the right kind;
// an optional key may also be absent or null. Any miss marks the whole record unreadable, so
// callers read every field and then look at ok() once. Unknown keys are ignored.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const QJsonValue &value);

    bool ok() const
    {
        return m_ok;
    }
    void fail()
    {
        m_ok = false;
    }

    QString string(const QString &key);
    std::optional<QString> optionalString(const QString &key);
    bool boolean(const QString &key);
    qint64 integer(const QString &key);
    std::optional<qint64> optionalInteger(const QString &key);
    QDateTime date(const QString &key);
    QUuid uuid(const QString &key);
    std::optional<QUuid> optionalUuid(const QString &key);
    QJsonObject object(const QString &key);
    std::optional<QJsonObject> optionalObject(const QString &key);
    QJsonArray array(const QString &key);
    std::optional<QJsonArray> optionalArray(const QString &key);
    QStringList stringList(const QString &key);
    std::optional<QStringList> optionalStringList(const QString &key);

    // A number with an exact signed 64-bit integer value (2 and 2.0 both are; 2.5 is not).
    static std::optional<qint64> exactInteger(const QJsonValue &value);
    // The canonical 36-character text, in either case; braces or other forms do not read.
    static std::optional<QUuid> parseUuid(const QString &text);
    static QString uuidText(const QUuid &id);  // upper case, no braces
    static std::optional<QStringList> strings(const QJsonArray &array);

private:
    // Present and not null; otherwise fails when required.
    std::optional<QJsonValue> take(const QString &key, bool required);

    QJsonObject m_object;
    bool m_ok = true;
};
