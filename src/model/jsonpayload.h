#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <optional>

// The JSON object carried by one stream payload or line; nullopt when the bytes are not valid
// JSON or not an object, so that stream readers can skip such lines without a report.
// "[DONE]" and other markers simply give nullopt.
std::optional<QJsonObject> parseJsonObject(QByteArrayView bytes);
