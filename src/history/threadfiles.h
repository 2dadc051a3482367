#pragma once

#include "chatthread.h"
#include "threadindexentry.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>

// Reading the chat files of the threads folder.
namespace ThreadFiles {
enum class Unreadable { SetAside, Leave };

// The chat stored under `id`; nullopt when its file is missing or not a chat. A file that exists
// but does not read is moved aside first when asked, so that no later write replaces it. Runs on
// the storage queue, behind every write submitted before it.
std::optional<ChatThread> read(const QUuid &id, Unreadable unreadable);

// What the threads folder holds, by file name.
struct FolderScan {
    QSet<QUuid> present;  // every chat file, readable or not
    QList<ThreadIndexEntry> unlisted;  // readable chats with messages that were not listed, newest first
};

// Lists the chat files and reads only those whose chat is not in `listed`. Safe off the storage
// queue: files are replaced whole, so each read sees one complete version.
FolderScan scanFolder(const QSet<QUuid> &listed);

// Orders entries newest first by their sort time, keeping the order of equal ones.
void sortNewestFirst(QList<ThreadIndexEntry> &entries);

// Removes the attachment files that the chat's messages name.
void removeAttachments(const ChatThread &thread);
}  // namespace ThreadFiles
