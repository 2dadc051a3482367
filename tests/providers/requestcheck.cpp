/*
 * Parses the sent and the expected JSON bodies and prints both when they differ.
 */
#include "requestcheck.h"

#include "fakehttpserver.h"
#include "testdata.h"

#include <QJsonDocument>

QJsonObject sentBody(const RecordedRequest &request)
{
    // A body that is not a JSON object gives an empty object, so it shows up as a mismatch.
    return QJsonDocument::fromJson(request.body).object();
}

QJsonObject goldenBody(const QString &name)
{
    return QJsonDocument::fromJson(TestData::read(QStringLiteral("providers/golden/") + name)).object();
}

QByteArray describeMismatch(const QJsonObject &actual, const QJsonObject &expected)
{
    return "sent:\n" + QJsonDocument(actual).toJson() + "expected:\n" + QJsonDocument(expected).toJson();
}
