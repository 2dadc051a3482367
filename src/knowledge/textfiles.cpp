/*
 * Writes and reads whole text files, where a filled result means failure from writeAtomically but
 * success from readUtf8.
 */
#include "textfiles.h"

#include "knowledgefiletext.h"

#include <QSaveFile>

namespace TextFiles {

std::optional<QString> writeAtomically(const QString &path, const QString &text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // Only commit replaces the target; when an earlier step fails, the temporary file is discarded
    // and `path` keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> readUtf8(const QString &path)
{
    const std::optional<KnowledgeFileText::Text> read
        = KnowledgeFileText::read(path, KnowledgeFileText::Decoding::Utf8Only);
    if (!read)
        return std::nullopt;
    return read->text;
}

}  // namespace TextFiles
