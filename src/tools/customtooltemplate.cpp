/*
 * Turns a template and a set of arguments into the text or URL of a request. substituteTemplate
 * walks the template once and hands each argument to inserted, which writes it in the way the
 * target needs; for a JSON body, JsonStringState tells it whether the spot lies within a string
 * literal. customToolAddress fills the URL template twice, with the real arguments and with empty
 * ones, and compares the results to see what the arguments changed. Secrets come through a lookup
 * function, either one that reads the keyring on each call or one that keyringSecrets has filled
 * beforehand.
 */
#include "customtooltemplate.h"

#include "calculatetool.h"
#include "keychainhelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// Integral values beyond this lose digits as doubles; below it QJsonValue keeps them exact.
constexpr double kExactIntegerBound = 9.2e18;

// What a secret's name may hold, so that a reference can reach it.
const QString kSecretName = QStringLiteral(R"([A-Za-z0-9_.\-]+)");

const QRegularExpression &secretReference()
{
    // Built once, on first use. Capture group 1 is the bare name, which the callers rely on.
    static const QRegularExpression expression(QStringLiteral(R"(\{\{secret:()") + kSecretName
                                               + QStringLiteral(R"()\}\})"));
    return expression;
}

// `text` as a JSON string literal, quotes included.
QString jsonStringLiteral(const QString &text)
{
    // QJsonDocument writes only arrays and objects at the top level, so the text is wrapped in an
    // array of one element and the two brackets are cut off again: ["a"] becomes "a" with its
    // quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

// Whether the template's own text has opened a JSON string literal that is still open. Inserted
// text is not fed in: it is escaped or a whole JSON value, so it never opens or closes one.
class JsonStringState {
public:
    void read(QChar c)
    {
        if (!m_inString) {
            m_inString = c == u'"';
        } else if (m_escaped) {
            m_escaped = false;
        } else if (c == u'\\') {
            m_escaped = true;
        } else if (c == u'"') {
            m_inString = false;
        }
    }
    bool inString() const
    {
        return m_inString;
    }

private:
    bool m_inString = false;
    bool m_escaped = false;
};

QString inserted(const QJsonValue &value, TemplateTarget target, bool inJsonString)
{
    const QString text = templateArgumentString(value);
    switch (target) {
    case TemplateTarget::url:
        // Encoding leaves only letters, digits and "-._~" as they are, so "a/b" becomes "a%2Fb"
        // and cannot add a path segment or start a query.
        return QString::fromLatin1(text.toUtf8().toPercentEncoding());
    case TemplateTarget::header:
    case TemplateTarget::body:
        return text;
    case TemplateTarget::jsonBody:
        if (inJsonString) {
            // The quotes come from the template here, so those of the literal are removed and only
            // its escapes stay: a"b is inserted as a\"b, and the number 3 as plain 3.
            const QString literal = jsonStringLiteral(text);
            return literal.sliced(1, literal.size() - 2);
        }
        // Numbers, Booleans, null, arrays and objects are whole JSON values already.
        return value.isString() ? jsonStringLiteral(text) : text;
    }
    return text;
}

bool isDotSegment(const QString &segment)
{
    return segment == QLatin1String(".") || segment == QLatin1String("..");
}

// Arguments never hold a "/" once encoded, so the segments of both paths pair up one to one.
bool argumentMadeDotSegment(const QString &templatePath, const QString &path)
{
    const QStringList fixed = templatePath.split(u'/');
    const QStringList segments = path.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // A dot segment the template itself has is accepted; one that differs from the template's
        // is not. With "/v1/{x}" and x as "..", the third segment is ".." against an empty one, so
        // the result is true.
        if (isDotSegment(segments.at(i)) && (i >= fixed.size() || fixed.at(i) != segments.at(i)))
            return true;
    }
    return false;
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

QString customToolSecret(const QString &name)
{
    return KeychainHelper::load(customToolSecretAccount(name));
}

QCoro::Task<SecretLookup> keyringSecrets(QStringList names)
{
    // The names are read one after another, each awaited before the next. The list is a by-value
    // parameter, so it lives in the coroutine's frame and the loop's reference stays valid across
    // the suspensions.
    QHash<QString, QString> values;
    for (const QString &name : std::as_const(names))
        values.insert(name, co_await KeychainHelper::loadLater(QStringLiteral("customtool.secret.") + name));
    co_return [values](const QString &name) { return values.value(name); };
}

QString templateArgumentString(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The bound lies below 2^63, about 9.22e18, so the conversion to a 64-bit integer cannot
        // overflow. 3.0 gives "3" here, while 2.5 and larger magnitudes go to the calculator's
        // formatting.
        if (std::trunc(number) == number && std::fabs(number) < kExactIntegerBound)
            return QString::number(value.toInteger());
        return formatCalculatorResult(number);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QString substituteTemplate(const QString &text, const QJsonObject &arguments, TemplateTarget target,
                           const SecretLookup &secrets)
{
    const bool resolvesSecrets = target != TemplateTarget::url;
    JsonStringState json;
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == u'{') {
            if (resolvesSecrets) {
                // Anchoring makes the match start exactly at this brace. Without it the search
                // could find a later reference, and the jump to its end would drop the text
                // between.
                const QRegularExpressionMatch secret = secretReference().match(
                    text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
                if (secret.hasMatch()) {
                    result += secrets ? secrets(secret.captured(1)) : QString();
                    at = secret.capturedEnd();
                    continue;
                }
            }
            const qsizetype close = text.indexOf(u'}', at + 1);
            if (close < 0) {
                result += text.sliced(at);  // no placeholder can follow
                break;
            }
            // The name runs to the nearest closing brace. In {"a":"{x}"} the first brace yields
            // the unknown name "a":"{x, so it is copied as text and the walk moves on by one
            // character; the inner brace then finds x.
            const auto argument = arguments.constFind(text.sliced(at + 1, close - at - 1));
            if (argument != arguments.constEnd()) {
                result += inserted(*argument, target, json.inString());
                at = close + 1;
                continue;
            }
        }
        // Only characters copied from the template reach this line, as both replacements continue
        // the loop before it.
        json.read(c);
        result += c;
        ++at;
    }
    return result;
}

QString customToolSecretAccount(const QString &name)
{
    return QStringLiteral("customtool.secret.") + name;
}

bool isSecretName(const QString &name)
{
    // The anchored pattern must cover the whole name: "a b" fails although "a" alone would match.
    static const QRegularExpression expression(QRegularExpression::anchoredPattern(kSecretName));
    return expression.match(name).hasMatch();
}

bool containsSecretReference(const QString &text)
{
    return secretReference().match(text).hasMatch();
}

QStringList secretReferences(const QString &text)
{
    QStringList names;
    for (const QRegularExpressionMatch &match : secretReference().globalMatch(text)) {
        if (!names.contains(match.captured(1)))
            names.append(match.captured(1));
    }
    return names;
}

CustomToolAddress customToolAddress(const QString &urlTemplate, const QJsonObject &arguments)
{
    // The URL target leaves secret references unresolved, so the error messages below, which quote
    // this text, carry no looked-up secret.
    const QString text = substituteTemplate(urlTemplate, arguments, TemplateTarget::url);
    const QUrl url(text);
    if (!url.isValid())
        return {{}, QStringLiteral("Invalid URL after substitution: ") + text};
    // Other schemes would read files or resources of this program.
    if (!isWebScheme(url.scheme()) || url.host().isEmpty())
        return {{}, QStringLiteral("Only http and https URLs can be called: ") + text};

    // What the template fixes by itself: its text with every argument empty.
    QJsonObject empty;
    // The keys must stay, because a placeholder without its argument would remain in the text as
    // literal braces.
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument)
        empty.insert(argument.key(), QString());
    const QUrl fixed(substituteTemplate(urlTemplate, empty, TemplateTarget::url));
    if (!fixed.isValid() || fixed.scheme() != url.scheme() || fixed.host() != url.host() || fixed.port() != url.port())
        return {{}, QStringLiteral("The arguments may not change the scheme, host or port of the URL: ") + text};
    if (argumentMadeDotSegment(fixed.path(QUrl::FullyEncoded), url.path(QUrl::FullyEncoded)))
        return {{}, QStringLiteral("An argument may not be a \".\" or \"..\" path segment: ") + text};
    return {url, std::nullopt};
}

bool isJsonContentType(const QString &contentType)
{
    // Parameters are cut at the first semicolon and case is ignored: "Application/JSON;
    // charset=utf-8" is compared as "application/json".
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    return type == QLatin1String("application/json") || type.endsWith(QLatin1String("+json"));
}
