#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What prices one stored answer: when it was given, its token counts and the model that gave it.
struct AnswerUsage {
    qint64 timestamp = 0;  // seconds since the epoch
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    std::optional<QString> model;  // none in answers stored before models were recorded

    friend bool operator==(const AnswerUsage &, const AnswerUsage &) = default;
};

// Reads a chat file for its cost alone: the answers that carry tokens, in their stored order.
// Only the fields that price an answer are decoded, so a large history reads many times faster
// than through the full chat decoder. Never moves or rewrites a file.
namespace AnswerUsageReader {
// nullopt when the bytes are not a chat: not JSON, no message list, or a message without a known
// role, or an answer with tokens whose time, counts or model do not read.
std::optional<QList<AnswerUsage>> fromBytes(const QByteArray &bytes);
// nullopt also when the file cannot be opened.
std::optional<QList<AnswerUsage>> read(const QString &path);
}  // namespace AnswerUsageReader
