/*
 * Checks how a citation is resolved to a file and how a file is read for its preview. initTestCase
 * builds two temporary folders, one serving as the base and one beyond it, with links leading from
 * the first, and opens an index in a third. The tests share these, and the preview tests add files
 * of their own to the base folder. Qt Test runs the slots in declaration order, and nothing is
 * indexed until theIndexPlacesWhatNoBaseIdDoes.
 */
#include "citedfile.h"
#include "notesfolder.h"
#include "pdfpageimage.h"
#include "previewlines.h"
#include "searchindex.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString baseId = QStringLiteral("11111111-1111-1111-1111-111111111111");

// The last line gets an ending too, so 3 lines split into 4 entries, the final one empty.
QByteArray numberedLines(int count, const QByteArray &end = "\n")
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "line " + QByteArray::number(i) + end;
    return bytes;
}

}  // namespace

// Finding the file behind a citation without leaving its base, and what the preview reads of it.
class TestCitedSources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Kept in its own folder, so the database is not among the notes being indexed.
        m_index = std::make_unique<SearchIndex>(m_data.filePath(QStringLiteral("knowledge/search.sqlite")));
        m_notes.write(QStringLiteral("projects/plan.md"), "# Plan\n");
        m_notes.write(QStringLiteral("archive/old plan.md"), "# Old\n");
        m_outside.write(QStringLiteral(".ssh/id_rsa"), "secret\n");
        m_notes.link(QStringLiteral("escape.md"), m_outside.path(QStringLiteral(".ssh/id_rsa")));
        m_notes.link(QStringLiteral("alias.md"), m_notes.path(QStringLiteral("projects/plan.md")));
        // Links a whole folder, so away/id_rsa looks like an ordinary path below the base and
        // leaves it only once the link is followed.
        m_notes.link(QStringLiteral("away"), m_outside.path(QStringLiteral(".ssh")));
    }

    void aCitedPathStaysInsideItsBase_data()
    {
        QTest::addColumn<QString>("sourceId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // The expected file relative to the base, or empty where no path should come back.
        QTest::addColumn<QString>("found");

        const int found = int(CitedFile::Status::Found);
        const int outside = int(CitedFile::Status::Outside);
        QTest::newRow("in the base") << baseId << "projects/plan.md" << found << "projects/plan.md";
        QTest::newRow("a space in the name") << baseId << "archive/old plan.md" << found << "archive/old plan.md";
        // The link's target is expected, not the link, because the path found is canonical.
        QTest::newRow("a link inside the base") << baseId << "alias.md" << found << "projects/plan.md";
        QTest::newRow("climbing out") << baseId << "../../.ssh/id_rsa" << outside << "";
        // Resolves to ../projects/plan.md: projects/.. returns to the root, the next .. goes above
        // it, and x/.. changes nothing. The same relative path exists in the base, but this one
        // lies beside it.
        QTest::newRow("climbing out and back") << baseId << "projects/../../x/../projects/plan.md" << outside << "";
        // This file exists, so the result comes from where it is and not from its absence.
        QTest::newRow("absolute") << baseId << m_outside.path(QStringLiteral(".ssh/id_rsa")) << outside << "";
        QTest::newRow("home") << baseId << "~/.ssh/id_rsa" << outside << "";
        QTest::newRow("a link out of the base") << baseId << "escape.md" << outside << "";
        QTest::newRow("below a linked folder") << baseId << "away/id_rsa" << outside << "";
        // Not indexed either: nothing to show, nor a folder to open.
        QTest::newRow("deleted") << baseId << "projects/gone.md" << int(CitedFile::Status::Unknown) << "";
        QTest::newRow("no base") << ""
                                 << "projects/plan.md" << int(CitedFile::Status::Unknown) << "";
    }

    void aCitedPathStaysInsideItsBase()
    {
        QFETCH(QString, sourceId);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, found);

        const CitedFile file
            = CitedFile::locate({sourceId, path, 3, true}, {m_notes.base(QUuid(baseId))}, *m_index, {});
        QCOMPARE(int(file.status), status);
        // Both sides must be canonical, since the alias row ends at another name and the temporary
        // folder may itself be reached through a link.
        if (status == int(CitedFile::Status::Found))
            QCOMPARE(file.path, QFileInfo(m_notes.path(found)).canonicalFilePath());
        else if (status == int(CitedFile::Status::Missing))
            QCOMPARE(file.path, m_notes.path(found));
        else
            QVERIFY(file.path.isEmpty());
    }

    // A citation of another base's id, or of none, is found through the index, by the same rule.
    void theIndexPlacesWhatNoBaseIdDoes()
    {
        // Carries the same id and root as the base, so both describe one folder.
        const SearchIndex::Source source{baseId, QStringLiteral("Notes"), m_notes.root()};
        m_notes.write(QStringLiteral("projects/soon gone.md"), "# Soon gone\n");
        m_index->index(source);
        // Must follow the indexing: the index has to have seen the file for its former place to be
        // known.
        m_notes.remove(QStringLiteral("projects/soon gone.md"));
        // Deleted since it was indexed: the place it had, for its folder.
        const CitedFile gone = CitedFile::locate({baseId, QStringLiteral("projects/soon gone.md"), {}, true},
                                                 {m_notes.base(QUuid(baseId))}, *m_index, {source});
        QCOMPARE(int(gone.status), int(CitedFile::Status::Missing));
        // Compared without canonicalFilePath, which returns an empty string for a file that does
        // not exist.
        QCOMPARE(gone.path, m_notes.path(QStringLiteral("projects/soon gone.md")));
        // With no base id and no bases, only the index can tell that plan.md is projects/plan.md.
        // The name archive/old plan.md ends in the same text but must not be taken for it.
        const CitedFile file
            = CitedFile::locate({QString(), QStringLiteral("plan.md"), {}, false}, {}, *m_index, {source});
        QCOMPARE(int(file.status), int(CitedFile::Status::Found));
        QCOMPARE(file.path, QFileInfo(m_notes.path(QStringLiteral("projects/plan.md"))).canonicalFilePath());
        QCOMPARE(int(CitedFile::locate({QString(), QStringLiteral("../.ssh/id_rsa"), {}, false}, {}, *m_index, {source})
                         .status),
                 int(CitedFile::Status::Outside));
    }

    void thePreviewsLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("count");

        // The count is one more than the number of line feeds, so empty input still gives one
        // empty line.
        QTest::newRow("empty") << QByteArray() << QStringList{""} << 1;
        QTest::newRow("a final line feed") << QByteArray("a\nb\n") << QStringList{"a", "b", ""} << 3;
        QTest::newRow("Windows line ends") << numberedLines(3, "\r\n") << QStringList{"line 1", "line 2"} << 4;
        // The length is given because the constructor would otherwise stop at the zero byte: 4 + 1
        // + 4 + 1 = 10. Such content is expected to show as a single empty line, without the text
        // before the zero.
        QTest::newRow("a zero byte") << QByteArray("text\0more\n", 10) << QStringList{""} << 1;
        // A lone 0xE9 is not valid UTF-8, so this row needs the Latin-1 reading; the next row
        // spells the same word in UTF-8.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9\n") << QStringList{QStringLiteral("café")} << 2;
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9\n") << QStringList{QStringLiteral("café")} << 2;
        QTest::newRow("25,000 lines") << numberedLines(25000) << QStringList{"line 1"} << PreviewLines::maxLines;
    }

    void thePreviewsLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, first);
        QFETCH(int, count);

        m_notes.write(QStringLiteral("file.txt"), bytes);
        const QStringList lines = PreviewLines::read(m_notes.path(QStringLiteral("file.txt")));
        QCOMPARE(lines.size(), count);
        // Compares only as many leading lines as the row lists; the count above covers the rest.
        QCOMPARE(lines.mid(0, first.size()), first);
        if (count == PreviewLines::maxLines)
            QCOMPARE(lines.last(), QStringLiteral("line 20000"));
    }

    // A file of gigabytes is read only up to the read limit, ending at a whole line.
    void aHugeFileIsReadInPart()
    {
        m_notes.writeSparse(QStringLiteral("huge.log"), 4'000'000'000);
        // One x followed by zeros, so it gives the same single empty line as the zero byte row.
        QCOMPARE(PreviewLines::read(m_notes.path(QStringLiteral("huge.log"))), QStringList{""});

        // With its line feed each line takes 100 bytes, so 30,000 of them make 3,000,000 bytes.
        const QByteArray line(99, 'x');
        QFile file(m_notes.path(QStringLiteral("long.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 30000; ++i)
            file.write(line + '\n');
        // Flushes the buffered writes before the file is read through its name.
        file.close();
        const QStringList lines = PreviewLines::read(file.fileName());
        // The range leaves the exact read limit open: more than 15,000 lines, but no more than
        // 20,000.
        QVERIFY(lines.size() < 20001 && lines.size() > 15000);
        // A line cut short, or an empty entry after the final line feed, would fail this.
        QCOMPARE(lines.last().size(), 99);
    }

    void aPdfOpensAtAnyOfItsPages()
    {
        QList<QStringList> pages;
        for (int i = 1; i <= 12; ++i)
            pages.append({QStringLiteral("Page %1").arg(i)});
        m_notes.writePdf(QStringLiteral("report.pdf"), pages);
        const QString path = m_notes.path(QStringLiteral("report.pdf"));
        QCOMPARE(PdfPageImage::pageCount(path), std::optional<int>(12));
        // Pages count from zero, so 11 is the last of 12 and 12 is past the end. The 300 is the
        // width, and a portrait A4 page comes out taller than that.
        const QImage last = PdfPageImage::render(path, 11, 300);
        QCOMPARE(last.width(), 300);
        QVERIFY(last.height() > 300);
        QVERIFY(PdfPageImage::render(path, 12, 300).isNull());

        // Starts like a PDF but has no body. The count must be absent, not zero, and rendering
        // must give a null image.
        m_notes.write(QStringLiteral("broken.pdf"), "%PDF-1.4 not really");
        QCOMPARE(PdfPageImage::pageCount(m_notes.path(QStringLiteral("broken.pdf"))), std::nullopt);
        QVERIFY(PdfPageImage::render(m_notes.path(QStringLiteral("broken.pdf")), 0, 300).isNull());
    }

private:
    NotesFolder m_notes;
    NotesFolder m_outside;
    QTemporaryDir m_data;
    // Declared after m_data so that the index is destroyed before the folder holding its database
    // is deleted.
    std::unique_ptr<SearchIndex> m_index;
};

QTEST_MAIN(TestCitedSources)
#include "tst_citedsources.moc"
