/*
 * Reads chats from the threads folder, either one by id or as a scan that compares the folder with
 * a set of known ids. File names are the link: an id maps to one path, and a scanned file counts
 * only if its name maps back to itself. The scan itself changes no file.
 */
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
    // Closed before the move, since some platforms refuse to rename an open file. A file that
    // exists but could not be opened is moved too.
    file.close();
    if (!chat && unreadable == Unreadable::SetAside)
        JsonWriter::moveAside(path);
    return chat;
}

namespace {

// The chat a file name belongs to: only the name the store gives a chat file counts, so a file
// of another name could never be opened through its entry.
std::optional<QUuid> chatOfFileName(const QString &name)
{
    if (!name.endsWith(QLatin1String(".json")))
        return std::nullopt;
    const QUuid id(QStringView(name).chopped(5));
    // QUuid parses several spellings of one id, such as with braces, so the name is compared with
    // the one threadFile() builds.
    if (id.isNull() || QFileInfo(AppPaths::threadFile(id)).fileName() != name)
        return std::nullopt;
    return id;
}

}  // namespace

FolderScan scanFolder(const QSet<QUuid> &listed)
{
    FolderScan scan;
    const QDir folder(AppPaths::threads());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const std::optional<QUuid> id = chatOfFileName(name);
        if (!id)
            continue;
        // Recorded before any read, so a chat that fails to read still counts as present and
        // ThreadStore keeps its index entry.
        scan.present.insert(*id);
        if (listed.contains(*id))
            continue;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto chat = ChatThread::fromBytes(file.readAll());
        if (!chat || chat->id != *id || chat->messages.isEmpty())
            continue;  // an unreadable chat stays where it is, for its load to set aside
        ThreadIndexEntry entry = ThreadIndexEntry::of(*chat);
        entry.markRead(now);
        scan.unlisted.append(std::move(entry));
    }
    sortNewestFirst(scan.unlisted);
    return scan;
}

void sortNewestFirst(QList<ThreadIndexEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ThreadIndexEntry &a, const ThreadIndexEntry &b) { return a.sortTime() > b.sortTime(); });
}

// The names are known only from the chat's messages, so a caller deleting a chat must read it
// before removing its file.
void removeAttachments(const ChatThread &thread)
{
    for (const StoredMessage &message : thread.messages) {
        for (const QString &name : message.attachmentNames)
            AttachmentFiles::remove(name);
    }
}

}  // namespace ThreadFiles
