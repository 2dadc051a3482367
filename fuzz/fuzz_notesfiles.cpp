// Files of a notes folder: the chunker on any bytes (text, CR LF, Latin-1, UTF-16, binary), the
// front matter of a skill file, and the search terms of a query typed into the search.
#include "filechunker.h"
#include "searchterms.h"
#include "skillstore.h"
#include "textlines.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Decodes and splits the bytes on its own, then holds every chunk's line numbers against that list
// of lines.
void checkChunks(const QByteArray &bytes)
{
    const QString text = FileChunker::decode(bytes);
    // The lines are views into `text`, which must stay unchanged while they are used.
    const QList<QStringView> lines = TextLines::split(text);
    for (const char *extension : {"md", "txt", "", "py"}) {
        const bool windows = QLatin1String(extension) == QLatin1String("py");
        for (const SearchIndex::Chunk &chunk :
             FileChunker::chunkBytes(bytes, QString::fromLatin1(extension), QStringLiteral("note"))) {
            const qsizetype count = chunk.body.count(QLatin1Char('\n')) + 1;
            if (chunk.line < 1 || chunk.line + count - 1 > lines.size())
                fail("a chunk's lines lie outside the file", QString::number(chunk.line));
            if (!windows)
                continue;
            // A window of code is the file's lines as they stand.
            QStringList expected;
            for (qsizetype i = chunk.line - 1; i < chunk.line - 1 + count; ++i)
                expected.append(lines[i].toString());
            if (expected.join(QLatin1Char('\n')) != chunk.body)
                fail("a window of code differs from the file's lines", QString::number(chunk.line));
        }
    }
}

// A PDF page's text: every chunk names its page.
void checkPdfPage(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    for (const SearchIndex::Chunk &chunk :
         FileChunker::chunkPdfPage(text, 2, QStringLiteral("paper"), QStringLiteral("A title"))) {
        if (chunk.line != 3 || chunk.heading != QLatin1String("Page 3"))
            fail("a PDF chunk that names another page");
    }
}

void checkSkill(const QByteArray &bytes)
{
    // One folder serves all inputs, and the file in it is replaced each time. If it cannot be
    // opened the input is skipped, since that says nothing about the parser.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SKILL.md"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
    // Closing writes out the buffered bytes, which parseSkill() would otherwise miss when it opens
    // the path.
    file.close();
    // Bytes that are no skill may be refused; one that is accepted must have content.
    if (const std::optional<Skill> skill = SkillStore::parseSkill(path, QStringLiteral("skill"), folder.path());
        skill && skill->content.isEmpty())
        fail("a skill without instructions");
}

void checkSearchTerms(const QByteArray &bytes)
{
    // A query may yield no terms at all, and the empty list is then passed on to matchExpression()
    // too.
    const QStringList terms = SearchTerms::extract(QString::fromUtf8(bytes));
    for (const QString &term : terms) {
        if (term.isEmpty())
            fail("an empty search term");
    }
    (void)SearchTerms::matchExpression(terms);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The checks get the raw bytes, not a string, because finding out the encoding is part of what
    // is tested.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkChunks(bytes);
    checkPdfPage(bytes);
    checkSkill(bytes);
    checkSearchTerms(bytes);
    return 0;
}
