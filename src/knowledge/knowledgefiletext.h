#pragma once

#include <QString>
#include <optional>

// The text of a knowledge file read for the model or for checking an answer. A file may be of
// any size (a log of gigabytes, a sparse file), so no more than the index itself would read is
// ever taken: the first 2,000,000 bytes, ending at the last whole line within them.
namespace KnowledgeFileText {
inline constexpr qint64 readLimitBytes = 2'000'000;

struct Text {
    QString text;
    bool cut = false;  // the file goes on past the read limit
};

enum class Decoding {
    Utf8OrLatin1,  // Latin-1 when the bytes are not valid UTF-8
    Utf8Only,  // nothing when they are not
};

// Nothing when the file cannot be read, holds a zero byte in its first 8,192 bytes, or is not
// valid UTF-8 while only UTF-8 is taken.
std::optional<Text> read(const QString &path, Decoding decoding = Decoding::Utf8OrLatin1);
}  // namespace KnowledgeFileText
