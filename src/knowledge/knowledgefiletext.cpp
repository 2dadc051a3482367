#include "knowledgefiletext.h"

#include "filechunker.h"

#include <QFile>

namespace {

constexpr qsizetype binaryProbeBytes = 8192;

// Where the bytes read so far end as text: after the last line break, or, in one huge line,
// before a character the limit split.
qsizetype wholeTextEnd(const QByteArray &bytes)
{
    const qsizetype lineEnd = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
    if (lineEnd >= 0)
        return lineEnd + 1;
    qsizetype end = bytes.size();
    qsizetype continuation = 0;
    while (end > 0 && continuation < 3 && (uchar(bytes[end - 1]) & 0xC0) == 0x80) {
        --end;
        ++continuation;
    }
    if (end > 0 && uchar(bytes[end - 1]) >= 0xC0)
        return end - 1;  // a lead byte whose sequence the limit cut
    return bytes.size();
}

}  // namespace

namespace KnowledgeFileText {

std::optional<Text> read(const QString &path, Decoding decoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(readLimitBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (QByteArrayView(bytes).first(std::min(bytes.size(), binaryProbeBytes)).contains('\0'))
        return std::nullopt;
    Text text;
    text.cut = !file.atEnd();
    if (text.cut)
        bytes.truncate(wholeTextEnd(bytes));
    if (decoding == Decoding::Utf8OrLatin1) {
        text.text = FileChunker::decode(bytes);
        return text;
    }
    std::optional<QString> decoded = FileChunker::decodeUtf8(bytes);
    if (!decoded)
        return std::nullopt;
    text.text = std::move(*decoded);
    return text;
}

}  // namespace KnowledgeFileText
