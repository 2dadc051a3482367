#pragma once

#include "chatthread.h"
#include "threadindexentry.h"

#include <QList>
#include <QUuid>
#include <optional>

// Reading the chat files of the threads folder.
namespace ThreadFiles {
enum class Unreadable { SetAside, Leave };

// The chat stored under `id`; nullopt when its file is missing or not a chat. A file that exists
// but does not read is moved aside first when asked, so that no later write replaces it. Runs on
// the storage queue, behind every write submitted before it.
std::optional<ChatThread> read(const QUuid &id, Unreadable unreadable);

// Index entries for every saved chat with messages, newest first, from the chat files alone.
QList<ThreadIndexEntry> indexFromChatFiles();

// Removes the attachment files that the chat's messages name.
void removeAttachments(const ChatThread &thread);
}  // namespace ThreadFiles
