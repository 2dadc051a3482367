#include "knowledgefilereader.h"

#include "filechunker.h"
#include "filenameparts.h"
#include "graphemes.h"
#include "knowledgeaccess.h"
#include "knowledgefiletext.h"
#include "knowledgepath.h"
#include "pdfdocumenttext.h"
#include "textlines.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr qint64 linesBefore = 30;
constexpr qsizetype windowCharacters = 8192;
// A line too long for the window is shown as far as it fits, and says so.
const QString cutMarker = QStringLiteral(" \u2026 (line cut)");
// Less room than this is not worth a cut line before the one asked for.
constexpr qsizetype minimumCutLine = 200;

// "N| text", cut to `budget` characters with a marker when it is longer.
QString formattedLine(qint64 index, QStringView text, qsizetype budget, qsizetype *characters)
{
    QString formatted = QString::number(index + 1) + QStringLiteral("| ");
    formatted.append(text);
    *characters = Graphemes::count(formatted);
    if (*characters > budget) {
        formatted
            = Graphemes::left(formatted, std::max<qsizetype>(0, budget - Graphemes::count(cutMarker))) + cutMarker;
        *characters = Graphemes::count(formatted);
    }
    return formatted;
}

QString textWindow(const QString &path, const QString &location, std::optional<qint64> line)
{
    const std::optional<KnowledgeFileText::Text> file = KnowledgeFileText::read(location);
    if (!file)
        return QStringLiteral("Error: could not read '") + path + QStringLiteral("' \u2014 file not found or not text");
    QList<QStringView> lines = TextLines::split(file->text);
    if (file->cut && lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();  // the break that ends the part read opens no line of its own
    const qint64 count = lines.size();

    // The line asked for is always in the window, cut when it alone is longer. Then the lines
    // before it, nearest first, as far as they fit; then the lines after it; and when a line
    // before it did not fit, it takes what is left, cut.
    const qint64 asked = line ? std::clamp<qint64>(*line, 1, count) - 1 : 0;
    const qint64 earliest = std::max<qint64>(0, asked - linesBefore);
    qsizetype characters = 0;
    QStringList shown{formattedLine(asked, lines[asked], windowCharacters, &characters)};
    qsizetype total = characters + 1;
    // Takes line `i` before or after those taken when it fits whole.
    const auto take = [&](qint64 i, bool before) {
        QString formatted = formattedLine(i, lines[i], windowCharacters, &characters);
        if (total + characters > windowCharacters)
            return false;
        if (before)
            shown.prepend(std::move(formatted));
        else
            shown.append(std::move(formatted));
        total += characters + 1;
        return true;
    };
    qint64 first = asked;
    while (first > earliest && take(first - 1, true))
        --first;
    qint64 last = asked;
    while (last + 1 < count && take(last + 1, false))
        ++last;
    if (first > earliest && windowCharacters - total >= minimumCutLine) {
        --first;
        shown.prepend(formattedLine(first, lines[first], windowCharacters - total, &characters));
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
    const KnowledgePath::Containment containment
        = location ? KnowledgePath::contain(folder, *location, &resolved) : KnowledgePath::Containment::Outside;
    if (containment == KnowledgePath::Containment::Outside)
        return QStringLiteral("Error: path outside knowledge base");
    if (containment == KnowledgePath::Containment::Inside && !KnowledgeAccess::mayReachModel(folder, relative))
        return QStringLiteral("Error: '") + relative
            + QStringLiteral("' is private (a hidden file, a key, or a file of secrets) and is never shown");
    // A missing file leaves `resolved` empty, and reading it fails as for any unreadable file.
    if (FileNameParts::extension(relative) == QLatin1String("pdf"))
        return pdfPages(relative, resolved, line);
    return textWindow(relative, resolved, line);
}
