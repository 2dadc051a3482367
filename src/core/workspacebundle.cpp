/*
 * Converts a workspace reply between JSON bytes and WorkspaceBundle. Decoding reads the root
 * object through a Members reader, which keeps the first type error instead of stopping, so decode
 * can read the members in a row and test for failure once at the end. A nested object gets a
 * reader of its own, whose error is handed back to the outer one. Encoding leaves absent members
 * out, so they decode as absent again.
 */
#include "workspacebundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Reads the optional members of one JSON object; the first one of the wrong type is the error.
class Members {
public:
    explicit Members(const QJsonObject &object, QString path = {}) : m_object(object), m_path(std::move(path)) {}

    bool failed() const
    {
        return !m_error.isEmpty();
    }
    QString error() const
    {
        return m_error;
    }

    // For this and the other typed readers, nullopt means either absent or of the wrong type; only
    // failed() tells the two apart.
    std::optional<QString> text(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isString())
            return wrong<QString>(key, "a string");
        return value.toString();
    }
    std::optional<bool> boolean(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isBool())
            return wrong<bool>(key, "a boolean");
        return value.toBool();
    }
    std::optional<qint64> integer(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        const double number = value.toDouble();
        if (!value.isDouble() || number != double(qint64(number)))
            return wrong<qint64>(key, "an integer");
        return qint64(number);
    }
    std::optional<QStringList> texts(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isArray())
            return wrong<QStringList>(key, "an array of strings");
        QStringList list;
        // One element of another type rejects the whole array, so a list is never returned in
        // part. An empty array gives an empty list, which is distinct from absent.
        for (const QJsonValue &element : value.toArray()) {
            if (!element.isString())
                return wrong<QStringList>(key, "an array of strings");
            list.append(element.toString());
        }
        return list;
    }
    std::optional<QJsonObject> object(const char *key)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isObject())
            return wrong<QJsonObject>(key, "an object");
        return value.toObject();
    }
    // Must run after the nested reads, since it copies the error as it stands then. An earlier
    // error of this reader is kept, so the first one found is still the one reported.
    void adopt(const Members &nested)
    {
        if (!failed())
            m_error = nested.m_error;
    }
    // Prefix for a nested reader: at the top level, path("toolConfigs") gives "toolConfigs.", and
    // an error there names "toolConfigs.frappeBaseURL".
    QString path(const char *key) const
    {
        return m_path + QLatin1String(key) + QLatin1Char('.');
    }

private:
    // Undefined for an absent or null member.
    QJsonValue present(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
    }
    template <typename T>
    std::optional<T> wrong(const char *key, const char *expected)
    {
        // The three-argument arg() fills all the places in one pass, so a percent sign in an
        // inserted text is not taken for a place marker.
        if (!failed())
            m_error = QStringLiteral("\"%1%2\" is not %3").arg(m_path, QLatin1String(key), QLatin1String(expected));
        return std::nullopt;
    }

    QJsonObject m_object;
    QString m_path;
    QString m_error;
};

void insert(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

}  // namespace

std::optional<WorkspaceBundle> WorkspaceBundle::decode(const QByteArray &body, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<WorkspaceBundle> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("the reply is not a JSON object"));

    Members members(document.object());
    WorkspaceBundle bundle;
    const std::optional<QString> role = members.text("role");
    // A role of the wrong type also gives nullopt but has recorded an error, so it passes here and
    // is reported by the check at the end. The value_or below only bridges that case.
    if (!role && !members.failed())
        return fail(QStringLiteral("\"role\" is missing"));
    bundle.role = role.value_or(QString());
    bundle.configured = members.boolean("configured");
    bundle.company = members.text("company");
    bundle.seats = members.integer("seats");
    bundle.companySkill = members.text("companySkill");
    if (const auto tools = members.object("toolConfigs")) {
        Members nested(*tools, members.path("toolConfigs"));
        bundle.toolConfigs = ToolConfigs{nested.text("frappeBaseURL")};
        members.adopt(nested);
    }
    if (const auto provider = members.object("providerConfig")) {
        Members nested(*provider, members.path("providerConfig"));
        // Braces evaluate their initializers from left to right, so a bad "allowedModels" is
        // reported ahead of a bad "default".
        bundle.providerConfig = ProviderConfig{nested.texts("allowedModels"), nested.text("default")};
        members.adopt(nested);
    }
    bundle.proxyToken = members.text("proxyToken");
    bundle.proxyBaseURL = members.text("proxyBaseURL");
    if (members.failed())
        return fail(members.error());
    return bundle;
}

QByteArray WorkspaceBundle::encode(bool withToken) const
{
    QJsonObject object{{QStringLiteral("role"), role}};
    if (configured)
        object.insert(QStringLiteral("configured"), *configured);
    insert(object, "company", company);
    if (seats)
        object.insert(QStringLiteral("seats"), double(*seats));
    insert(object, "companySkill", companySkill);
    // A present but empty group is written as {}, so it decodes as present again rather than as
    // absent.
    if (toolConfigs) {
        QJsonObject tools;
        insert(tools, "frappeBaseURL", toolConfigs->frappeBaseURL);
        object.insert(QStringLiteral("toolConfigs"), tools);
    }
    if (providerConfig) {
        QJsonObject provider;
        if (providerConfig->allowedModels)
            provider.insert(QStringLiteral("allowedModels"),
                            QJsonArray::fromStringList(*providerConfig->allowedModels));
        insert(provider, "default", providerConfig->defaultModel);
        object.insert(QStringLiteral("providerConfig"), provider);
    }
    if (withToken)
        insert(object, "proxyToken", proxyToken);
    insert(object, "proxyBaseURL", proxyBaseURL);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
