// The Frappe client's writes: a document's field update and its tags.

#include "frappeclient.h"

#include "connectorreply.h"
#include "frappetexts.h"
#include "httpexchange.h"

#include <QJsonDocument>
#include <QLocale>

namespace {

// Changes documents on the site and reports the result as a sentence for the model.
// updateDocument() sends the fields as JSON in a PUT and callTagMethod() sends a form in a POST.
// Both then sort the outcome in the same order: no HTTP answer through unanswered(), success, the
// statuses with a text of their own, and the rest through refused(). A successful update is
// compared with the returned document by updateResult(), while a tag call is judged by its status
// alone. The helpers hold no state.
constexpr qsizetype kExcerpt = 200;

// A value as the change list shows it: a text without quotes, a number in decimal, anything
// else as compact JSON.
QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // The shortest digits that read back as the same double, so 0.1 shows as "0.1" and 5.0 as
        // "5".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // No JSON text exists for this type, so it ends as an empty string. The switch names each type
    // without a default, which lets the compiler point out a missing one.
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString changeList(const QJsonObject &fields)
{
    QStringList changes;
    // QJsonObject iterates by sorted key, so the list does not follow the order of the request:
    // status and priority come out as "priority → High, status → Closed".
    for (auto it = fields.begin(); it != fields.end(); ++it)
        changes.append(it.key() + QStringLiteral(" \u2192 ") + valueText(it.value()));
    return changes.join(QStringLiteral(", "));
}

// The success of an update, judged by the document the site sends back: the fields it holds are
// the change list, with the values as it holds them (it may convert what was sent), and the
// fields it left out are named as ignored. A reply without a document confirms nothing either
// way, so the fields sent are reported.
ConnectionTestResult updateResult(const QString &doctype, const QString &name, const QJsonObject &fields,
                                  const QByteArray &reply)
{
    const QString updated = QStringLiteral("Updated ") + doctype + u' ' + name + QStringLiteral(": ");
    const QJsonValue data = QJsonDocument::fromJson(reply).object().value(QLatin1String("data"));
    if (!data.isObject())
        return ConnectionTestResult::success(updated + changeList(fields));
    QJsonObject stored;
    QStringList ignored;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QJsonValue held = data.toObject().value(it.key());
        // Only a key missing from the reply counts as ignored. A field returned as null was
        // accepted, for instance when the update cleared it, and is listed with "null".
        if (held.isUndefined())
            ignored.append(it.key());
        else
            stored.insert(it.key(), held);
    }
    const QString ignoredNames = ignored.join(QStringLiteral(", "));
    // updateDocument() turns away an empty set of fields beforehand, so nothing stored means that
    // each field was ignored. That is a failure despite the 2xx status, or the model would believe
    // the change was made.
    if (stored.isEmpty())
        return ConnectionTestResult::failure(QStringLiteral("Frappe ignored every field of the update: ") + ignoredNames
                                             + QStringLiteral(". ") + doctype
                                             + QStringLiteral(" has no fields of these names."));
    // With one field kept and one ignored this reads "Updated Issue I-1: status → Closed. Ignored
    // by Frappe (no such field on Issue): colour".
    QString message = updated + changeList(stored);
    if (!ignored.isEmpty())
        message += QStringLiteral(". Ignored by Frappe (no such field on ") + doctype + QStringLiteral("): ")
            + ignoredNames;
    return ConnectionTestResult::success(message);
}

QString notFound(const QString &doctype, const QString &name)
{
    return doctype + QStringLiteral(" \"") + name + QStringLiteral("\" not found.");
}

// A write that got no HTTP status back.
std::optional<ConnectionTestResult> unanswered(const HttpOutcome &outcome)
{
    // The transport's own text is more precise, so it comes before the general one for status 0.
    // Both must be ruled out before a caller reads the status as an HTTP code.
    if (outcome.failure)
        return ConnectionTestResult::failure(*outcome.failure);
    if (outcome.status == 0)
        return ConnectionTestResult::failure(QStringLiteral("No HTTP response."));
    return std::nullopt;
}

// A status the write has no text of its own for.
ConnectionTestResult refused(const HttpOutcome &outcome)
{
    // The start of the body is included because the status alone rarely says what the site
    // objected to.
    return ConnectionTestResult::failure(QStringLiteral("Frappe HTTP ") + QString::number(outcome.status)
                                         + QStringLiteral(". ") + ConnectorReply::excerpt(outcome.body, kExcerpt));
}

bool isFormSafe(char32_t c)
{
    // Works on whole code points, so letters beyond the 16-bit range are recognized too. Spaces,
    // "_", "-", "." and the separators "&", "=" and "%" are not in these categories and get
    // encoded.
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QString formValue(const QString &text)
{
    QString out;
    // Going through UCS-4 keeps surrogate pairs together; taken one by one, the halves would be
    // neither letters nor valid UTF-8.
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (isFormSafe(c)) {
            out += character;
            continue;
        }
        // Each UTF-8 byte becomes "%" and two uppercase hex digits: a space gives "%20", the euro
        // sign "%E2%82%AC". The cast to uchar keeps bytes above 0x7F from turning negative where
        // char is signed.
        for (const char byte : character.toUtf8())
            out += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

}  // namespace

QStringList FrappeClient::formEncode(const QList<std::pair<QString, QString>> &pairs)
{
    QStringList pieces;
    // The "=" is added after both sides are encoded, so it is the only bare one in the piece: tag
    // and "a=b" give "tag=a%3Db".
    for (const auto &[key, value] : pairs)
        pieces.append(formValue(key) + u'=' + formValue(value));
    return pieces;
}

QCoro::Task<ConnectionTestResult> FrappeClient::updateDocument(QString doctype, QString name, QJsonObject fields) const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return ConnectionTestResult::failure(FrappeTexts::notConfiguredReason());
    // Nothing to write counts as success and sends no request. updateResult() also relies on this
    // check.
    if (fields.isEmpty())
        co_return ConnectionTestResult::success(QStringLiteral("No changes."));
    const std::optional<QString> path = documentPath(doctype, name);
    const QUrl url = path ? self.endpoint(*path) : QUrl();
    if (!url.isValid())
        co_return ConnectionTestResult::failure(QStringLiteral("Invalid URL for ") + doctype + u'/' + name + u'.');

    QNetworkRequest request = self.request(url);
    // Set here and not in request(), because the reads send no body and the tag calls send a form.
    request.setRawHeader("Content-Type", "application/json");
    const HttpOutcome outcome
        = co_await self.send(request, "PUT", QJsonDocument(fields).toJson(QJsonDocument::Compact), self.limits.tools);
    if (const std::optional<ConnectionTestResult> failed = unanswered(outcome))
        co_return *failed;
    const QString status = QString::number(outcome.status);
    // A 2xx alone does not settle the result: the site may accept the request and still skip
    // fields, so the body is compared with what was sent.
    if (outcome.status >= 200 && outcome.status <= 299)
        co_return updateResult(doctype, name, fields, outcome.body);
    // Named separately from other refusals because the remedy is a permission on this DocType, not
    // a different value.
    if (outcome.status == 401 || outcome.status == 403)
        co_return ConnectionTestResult::failure(QStringLiteral("Frappe rejected the update (HTTP ") + status
                                                + QStringLiteral("). Bot user needs `write` on ") + doctype + u'.');
    if (outcome.status == 404)
        co_return ConnectionTestResult::failure(notFound(doctype, name));
    // The site's own explanation of a refused value reaches the model.
    if (outcome.status == 417)
        co_return ConnectionTestResult::failure(QStringLiteral("Validation failed (HTTP 417). ")
                                                + ConnectorReply::excerpt(outcome.body, kExcerpt));
    co_return refused(outcome);
}

QCoro::Task<ConnectionTestResult> FrappeClient::callTagMethod(QString method, QString doctype, QString name,
                                                              QString tag, QString successVerb) const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return ConnectionTestResult::failure(FrappeTexts::notConfiguredReason());
    // The method goes into the path as written, not through pathSegment(), so callers pass a
    // dotted method name that is already fit for a path.
    const QUrl url = self.endpoint(QStringLiteral("/api/method/") + method);
    if (!url.isValid())
        co_return ConnectionTestResult::failure(QStringLiteral("Invalid Base URL."));
    // The trimmed tag is both sent and reported, so " urgent " is stored and named as "urgent". A
    // tag of blanks ends here without a request.
    const QString trimmed = tag.trimmed();
    if (trimmed.isEmpty())
        co_return ConnectionTestResult::failure(QStringLiteral("Empty tag."));

    QNetworkRequest request = self.request(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    const QStringList form
        = formEncode({{QStringLiteral("dt"), doctype}, {QStringLiteral("dn"), name}, {QStringLiteral("tag"), trimmed}});
    // The pieces are joined with "&" only now, after encoding. Letters outside ASCII were left as
    // they are and become raw UTF-8 bytes here.
    const HttpOutcome outcome = co_await self.send(request, "POST", form.join(u'&').toUtf8(), self.limits.tools);
    if (const std::optional<ConnectionTestResult> failed = unanswered(outcome))
        co_return *failed;
    const QString status = QString::number(outcome.status);
    // The body is not read. The text repeats what was asked for, beginning with the verb of the
    // caller, such as "Tagged Issue I-1: urgent".
    if (outcome.status >= 200 && outcome.status <= 299)
        co_return ConnectionTestResult::success(successVerb + u' ' + doctype + u' ' + name + QStringLiteral(": ")
                                                + trimmed);
    if (outcome.status == 401 || outcome.status == 403)
        co_return ConnectionTestResult::failure(QStringLiteral("Frappe rejected the request (HTTP ") + status
                                                + QStringLiteral("). Bot user needs Tag write permission."));
    if (outcome.status == 404)
        co_return ConnectionTestResult::failure(notFound(doctype, name));
    // Reached by the remaining statuses, including 417, which has no text of its own for tags.
    co_return refused(outcome);
}
