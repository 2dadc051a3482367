#pragma once

#include "searchindex.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

// Cuts one file into the chunks the index stores, so that a hit points to a few lines:
// - PDF files page by page, in windows of 40 lines;
// - prose (Markdown, plain text, reStructuredText, no extension) at headings and before a chunk
//   passes 40 lines or 3,000 characters, with the heading path above it and the front-matter
//   title;
// - every other text file in fixed windows of 40 lines.
// Binary files (a zero byte in the first 8 KiB), unreadable files and blank files give none.
namespace FileChunker {
inline constexpr qint64 maxTextFileBytes = 2'000'000;
inline constexpr qint64 maxPdfFileBytes = 80'000'000;

QList<SearchIndex::Chunk> chunkFile(const QString &path);
// The chunks of a file's bytes; `extension` is lower-case, `fileTitle` the name without it.
QList<SearchIndex::Chunk> chunkBytes(const QByteArray &bytes, const QString &extension, const QString &fileTitle);
QList<SearchIndex::Chunk> chunkPdfPage(const QString &pageText, int pageIndex, const QString &fileTitle,
                                       const std::optional<QString> &documentTitle);
// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), else Latin-1.
QString decode(const QByteArray &bytes);
// The bytes as UTF-8; nothing when they are not valid UTF-8, also when they end inside a character.
std::optional<QString> decodeUtf8(const QByteArray &bytes);
// The value of the "title:" line of front matter that opens the file.
std::optional<QString> frontMatterTitle(const QList<QStringView> &lines);
// A Markdown heading: one to six "#" at the very start, a space, the text.
std::optional<std::pair<int, QString>> parseHeading(QStringView line);
}  // namespace FileChunker
