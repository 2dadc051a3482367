#include "knowledgefilereader.h"

#include "filechunker.h"
#include "filenameparts.h"
#include "graphemes.h"
#include "knowledgefiletext.h"
#include "knowledgepath.h"
#include "pdfdocumenttext.h"
#include "textlines.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr qint64 linesBefore = 30;
constexpr qsizetype windowCharacters = 8192;

QString textWindow(const QString &path, const QString &location, std::optional<qint64> line)
{
    const std::optional<KnowledgeFileText::Text> file = KnowledgeFileText::read(location);
    if (!file)
        return QStringLiteral("Error: could not read '") + path + QStringLiteral("' \u2014 file not found or not text");
    QList<QStringView> lines = TextLines::split(file->text);
    if (file->cut && lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();  // the break that ends the part read opens no line of its own
    const qint64 count = lines.size();
    const qint64 first = line ? std::max<qint64>(0, std::min(*line, count) - linesBefore - 1) : 0;

    QStringList shown;
    qsizetype total = 0;
    qint64 last = first;
    for (qint64 i = first; i < count; ++i) {
        QString formatted = QString::number(i + 1) + QStringLiteral("| ");
        formatted.append(lines[i]);
        const qsizetype characters = Graphemes::count(formatted);
        if (i > first && total + characters > windowCharacters)
            break;
        shown.append(std::move(formatted));
        total += characters + 1;
        last = i;
    }

    QString header;
    if (file->cut) {
        header = QStringLiteral("%1 (lines %2-%3 of the first %4; the rest of the file lies past the 2,000,000-byte "
                                "read limit; call kb_read_file with line to read elsewhere)")
                     .arg(path, QString::number(first + 1), QString::number(last + 1), QString::number(count));
    } else if (first == 0 && last == count - 1) {
        header = path + QStringLiteral(" (") + QString::number(count) + QStringLiteral(" lines)");
    } else {
        header = QStringLiteral("%1 (lines %2-%3 of %4; call kb_read_file with line to read elsewhere)")
                     .arg(path, QString::number(first + 1), QString::number(last + 1), QString::number(count));
    }
    shown.prepend(header);
    return shown.join(QLatin1Char('\n'));
}

QString pdfPages(const QString &path, const QString &location, std::optional<qint64> line)
{
    const QString unreadable
        = QStringLiteral("Error: could not read '") + path + QStringLiteral("' \u2014 not found or no text in the PDF");
    // The index reads no larger PDF either.
    if (QFileInfo(location).size() > FileChunker::maxPdfFileBytes)
        return unreadable;
    QStringList elements;
    const bool opened = PdfDocumentText::readPages(location, [&](int pageCount, const PdfDocumentText::PageText &text) {
        if (pageCount <= 0)
            return;
        elements.append(path + QStringLiteral(" (") + QString::number(pageCount) + QStringLiteral(" pages)"));
        const qint64 firstPage = std::clamp<qint64>(line.value_or(1), 1, pageCount);
        qsizetype total = 0;
        for (qint64 page = firstPage; page <= pageCount; ++page) {
            const QString pageText = text(int(page - 1));
            const qsizetype characters = Graphemes::count(pageText);
            if (total > 0 && total + characters > windowCharacters) {
                elements.append(
                    QStringLiteral("\u2026 (more pages; call kb_read_file with line = %1 to continue)").arg(page));
                break;
            }
            elements.append(QStringLiteral("--- page %1 ---").arg(page));
            elements.append(Graphemes::left(pageText, windowCharacters));
            total += characters;
        }
    });
    if (!opened || elements.isEmpty())
        return unreadable;
    return elements.join(QLatin1Char('\n'));
}

}  // namespace

QString kbReadFile(const SearchIndex &index, const QString &path, std::optional<qint64> line,
                   const QList<SearchIndex::Source> &sources)
{
    const std::optional<SearchIndex::ResolvedFile> file = index.resolveFile(path, sources);
    if (!file) {
        return QStringLiteral("Error: '") + path
            + QStringLiteral("' not found. Use a path exactly as kb_search or kb_list shows it.");
    }
    return readKnowledgeFile(file->source.root, file->path, line);
}

QString readKnowledgeFile(const QString &root, const QString &path, std::optional<qint64> line)
{
    const QString relative = path.startsWith(QLatin1Char('/')) ? path.sliced(1) : path;
    if (relative.contains(QLatin1String("../")))
        return QStringLiteral("Error: invalid path");
    const QString folder = KnowledgePath::localRoot(root);
    const std::optional<QString> location = KnowledgePath::joined(folder, relative);
    QString resolved;
    if (!location || KnowledgePath::contain(folder, *location, &resolved) == KnowledgePath::Containment::Outside)
        return QStringLiteral("Error: path outside knowledge base");
    // A missing file leaves `resolved` empty, and reading it fails as for any unreadable file.
    if (FileNameParts::extension(relative) == QLatin1String("pdf"))
        return pdfPages(relative, resolved, line);
    return textWindow(relative, resolved, line);
}
