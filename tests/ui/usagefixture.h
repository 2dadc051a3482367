#pragma once

#include "chatthread.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

// Chat files for the usage statistics, written straight into a threads folder.
namespace UsageFixture {
// An answer given at `when` by `model` (none: stored before models were recorded).
StoredMessage answer(const QDateTime &when, const std::optional<QString> &model, qint64 inputTokens,
                     qint64 outputTokens);
StoredMessage question(const QDateTime &when, qint64 inputTokens = 0);
// A chat of `messages`, with a fresh id unless one is given.
ChatThread chat(const QList<StoredMessage> &messages, const QUuid &id = QUuid::createUuid());
// Writes the chat under its canonical name, or under `fileName`; returns the file's path.
QString write(const QString &folder, const ChatThread &chat, const QString &fileName = QString());
}  // namespace UsageFixture
