/*
 * Turns a service's reply into JSON for the connectors or into text for the model and the user. A
 * read first passes its outcome to readFailure(), a connection test to testFailure(); both check
 * from the most basic failure to the most specific and return none when the reply may be used. The
 * body can then go through parseContainer(), objects(), pretty() and cut(). Nothing here keeps
 * state, and the wording that differs between services comes in with the call.
 */
#include "connectorreply.h"

#include "graphemes.h"
#include "httpexchange.h"
#include "jsoncoding.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr qsizetype kReadExcerpt = 200;
constexpr qsizetype kTestExcerpt = 120;

}  // namespace

namespace ConnectorReply {

bool isHttpError(int status)
{
    return status < 200 || status > 299;
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    // fromUtf8() does not fail on bad bytes but puts replacement characters in their place, so
    // validity has to be tested first.
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

QString excerpt(const QByteArray &body, qsizetype characters)
{
    return Graphemes::left(utf8(body).value_or(QString()), characters);
}

std::optional<QJsonValue> parseContainer(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return std::nullopt;
}

std::optional<QList<QJsonObject>> objects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> list;
    for (const QJsonValue &element : value.toArray()) {
        // One element of another kind rejects the whole list, so a caller never takes a partial
        // list for a complete one; an empty array gives an empty list, not none.
        if (!element.isObject())
            return std::nullopt;
        list.append(element.toObject());
    }
    return list;
}

std::optional<QString> pretty(const QJsonValue &value)
{
    if (!value.isObject() && !value.isArray())
        return std::nullopt;
    QByteArray bytes = JsonCoding::encode(value);
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

QString cut(const QString &text, qsizetype limit, const QString &advice)
{
    // A text never has more characters than UTF-16 units, so the cheap size test settles short
    // texts, and only longer ones are counted: 12,001 units holding one surrogate pair are 12,000
    // characters and stay whole under a limit of 12,000.
    if (text.size() <= limit || Graphemes::count(text) <= limit)
        return text;
    // The note comes on top of the limit, so the result is longer than `limit`. The division drops
    // the remainder: 12,000 gives "12 KB", 1,999 would give "1 KB".
    return Graphemes::left(text, limit)
        + QStringLiteral("\n\u2026 (truncated at %1 KB \u2014 %2)").arg(limit / 1000).arg(advice);
}

QString oversized(const QString &service, const QString &advice)
{
    return QStringLiteral("Error: %1's reply is larger than %2 MB. %3")
        .arg(service)
        .arg(kMaxReplyBytes / (1024 * 1024))
        .arg(advice);
}

std::optional<QString> readFailure(const HttpOutcome &outcome, const ReadWording &wording)
{
    // The failure is tested before the status, so its own reason is shown and not the general text
    // for status 0.
    if (outcome.failure)
        return wording.transport + *outcome.failure;
    if (outcome.status == 0)
        return wording.noResponse;
    // `rejected` is called without a null test, so it must be set whenever `rejectedStatuses` has
    // entries. A 404 listed there wins over `ownNotFound`.
    if (wording.rejectedStatuses.contains(outcome.status))
        return wording.rejected(outcome.status);
    if (outcome.status == 404 && wording.ownNotFound)
        return QStringLiteral("Error: not found (HTTP 404). ") + excerpt(outcome.wholeCharacterBody(), kReadExcerpt);
    if (isHttpError(outcome.status))
        return wording.httpError + QString::number(outcome.status) + QStringLiteral(". ")
            + excerpt(outcome.wholeCharacterBody(), kReadExcerpt);
    // Tested last, so a cut-off error page is still reported by its status; only a 2xx reply gets
    // the size advice.
    if (outcome.truncated)
        return oversized(wording.service, wording.narrowing);
    return std::nullopt;
}

std::optional<ConnectionTestResult> testFailure(const HttpOutcome &outcome, const TestWording &wording)
{
    if (outcome.failure)
        return ConnectionTestResult::failure(*outcome.failure);
    if (outcome.status == 0)
        return ConnectionTestResult::failure(QStringLiteral("No HTTP response."));
    if (wording.rejectedStatuses.contains(outcome.status))
        return ConnectionTestResult::failure(wording.rejected(outcome.status));
    if (outcome.status == 404 && wording.notFound)
        return ConnectionTestResult::failure(*wording.notFound);
    if (isHttpError(outcome.status))
        return ConnectionTestResult::failure(QStringLiteral("HTTP ") + QString::number(outcome.status)
                                             + QStringLiteral(". ")
                                             + excerpt(outcome.wholeCharacterBody(), kTestExcerpt));
    // `truncated` is not looked at here, so a 2xx reply cut at the byte cap also gives none.
    return std::nullopt;
}

}  // namespace ConnectorReply
