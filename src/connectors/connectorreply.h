#pragma once

#include "connectiontestresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

struct HttpOutcome;

// How the connectors read a service's reply and write it for the model: the same JSON layout, the
// same cut with its note, the same body excerpts in error texts.
namespace ConnectorReply {

// Outside 200 to 299.
bool isHttpError(int status);
// The bytes as text when they are valid UTF-8.
std::optional<QString> utf8(const QByteArray &bytes);
// The first `characters` characters of a reply body; empty when it is not UTF-8.
QString excerpt(const QByteArray &body, qsizetype characters);
// A JSON object or array at the top level; none for anything else.
std::optional<QJsonValue> parseContainer(const QByteArray &body);
// The elements of an array whose every element is an object; none for anything else.
std::optional<QList<QJsonObject>> objects(const QJsonValue &value);
// An object or array pretty-printed with sorted keys, without the final line break; none for a
// value that cannot stand alone as JSON (a text, a number, null).
std::optional<QString> pretty(const QJsonValue &value);
// At most `limit` characters; a longer text keeps its first `limit` and a note naming the cut in
// kilobytes of 1,000 characters and `advice` ("narrow the query").
QString cut(const QString &text, qsizetype limit, const QString &advice);
// What a tool says when a reply went past the byte cap and was not read further: part of a
// reply would not parse, and the model would read half a record.
QString oversized(const QString &service, const QString &advice);

// How one service words the replies a read for the model cannot show.
struct ReadWording {
    QString transport;  // in front of a transport failure: "Error querying Notion: "
    QString noResponse;  // "Error: no HTTP response from Notion"
    QList<int> rejectedStatuses;  // the statuses of a rejected key
    QString (*rejected)(int status);
    bool ownNotFound = false;  // 404 says "not found" with the start of the body
    QString httpError;  // in front of any other status: "Error: Notion HTTP "
    QString service;  // the name and what to narrow, for a reply past the byte cap
    QString narrowing;
};
// The text of a read's reply that is not a whole 2xx one; none for a reply to format.
std::optional<QString> readFailure(const HttpOutcome &outcome, const ReadWording &wording);

// How one service words the connection tests that did not get a 2xx reply.
struct TestWording {
    QList<int> rejectedStatuses;
    QString (*rejected)(int status);
    std::optional<QString> notFound;  // 404 has a text of its own
};
// The failure of a connection test; none for a 2xx reply, which the test judges itself.
std::optional<ConnectionTestResult> testFailure(const HttpOutcome &outcome, const TestWording &wording);

}  // namespace ConnectorReply
