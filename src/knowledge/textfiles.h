#pragma once

#include <QString>
#include <optional>

// Whole text files of the knowledge code: strict UTF-8 reads and atomic writes.
namespace TextFiles {
// The most read of one file; a longer file is read up to there, a character cut at the end dropped.
constexpr qint64 maxReadBytes = 2'000'000;

// The file's text; none when it cannot be read or is not UTF-8.
std::optional<QString> readUtf8(const QString &path);
// Writes `text` as UTF-8 through a temporary file that then replaces `path`, so a reader sees the
// old or the new text whole. The reason when it fails.
std::optional<QString> writeAtomically(const QString &path, const QString &text);
}  // namespace TextFiles
