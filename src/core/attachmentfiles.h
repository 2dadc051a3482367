#pragma once

#include <QString>
#include <optional>

// Files that belong to messages live in the attachments folder under names stored in chat files.
namespace AttachmentFiles {
// The file for a stored name, or nullopt when the name could reach outside the folder: an empty
// name, "." or "..", a name with a path separator, or a link that resolves elsewhere.
std::optional<QString> path(const QString &name);
// Removes the named file; names that path() refuses are skipped, and errors are ignored.
void remove(const QString &name);
}  // namespace AttachmentFiles
