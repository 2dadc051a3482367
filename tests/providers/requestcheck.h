#pragma once

#include <QJsonObject>
#include <QString>

struct RecordedRequest;

// The body a client sent, parsed; and the golden body under tests/data/providers. Key order
// carries no meaning, so bodies are compared as JSON values.
QJsonObject sentBody(const RecordedRequest &request);
QJsonObject goldenBody(const QString &name);
// Both bodies, pretty-printed, for a readable failure message.
QByteArray describeMismatch(const QJsonObject &actual, const QJsonObject &expected);
