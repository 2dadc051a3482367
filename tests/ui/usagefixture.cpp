/*
 * Builds messages with chosen times and token counts, gathers them into a chat and writes it to
 * disk as JSON.
 */
#include "usagefixture.h"

#include "jsoncoding.h"
#include "jsonobjectreader.h"
#include "testfiles.h"

#include <QDir>

namespace UsageFixture {

StoredMessage answer(const QDateTime &when, const std::optional<QString> &model, qint64 inputTokens,
                     qint64 outputTokens)
{
    StoredMessage message = StoredMessage::make(StoredMessage::Role::Assistant, QStringLiteral("An answer."));
    // Converting to UTC keeps the instant but may change the calendar day: 00:30 at +02:00 becomes
    // 22:30 the day before.
    message.timestamp = when.toUTC();
    message.model = model;
    message.inputTokens = inputTokens;
    message.outputTokens = outputTokens;
    return message;
}

StoredMessage question(const QDateTime &when, qint64 inputTokens)
{
    StoredMessage message = StoredMessage::make(StoredMessage::Role::User, QStringLiteral("A question?"));
    message.timestamp = when.toUTC();
    // The model and output count stay as make() left them.
    message.inputTokens = inputTokens;
    return message;
}

ChatThread chat(const QList<StoredMessage> &messages, const QUuid &id)
{
    ChatThread thread = ChatThread::make();
    thread.id = id;
    thread.messages = messages;
    return thread;
}

QString write(const QString &folder, const ChatThread &chat, const QString &fileName)
{
    // Chats sharing an id get the same default path in one folder, so pass distinct file names to
    // keep both.
    const QString name = fileName.isEmpty() ? JsonObjectReader::uuidText(chat.id) + QStringLiteral(".json") : fileName;
    const QString path = QDir(folder).filePath(name);
    TestFiles::write(path, JsonCoding::encode(toJson(chat)));
    return path;
}

}  // namespace UsageFixture
