#pragma once

#include "chatthread.h"

// Repairs of chats saved by earlier versions, run when a chat is loaded, off the GUI thread.

// Runs migrateLegacyMessage() on every message; true when any message changed.
bool migrateLegacyThread(ChatThread &thread);

// Changes a message under at most one rule, tried in this order:
// - a tool step whose content kept the tool output after its "[name]" label is cut to the label;
// - a message of more than 100,000 characters is archived whole as "<ID>-original.txt" in the
//   attachments folder and cut to its first 8,000 characters and a note naming the archive.
//   It is cut only once the archive is written; otherwise it stays whole for a later load.
// True when the message changed.
bool migrateLegacyMessage(StoredMessage &message);
