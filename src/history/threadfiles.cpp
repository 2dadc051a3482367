#include "threadfiles.h"

#include "apppaths.h"
#include "attachmentfiles.h"
#include "jsonwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace ThreadFiles {

std::optional<ChatThread> read(const QUuid &id, Unreadable unreadable)
{
    const QString path = AppPaths::threadFile(id);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    std::optional<ChatThread> chat;
    if (file.open(QIODevice::ReadOnly))
        chat = ChatThread::fromBytes(file.readAll());
    file.close();
    if (!chat && unreadable == Unreadable::SetAside)
        JsonWriter::moveAside(path);
    return chat;
}

QList<ThreadIndexEntry> indexFromChatFiles()
{
    const QDir folder(AppPaths::threads());
    const QFileInfo index(AppPaths::threadIndexFile());
    QList<ThreadIndexEntry> entries;
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        if (info.fileName() == index.fileName())
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto chat = ChatThread::fromBytes(file.readAll());
        // A file not named after its chat could not be opened through the entry.
        if (!chat || chat->messages.isEmpty()
            || QFileInfo(AppPaths::threadFile(chat->id)).fileName() != info.fileName())
            continue;
        entries.append(ThreadIndexEntry::of(*chat));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ThreadIndexEntry &a, const ThreadIndexEntry &b) { return a.updatedAt > b.updatedAt; });
    return entries;
}

void removeAttachments(const ChatThread &thread)
{
    for (const StoredMessage &message : thread.messages) {
        for (const QString &name : message.attachmentNames)
            AttachmentFiles::remove(name);
    }
}

}  // namespace ThreadFiles
