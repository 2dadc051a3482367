/*
 * Checks how SearchIndex::chunkFile() cuts a file into the pieces that are searched, each with a
 * starting line, a heading path, a title and a body. Most cases are rows of a file name, its bytes
 * and the expected chunks; the bytes are written to a folder, chunked from there and flattened to
 * short strings for comparison. The name matters as much as the content, since its extension
 * decides between prose, code and PDF and its stem begins the title. The remaining tests look at
 * bodies, encodings and PDF pages, where the page number takes the place of the line.
 */
#include "filechunker.h"
#include "notesfolder.h"
#include "searchindex.h"

#include <QtTest>

namespace {

// Numbers the lines from 1 and puts no break after the last, so the text has exactly count lines.
QByteArray lines(int count, const char *pattern = "line %1")
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QString::fromLatin1(pattern).arg(i));
    return list.join(QLatin1Char('\n')).toUtf8();
}

// "line|heading|title" for each chunk.
QStringList outline(const QList<SearchIndex::Chunk> &chunks)
{
    QStringList list;
    // Heading and title go in through one arg() call, so a percent sign with a digit in the
    // heading is not taken for a place to fill.
    for (const SearchIndex::Chunk &chunk : chunks)
        list.append(QStringLiteral("%1|%2|%3").arg(chunk.line).arg(chunk.heading, chunk.title));
    return list;
}

// chunkFile() reads from disk, so the bytes are first written under the given name.
QList<SearchIndex::Chunk> chunksOf(const QString &name, const QByteArray &bytes)
{
    NotesFolder notes;
    notes.write(name, bytes);
    return SearchIndex::chunkFile(notes.path(name));
}

}  // namespace

class TestFileChunker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("chunks");
        // The bytes come as a QByteArray because a plain literal would end at its first zero byte;
        // rows that contain one state their length.
        const auto row = [](const char *label, const char *name, const QByteArray &bytes, QStringList chunks) {
            QTest::newRow(label) << QString::fromUtf8(name) << bytes << chunks;
        };
        row("prose without headings: 40-line chunks", "plain.md", lines(100), {"1||plain", "41||plain", "81||plain"});
        row("heading path", "notes.md", "# A\ntext\n## B\ntext\n## C\ntext",
            {"1|A|notes A", "3|A > B|notes A", "5|A > C|notes A"});
        // C is of level two, so it closes the level-three B but stays under A.
        row("a shallower heading closes the deeper ones", "notes.md", "# A\nx\n### B\ny\n## C\nz",
            {"1|A|notes A", "3|A > B|notes A", "5|A > C|notes A"});
        // No space after the sign, seven signs, a sign alone, a tab instead of a space, and an
        // indent: each leaves the line ordinary text, so one chunk without a heading remains.
        row("not headings", "notes.md", "#Title\n####### Seven\n#\n#\tTab\n # Indented", {"1||notes"});
        row("a heading with no text", "notes.md", "intro\n# \nbody", {"1||notes", "2||notes"});
        row("no heading inside a fence", "notes.md", "# A\n```\n# not a heading\n```\n~~~\n## nor this\n```\n## B\nx",
            {"1|A|notes A", "8|A > B|notes A"});
        row("a long fence is cut all the same", "notes.md", "```\n" + lines(60) + "\n```", {"1||notes", "41||notes"});
        row("3,000 characters close a chunk", "notes.md",
            QByteArray(2999, 'a') + "\n" + QByteArray(10000, 'b') + "\nnext\nmore", {"1||notes", "3||notes"});
        row("front-matter title", "guide.md", "---\ntitle: \"Setup Guide\"\n---\nSteps", {"1||guide Setup Guide"});
        row("front-matter title in single quotes", "guide.md", "---\nTitle: 'Setup Guide'\n---\nSteps",
            {"1||guide Setup Guide"});
        row("front matter keeps the title from a later first heading", "guide.md",
            "---\ntitle: Setup Guide\n---\n# Install\nSteps", {"1||guide Setup Guide", "4|Install|guide Setup Guide"});
        row("front matter closed before a title", "guide.md", "---\ndate: 2024\n---\ntitle: late\n", {"1||guide"});
        row("first heading joins the title", "install.md", "# Install Guide\nSteps",
            {"1|Install Guide|install Install Guide"});
        // The comparison ignores case; otherwise the title would read "Install Guide install
        // guide".
        row("a heading the title holds already", "Install Guide.md", "# install guide\nSteps",
            {"1|install guide|Install Guide"});
        // Text comes before this heading, so it is not the opening of the file and stays out of
        // the title.
        row("later first-level headings leave the title", "notes.md", "intro\n# Later\nx",
            {"1||notes", "2|Later|notes"});
        row("text files are prose", "todo.txt", "# Today\nwork", {"1|Today|todo Today"});
        row("no extension is prose", "README", "# Read me\nfirst", {"1|Read me|README Read me"});
        // In code a leading # is a comment and starts no chunk. The 46 lines fall into windows of
        // 40 and 6.
        row("code: 40-line windows, no headings", "script.py", "# comment\n" + lines(45), {"1||script", "41||script"});
        row("JSON windows", "data.json", lines(80, "{\"n\": %1}"), {"1||data", "41||data"});
        row("a blank window is left out", "data.json", lines(40) + QByteArray(45, '\n'), {"1||data"});
        row("CR LF counts one break", "notes.md", "a\r\nb\r\n# H\r\nc\r\n", {"1||notes", "3|H|notes"});
        row("lone CR and the Unicode breaks", "notes.md",
            "a\rb\xc2\x85"
            "c\xe2\x80\xa8# H\xe2\x80\xa9x",
            {"1||notes", "4|H|notes"});
        row("binary", "notes.md", QByteArray("text\0more", 9), {});
        // The search for a zero byte covers the first 8,192 bytes; here it is the next one, so the
        // file still passes as text.
        row("a zero byte after the first 8 KiB", "notes.md", QByteArray(8192, 'a') + QByteArray(1, '\0'), {"1||notes"});
        row("UTF-16", "notes.txt", QByteArray("\xff\xfeh\0i\0", 6), {});
        row("blank", "notes.md", " \n\t\n\n", {});
        row("empty", "notes.md", "", {});
    }
    void cuts()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, chunks);
        QCOMPARE(outline(chunksOf(name, bytes)), chunks);
    }

    void bodiesKeepTheirLines()
    {
        const QList<SearchIndex::Chunk> chunks
            = chunksOf(QStringLiteral("notes.md"), "\r\n# A\r\nfirst\r\n\r\n## B\r\nsecond\r\n\r\n");
        QCOMPARE(chunks.size(), 2);
        QCOMPARE(chunks[0].body, QStringLiteral("# A\nfirst\n"));  // the heading is the chunk's first line
        QCOMPARE(chunks[0].line, 2);
        QCOMPARE(chunks[1].body, QStringLiteral("## B\nsecond\n\n"));  // blank lines kept, offsets stay exact
    }

    void latin1WhenNotUtf8()
    {
        // The byte E9 followed by a space is not valid UTF-8, so the file is read as Latin-1.
        const QList<SearchIndex::Chunk> chunks = chunksOf(QStringLiteral("menu.txt"), "Caf\xe9 cr\xe8me");
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(chunks[0].body, QStringLiteral("Café crème"));
        // A mark left in place would stand before the # and keep the line from being a heading.
        const QList<SearchIndex::Chunk> utf8 = chunksOf(QStringLiteral("menu.txt"), "\xef\xbb\xbf# Caf\xc3\xa9");
        QCOMPARE(outline(utf8), QStringList{QStringLiteral("1|Café|menu Café")});  // the byte-order mark is dropped
    }

    void pdfPages()
    {
        NotesFolder notes;
        QStringList long_;
        for (int i = 1; i <= 90; ++i)
            long_.append(QStringLiteral("row %1 of the table").arg(i));
        notes.writePdf(QStringLiteral("manual.pdf"),
                       {{QStringLiteral("Grüße aus Köln"), QStringLiteral("second line")}, {}, long_},
                       QStringLiteral("User Manual"));
        const QStringList pages = SearchIndex::pdfPageTexts(notes.path(QStringLiteral("manual.pdf")));
        // The blank page keeps its place in the list, which is why the next one is still called
        // page 3.
        QCOMPARE(pages.size(), 3);
        QVERIFY(pages[0].contains(QStringLiteral("Grüße aus Köln")));
        QVERIFY(pages[1].trimmed().isEmpty());

        const QList<SearchIndex::Chunk> chunks = SearchIndex::chunkFile(notes.path(QStringLiteral("manual.pdf")));
        // Page 2 has no text and gives no chunk; the 90 rows of page 3 are cut into 40, 40 and 10.
        // The document's own title follows the file name.
        QCOMPARE(outline(chunks),
                 QStringList(
                     {QStringLiteral("1|Page 1|manual User Manual"), QStringLiteral("3|Page 3|manual User Manual"),
                      QStringLiteral("3|Page 3|manual User Manual"), QStringLiteral("3|Page 3|manual User Manual")}));
        QVERIFY(chunks[0].body.contains(QStringLiteral("second line")));

        notes.write(QStringLiteral("broken.pdf"), "%PDF-1.4 this is not one");
        // A file that has the PDF signature but cannot be read gives empty lists instead of an
        // error.
        QVERIFY(SearchIndex::chunkFile(notes.path(QStringLiteral("broken.pdf"))).isEmpty());
        QVERIFY(SearchIndex::pdfPageTexts(notes.path(QStringLiteral("broken.pdf"))).isEmpty());
    }

    void pdfPageWindows()
    {
        const QString page = QString::fromLatin1(lines(90));
        // The page index counts from 0, so 6 becomes page 7, and without a document title the file
        // name stands alone.
        const QList<SearchIndex::Chunk> chunks
            = FileChunker::chunkPdfPage(page, 6, QStringLiteral("scan"), std::nullopt);
        QCOMPARE(outline(chunks),
                 QStringList({QStringLiteral("7|Page 7|scan"), QStringLiteral("7|Page 7|scan"),
                              QStringLiteral("7|Page 7|scan")}));
        QVERIFY(chunks[2].body.startsWith(QStringLiteral("line 81\n")));
    }
};

QTEST_MAIN(TestFileChunker)
#include "tst_filechunker.moc"
