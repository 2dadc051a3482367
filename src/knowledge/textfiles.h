#pragma once

#include <QString>
#include <optional>

// Whole text files the knowledge code writes: wiki pages, their index and notes.
namespace TextFiles {
// Writes `text` as UTF-8 through a temporary file that then replaces `path`, so a reader sees the
// old or the new text whole. The reason when it fails.
std::optional<QString> writeAtomically(const QString &path, const QString &text);
// The file's text when it reads as UTF-8 (at most the knowledge files' read limit); none else.
std::optional<QString> readUtf8(const QString &path);
}  // namespace TextFiles
