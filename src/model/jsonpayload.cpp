#include "jsonpayload.h"

#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QJsonObject> parseJsonObject(QByteArrayView bytes)
{
    QJsonParseError error;
    // The parser only reads the bytes during this call, so no copy is needed.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
