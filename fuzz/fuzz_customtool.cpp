// The templates of a user-defined HTTP tool filled with a model's arguments. The input is the
// template, a zero byte, then the arguments as JSON; both are fuzzed.
#include "customtooltemplate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

QString secret(const QString &name)
{
    return QStringLiteral("s\"e{cret}\n") + name;
}

// The same arguments with every value replaced by `value`.
QJsonObject replaced(const QJsonObject &arguments, const QJsonValue &value)
{
    QJsonObject out;
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        out.insert(it.key(), value);
    return out;
}

bool parses(const QString &json)
{
    QJsonParseError error;
    QJsonDocument::fromJson(json.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QJsonObject arguments = cut < 0 ? QJsonObject() : QJsonDocument::fromJson(bytes.mid(cut + 1)).object();

    // Whatever the arguments hold, a URL they are allowed to fill goes to the same place.
    const CustomToolAddress address = customToolAddress(text, arguments);
    const CustomToolAddress plain = customToolAddress(text, replaced(arguments, QStringLiteral("a")));
    if (!address.error && !plain.error
        && (address.url.scheme() != plain.url.scheme() || address.url.host() != plain.url.host()
            || address.url.port() != plain.url.port()))
        fail("the arguments moved the request", address.url.toString());
    if (!address.error && address.url.scheme() != QLatin1String("http")
        && address.url.scheme() != QLatin1String("https"))
        fail("a URL of another scheme", address.url.toString());

    // A JSON body that is well formed with plain values stays so with any values.
    if (parses(substituteTemplate(text, replaced(arguments, QJsonValue::Null), TemplateTarget::jsonBody, secret))
        && !parses(substituteTemplate(text, arguments, TemplateTarget::jsonBody, secret)))
        fail("the arguments broke the JSON body", text);

    for (const TemplateTarget target : {TemplateTarget::url, TemplateTarget::header, TemplateTarget::body})
        (void)substituteTemplate(text, arguments, target, secret);
    (void)containsSecretReference(text);
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        (void)templateArgumentString(it.value());
    return 0;
}
