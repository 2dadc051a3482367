/*
 * Turns a file into titled chunks with a position each. chunkFile picks the path by extension: a
 * PDF goes page by page through chunkPdfPage, anything else is read as bytes and handed to
 * chunkBytes. There, bytes that pass the probes are decoded and split into lines, which go either
 * to fixed windows or, for prose, to ProseCutter. The lines are views, so the text they were split
 * from has to stay alive until the chunks, which own their strings, are built.
 */
#include "filechunker.h"

#include "filenameparts.h"
#include "graphemes.h"
#include "knowledgeaccess.h"
#include "pdfdocumenttext.h"
#include "textlines.h"
#include "unicodespace.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

constexpr qsizetype windowLines = 40;
constexpr qsizetype proseChunkCharacters = 3000;
constexpr qsizetype binaryProbeBytes = 8192;
constexpr qsizetype frontMatterLines = 40;

bool isProse(const QString &extension)
{
    return extension.isEmpty() || extension == QLatin1String("md") || extension == QLatin1String("markdown")
        || extension == QLatin1String("txt") || extension == QLatin1String("rst");
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString joinLines(const QList<QStringView> &lines, qsizetype from, qsizetype count)
{
    // Room for the count - 1 newlines between the lines, so that the appends below need no further
    // allocation.
    qsizetype size = count - 1;
    for (qsizetype i = from; i < from + count; ++i)
        size += lines[i].size();
    QString joined;
    joined.reserve(size);
    for (qsizetype i = from; i < from + count; ++i) {
        if (i > from)
            joined.append(QLatin1Char('\n'));
        joined.append(lines[i]);
    }
    return joined;
}

// Windows of 40 lines; blank windows are left out.
template <typename MakeChunk>
QList<SearchIndex::Chunk> windows(const QList<QStringView> &lines, MakeChunk makeChunk)
{
    QList<SearchIndex::Chunk> chunks;
    // 95 lines give windows starting at 0, 40 and 80, the last one with 15 lines. A skipped blank
    // window does not shift the starts of those after it.
    for (qsizetype start = 0; start < lines.size(); start += windowLines) {
        QString body = joinLines(lines, start, std::min(windowLines, lines.size() - start));
        if (!isBlank(body))
            chunks.append(makeChunk(std::move(body), start));
    }
    return chunks;
}

// The cut of one prose file: a chunk closes at each heading and before it would pass 40 lines or
// 3,000 characters. Inside a fenced code block no heading is recognised, but the limits hold.
class ProseCutter {
public:
    // Holds the list by reference: it must outlive the cutter.
    ProseCutter(const QList<QStringView> &lines, QString title) : m_lines(lines), m_title(std::move(title)) {}

    // Goes through the lines once, collecting them in m_open until flush turns them into a chunk.
    // It does not reset the members first, so one cutter serves one call.
    QList<SearchIndex::Chunk> cut()
    {
        bool inFence = false;
        for (qsizetype j = 0; j < m_lines.size(); ++j) {
            const QStringView line = m_lines[j];
            const bool fence = line.startsWith(u"```") || line.startsWith(u"~~~");
            if (!inFence && fence) {
                inFence = true;
                append(j, line);
                continue;
            }
            if (inFence && !fence) {
                append(j, line);
                continue;
            }
            // Reached by a line outside a fence or by the line that closes one. The closing line
            // is not tried as a heading and joins the open chunk.
            inFence = false;
            const auto heading = fence ? std::nullopt : FileChunker::parseHeading(line);
            if (!heading) {
                append(j, line);
                continue;
            }
            const auto &[level, text] = *heading;
            // Has to come before m_headings changes, because the text collected so far belongs
            // under the old heading path.
            flush();
            m_start = j;
            // Drops the headings that the new one ends, those of its own level or deeper. After "#
            // A", "## B" and "### C", a new "## D" leaves the path "A > D".
            m_headings.erase(std::remove_if(m_headings.begin(), m_headings.end(),
                                            [level = level](const auto &entry) { return entry.first >= level; }),
                             m_headings.end());
            m_headings.append({level, text});
            // Only a top heading with no chunk before it extends the title. The flush above has
            // already stored any non-blank text that came earlier, so such text rules this out. A
            // heading whose text the title already holds, in any case, is not repeated.
            if (level == 1 && m_chunks.isEmpty() && !m_title.contains(text, Qt::CaseInsensitive))
                m_title += QLatin1Char(' ') + text;
            // The heading line is the first line of its own chunk. It can go in without the limit
            // check of append, since flush has just emptied m_open.
            m_open.append(line);
            m_openCharacters += Graphemes::count(line);
        }
        flush();
        return m_chunks;
    }

private:
    // Closes the open chunk first when it is full.
    void append(qsizetype j, QStringView line)
    {
        // The limits are tested before the line is added, and the line's own length is not part of
        // the test: a chunk of 2,990 characters still takes a line of 100 and closes at the one
        // after. A single long line is therefore never split.
        if (m_open.size() >= windowLines || m_openCharacters >= proseChunkCharacters) {
            flush();
            m_start = j;
        }
        m_open.append(line);
        m_openCharacters += Graphemes::count(line);
    }

    // Stores the open lines under the current title and heading path, then empties them. Blank
    // chunks are dropped but cleared all the same. m_headings stays, so a section cut by the
    // limits repeats its path on each piece. The caller sets m_start for the next chunk.
    void flush()
    {
        QString body = joinLines(m_open, 0, m_open.size());
        if (!m_open.isEmpty() && !isBlank(body)) {
            QStringList path;
            for (const auto &entry : std::as_const(m_headings))
                path.append(entry.second);
            // Lines are counted from 0 here and from 1 in the chunk.
            m_chunks.append({m_title, path.join(QStringLiteral(" > ")), std::move(body), m_start + 1});
        }
        m_open.clear();
        m_openCharacters = 0;
    }

    const QList<QStringView> &m_lines;
    QString m_title;
    QList<std::pair<int, QString>> m_headings;
    QList<QStringView> m_open;
    qsizetype m_openCharacters = 0;
    qsizetype m_start = 0;  // the open chunk's first line, from 0
    QList<SearchIndex::Chunk> m_chunks;
};

QList<SearchIndex::Chunk> chunkPdf(const QString &path, const QString &fileTitle)
{
    const std::optional<PdfDocumentText::Contents> contents = PdfDocumentText::read(path);
    if (!contents)
        return {};
    QList<SearchIndex::Chunk> chunks;
    for (int i = 0; i < contents->pages.size(); ++i)
        chunks += FileChunker::chunkPdfPage(contents->pages[i], i, fileTitle, contents->title);
    return chunks;
}

}  // namespace

namespace FileChunker {

QList<SearchIndex::Chunk> chunkFile(const QString &path)
{
    const QString extension = FileNameParts::extension(path);
    const QString fileTitle = FileNameParts::base(path);
    if (extension == QLatin1String("pdf"))
        return chunkPdf(path, fileTitle);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The folder scan bounds the size; a file that has grown since is read no further.
    const QByteArray bytes = file.read(maxTextFileBytes);
    // A read that fails midway drops the bytes already read, so no chunks come from part of a
    // file.
    if (file.error() != QFileDevice::NoError)
        return {};
    return chunkBytes(bytes, extension, fileTitle);
}

QList<SearchIndex::Chunk> chunkBytes(const QByteArray &bytes, const QString &extension, const QString &fileTitle)
{
    // UTF-16 text with ASCII characters holds zero bytes too, so it counts as binary here.
    if (QByteArrayView(bytes).first(std::min(bytes.size(), binaryProbeBytes)).contains('\0'))
        return {};
    // A key pasted into a note keeps the whole note out of the index.
    if (KnowledgeAccess::holdsPrivateKey(
            QByteArrayView(bytes).first(std::min(bytes.size(), KnowledgeAccess::keyProbeBytes))))
        return {};
    // Must stay a named variable: the views in lines point into it.
    const QString text = decode(bytes);
    const QList<QStringView> lines = TextLines::split(text);
    if (!isProse(extension)) {
        return windows(lines, [&](QString body, qsizetype start) {
            return SearchIndex::Chunk{fileTitle, QString(), std::move(body), start + 1};
        });
    }
    QString title = fileTitle;
    if (const std::optional<QString> frontTitle = frontMatterTitle(lines))
        title += QLatin1Char(' ') + *frontTitle;
    return ProseCutter(lines, std::move(title)).cut();
}

QList<SearchIndex::Chunk> chunkPdfPage(const QString &pageText, int pageIndex, const QString &fileTitle,
                                       const std::optional<QString> &documentTitle)
{
    // The document's own title is added to the file name, not put in its place.
    const QString title = documentTitle ? fileTitle + QLatin1Char(' ') + *documentTitle : fileTitle;
    const QString heading = QStringLiteral("Page %1").arg(pageIndex + 1);
    // The window's start is ignored: each chunk of a page carries the page number as its position,
    // so page index 2 gives "Page 3" and 3 for all its windows.
    return windows(TextLines::split(pageText), [&](QString body, qsizetype) {
        return SearchIndex::Chunk{title, heading, std::move(body), pageIndex + 1};
    });
}

QString decode(const QByteArray &bytes)
{
    // Latin-1 has a character for each byte value, so the fallback cannot fail.
    return decodeUtf8(bytes).value_or(QString::fromLatin1(bytes));
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end is an error, not input still to come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> frontMatterTitle(const QList<QStringView> &lines)
{
    if (lines.size() < 2 || lines.first() != u"---")
        return std::nullopt;
    // Looks at 40 lines at most after the opening "---", or fewer when the file is shorter: with
    // 10 lines, i runs from 1 to 9.
    const qsizetype last = std::min(lines.size() - 1, frontMatterLines);
    for (qsizetype i = 1; i <= last; ++i) {
        const QStringView line = lines[i];
        // The front matter ends here, so a "title:" further down is body text.
        if (line == u"---")
            return std::nullopt;
        if (!line.startsWith(u"title:", Qt::CaseInsensitive))
            continue;
        // Skips the 6 characters of "title:", then strips spaces and quotes from both ends, so
        // `title: "My Plan"` gives My Plan. A line with no value gives an empty string, not
        // nullopt.
        QStringView value = line.sliced(6);
        const auto quoteOrSpace
            = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\''); };
        while (!value.isEmpty() && quoteOrSpace(value.front()))
            value = value.sliced(1);
        while (!value.isEmpty() && quoteOrSpace(value.back()))
            value.chop(1);
        return value.toString();
    }
    return std::nullopt;
}

std::optional<std::pair<int, QString>> parseHeading(QStringView line)
{
    qsizetype level = 0;
    while (level < line.size() && line[level] == QLatin1Char('#'))
        ++level;
    // "## Setup" gives level 2 and "Setup"; "#Setup", seven "#" and a line of "#" alone give
    // nothing. The size test must come before line[level], which would otherwise read past the
    // end.
    if (level < 1 || level > 6 || level >= line.size() || line[level] != QLatin1Char(' '))
        return std::nullopt;
    return std::pair{int(level), UnicodeSpace::trimmed(line.sliced(level).toString())};
}

}  // namespace FileChunker
