/*
 * Cuts a file's text into at most maxLines lines and makes sure the list is never empty, so a
 * caller has at least one line to show.
 */
#include "previewlines.h"

#include "knowledgefiletext.h"
#include "textlines.h"

namespace PreviewLines {

QStringList read(const QString &path)
{
    const std::optional<KnowledgeFileText::Text> text = KnowledgeFileText::read(path);
    if (!text)
        return {QString()};
    QStringList lines;
    for (const QStringView line : TextLines::split(text->text)) {
        if (lines.size() == maxLines)
            break;
        lines.append(line.toString());
    }
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

}  // namespace PreviewLines
