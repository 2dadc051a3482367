/*
 * Checks the wording of the texts returned for searching, reading and listing knowledge bases:
 * ranked passages, plain line matches, windows of a file, PDF pages, folder listings and error
 * messages. The tests go from the pure formatter, fed with hand-made hits, through the functions
 * that work on one folder, to the kb functions that take an index or a list of bases. Data tables
 * hold the expected text, in full or just its start. One set of files is written before the first
 * test and shared by the reading tests; the others that need files write their own.
 */
#include "knowledgefilereader.h"
#include "knowledgefolderlist.h"
#include "knowledgesearchtext.h"
#include "notesfolder.h"
#include "searchindex.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// QtTest stores table cells by meta-type, so addColumn, the << of a row and QFETCH go through
// these types' registration. The macro specialises a template of Qt's, which is why it stands
// outside the namespace and before the first use.
Q_DECLARE_METATYPE(QList<SearchIndex::Hit>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The root is empty here. A test that works on a folder copies one of these and sets root on the
// copy, as listing() and search() do.
const SearchIndex::Source notesBase{QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("Notes"),
                                    QString()};
const SearchIndex::Source workBase{QStringLiteral("22222222-2222-2222-2222-222222222222"), QStringLiteral("Work"),
                                   QString()};

// Builds a hit without an index. The default coverage of 1 keeps a row clear of the hint about
// weak matches, which appears at 0.39 and not at 0.4. The PDF flag follows the path's ending,
// compared with case, so a row has to spell it ".pdf".
SearchIndex::Hit hit(const SearchIndex::Source &source, const QString &path, qint64 line, const QString &text,
                     QList<SearchIndex::ContextLine> context = {}, const QString &heading = {}, double coverage = 1)
{
    SearchIndex::Hit hit;
    hit.source = source;
    hit.path = path;
    hit.line = line;
    hit.isPDF = path.endsWith(QLatin1String(".pdf"));
    hit.heading = heading;
    hit.text = text;
    hit.context = std::move(context);
    hit.coverage = coverage;
    return hit;
}

QString joined(std::initializer_list<QString> lines)
{
    // No break follows the last line, so a text that ends in one fails the comparison.
    return QStringList(lines).join(QLatin1Char('\n'));
}

// "N| line N" for each line from `first` to `last`, one a line.
QString numbered(int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines.append(QStringLiteral("%1| line %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// The last line gets no break, because a break at the end opens one more, empty line:
// numberedFile(50) has to be read as 50 lines, while latin.txt, one word and a break, is reported
// as 2.
QByteArray numberedFile(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "line " + QByteArray::number(i) + (i < count ? "\n" : "");
    return text;
}

// One base with a bit of everything, a folder outside it and a base link to there.
struct Base {
    // Both folders belong to one object, so the targets of the links stay as long as the links do.
    NotesFolder notes;
    NotesFolder outside;

    Base()
    {
        notes.write(QStringLiteral("fifty.md"), numberedFile(50));
        // Four lines, the third empty. Taking CR and LF as a break each would make seven.
        notes.write(QStringLiteral("crlf.md"), "a\r\nb\r\n\r\nc");
        notes.write(QStringLiteral("empty.md"), "");
        // The byte E9 is an e with an acute accent in Latin-1, but followed by a line break it is
        // not valid UTF-8.
        notes.write(QStringLiteral("latin.txt"), "caf\xe9\n");
        // The length, 4 + 1 + 4, is given because a QByteArray made from a plain C string ends at
        // the zero byte, which would leave ordinary text.
        notes.write(QStringLiteral("binary.md"), QByteArray("text\0more", 9));
        // 10,000 characters are more than the 8,192 a window holds, so this line overflows it
        // alone. The two short lines behind it show whether the window still reaches them.
        notes.write(QStringLiteral("huge-line.md"), QByteArray(10000, 'h') + "\nsecond\nthird");
        notes.write(QStringLiteral("sub/inner.md"), "inner\n");
        outside.write(QStringLiteral("passwd.txt"), "root:x:0:0\n");
        // One link leads out by a folder and one by a file. Both paths look as if they stayed
        // inside.
        notes.link(QStringLiteral("escape"), outside.root());
        notes.link(QStringLiteral("sub/secret.txt"), outside.path(QStringLiteral("passwd.txt")));
    }
};

}  // namespace

class TestKnowledgeTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<Base> m_base;

private Q_SLOTS:
    // Runs once, before the tests. readFile() and readThroughTheIndex() only read from this base,
    // so their rows can share it in any order; a test that changed it would alter the results of
    // the others.
    void initTestCase()
    {
        m_base = std::make_unique<Base>();
    }

    // The rows fix when the closing hint appears, when the base's name goes before the path and
    // how PDF hits differ. The count goes into the header without a singular form, hence "1
    // passages".
    void searchResult_data()
    {
        QTest::addColumn<QList<SearchIndex::Hit>>("hits");
        QTest::addColumn<bool>("showSourceNames");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no hits") << QList<SearchIndex::Hit>() << false
                                 << "No results for \"Miete Kaution\". Try other words or synonyms (in German and "
                                    "English), or kb_list to browse.";
        QTest::newRow("one base, a coverage of 0.4")
            << QList<SearchIndex::Hit>{hit(notesBase, QStringLiteral("plans/plan.md"), 12,
                                           QStringLiteral("The rent is due."),
                                           {{10, QStringLiteral("# Rent")},
                                            {11, QString()},
                                            {13, QStringLiteral("ok")}},
                                           QStringLiteral("Plan > Rent"), 0.4),
                                       hit(notesBase, QStringLiteral("b.md"), 3, QStringLiteral("Kaution"), {}, {},
                                           0.2)}
            << false
            << joined({QStringLiteral("2 passages for \"Miete Kaution\", best first. Cite facts as path:line."),
                       QString(), QStringLiteral("plans/plan.md:12: The rent is due."),
                       QStringLiteral("    section: Plan > Rent"), QStringLiteral("    10: # Rent"),
                       QStringLiteral("    11: "), QStringLiteral("    13: ok"), QString(),
                       QStringLiteral("b.md:3: Kaution")});
        // Just below the limit: 0.39 adds the advice, set off by an empty line. With names shown
        // the path becomes "Work/a.md", a form that kbReadFile() takes too, as the row "with the
        // base's name" shows for Notes.
        QTest::newRow("two bases, a coverage of 0.39")
            << QList<SearchIndex::Hit>{hit(workBase, QStringLiteral("a.md"), 1, QStringLiteral("Miete"),
                                           {{2, QStringLiteral("next")}}, {}, 0.39)}
            << true
            << joined({QStringLiteral("1 passages for \"Miete Kaution\", best first. Cite facts as path:line."),
                       QString(), QStringLiteral("Work/a.md:1: Miete"), QStringLiteral("    2: next"), QString(),
                       QStringLiteral("These passages match only some of your words. If none answers the question, "
                                      "search again with other words, in German and English.")});
        // In a PDF the number is a page, so the three context lines share the 3 and are printed
        // without it. The context also holds the hit's own line, which must not be repeated: three
        // lines go in and two come out. The heading "Page 3" appears as "(page 3)" behind the
        // passage and not as a section.
        QTest::newRow("a PDF page")
            << QList<SearchIndex::Hit>{hit(notesBase, QStringLiteral("docs/lease.pdf"), 3,
                                           QStringLiteral("Die Kaution beträgt"),
                                           {{3, QStringLiteral("Mietvertrag")},
                                            {3, QStringLiteral("Die Kaution beträgt")},
                                            {3, QStringLiteral("drei Monatsmieten")}},
                                           QStringLiteral("Page 3"))}
            << true
            << joined({QStringLiteral("1 passages for \"Miete Kaution\", best first. Cite facts as path:line."),
                       QString(), QStringLiteral("Notes/docs/lease.pdf:3: Die Kaution beträgt  (page 3)"),
                       QStringLiteral("    Mietvertrag"), QStringLiteral("    drei Monatsmieten")});
    }
    void searchResult()
    {
        QFETCH(QList<SearchIndex::Hit>, hits);
        QFETCH(bool, showSourceNames);
        QFETCH(QString, expected);
        QCOMPARE(formatSearchHits(hits, QStringLiteral("Miete Kaution"), showSourceNames), expected);
    }

    // The search without an index: a line matches when it holds the query as one piece, in any
    // case of letters. Results are ordered by path, which puts notes-2024.txt before notes.md
    // since '-' sorts before '.'.
    void plainSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("pattern");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        const QString all = joined(
            {QStringLiteral("Search results for 'miete' (3 matches):"), QStringLiteral("notes-2024.txt:1: MIETE upper"),
             QStringLiteral("notes.md:2: Miete and Kaution"), QStringLiteral("other.txt:3: miete again")});
        QTest::newRow("every text file") << "miete" << none << all;
        // No pattern and a pattern that is present but empty are different optionals. Both have to
        // search the whole base.
        QTest::newRow("an empty pattern") << "miete" << std::optional(QString()) << all;
        // Neither the dot nor the case of the pattern matters: all three spellings pick notes.md
        // alone.
        for (const char *pattern : {".md", "MD", "md"}) {
            QTest::addRow("by extension %s", pattern)
                << "miete" << std::optional(QString::fromLatin1(pattern))
                << joined({QStringLiteral("Search results for 'miete' (1 matches):"),
                           QStringLiteral("notes.md:2: Miete and Kaution")});
        }
        // A pattern can also be part of a name. This one takes both notes files in spite of its
        // capital, but not other.txt.
        QTest::newRow("by name") << "miete" << std::optional(QStringLiteral("Notes"))
                                 << joined({QStringLiteral("Search results for 'miete' (2 matches):"),
                                            QStringLiteral("notes-2024.txt:1: MIETE upper"),
                                            QStringLiteral("notes.md:2: Miete and Kaution")});
        QTest::newRow("the whole query as one piece")
            << "miete and" << none
            << joined({QStringLiteral("Search results for 'miete and' (1 matches):"),
                       QStringLiteral("notes.md:2: Miete and Kaution")});
        // Both words stand in one line of notes.md with "and" between them, which shows that the
        // query is not split into words here.
        QTest::newRow("words apart do not match") << "miete kaution" << none << "No results found for 'miete kaution'";
    }
    void plainSearch()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, pattern);
        QFETCH(QString, expected);
        // Made anew for each row. The first three files can match; the rest hold "miete" as well
        // but must stay out, being hidden, in node_modules, an .env file, not UTF-8 or a link.
        NotesFolder notes;
        notes.write(QStringLiteral("notes.md"), "First line\n  Miete and Kaution\t \nlast");
        notes.write(QStringLiteral("other.txt"), "one\r\ntwo\r\n\tmiete again\r\n");
        notes.write(QStringLiteral("notes-2024.txt"), "MIETE upper");
        notes.write(QStringLiteral(".hidden.md"), "miete hidden");
        notes.write(QStringLiteral("node_modules/x.md"), "miete skipped");
        notes.write(QStringLiteral("prod.env"), "MIETE=secret");
        // readKnowledgeFile() shows Latin-1 text, as its row for latin.txt proves, but the plain
        // search passes over such a file.
        notes.write(QStringLiteral("latin.md"), "miete caf\xe9");
        // Following this link would report the line of notes.md a second time under another path.
        notes.link(QStringLiteral("linked.md"), notes.path(QStringLiteral("notes.md")));
        QCOMPARE(grepKnowledgeBase(notes.root(), query, pattern), expected);
    }

    void plainSearchStopsAtTwentyLines()
    {
        NotesFolder notes;
        // Thirty lines match, 15 in each file. The limit of 20 counts across files: all of a.md
        // and the first 5 lines of b.md, so there are 21 lines with the header and the last is
        // b.md:5. The header gives the 20 shown, not the 30 there are.
        notes.write(QStringLiteral("a.md"), numberedFile(15));
        notes.write(QStringLiteral("b.md"), numberedFile(15));
        const QStringList lines = grepKnowledgeBase(notes.root(), QStringLiteral("LINE"), std::nullopt).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Search results for 'LINE' (20 matches):"));
        QCOMPARE(lines.size(), 21);
        QCOMPARE(lines.last(), QStringLiteral("b.md:5: line 5"));
        // A folder that does not exist gives an error and not "No results found", so the two can
        // be told apart.
        QCOMPARE(grepKnowledgeBase(notes.path(QStringLiteral("gone")), QStringLiteral("x"), std::nullopt),
                 QStringLiteral("Error: could not enumerate knowledge base"));
    }

    void readFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<qint64>>("line");
        QTest::addColumn<QString>("expected");
        const std::optional<qint64> none;
        const QString whole = QStringLiteral("fifty.md (50 lines)\n") + numbered(1, 50);

        QTest::newRow("no line") << "fifty.md" << none << whole;
        QTest::newRow("line 10") << "fifty.md" << std::optional<qint64>(10) << whole;
        QTest::newRow("line 0") << "fifty.md" << std::optional<qint64>(0) << whole;
        QTest::newRow("a negative line") << "fifty.md" << std::optional<qint64>(-4) << whole;
        QTest::newRow("a leading slash") << "/fifty.md" << none << whole;
        // 40 - 30 = 10 is the first line shown, and the 41 lines from there to the end fit the
        // budget.
        QTest::newRow("line 40") << "fifty.md" << std::optional<qint64>(40)
                                 << QStringLiteral(
                                        "fifty.md (lines 10-50 of 50; call kb_read_file with line to read elsewhere)\n")
                + numbered(10, 50);
        // A number past the end counts as the last line: 50 - 30 = 20.
        QTest::newRow("past the end")
            << "fifty.md" << std::optional<qint64>(1000)
            << QStringLiteral("fifty.md (lines 20-50 of 50; call kb_read_file with line to read elsewhere)\n")
                + numbered(20, 50);
        // One line numbering for every reader: CR LF is one break.
        QTest::newRow("CR LF line ends") << "crlf.md" << none << "crlf.md (4 lines)\n1| a\n2| b\n3| \n4| c";
        // Empty content counts as one empty line, so the answer is a numbered blank and not a bare
        // header.
        QTest::newRow("an empty file") << "empty.md" << none << "empty.md (1 lines)\n1| ";
        QTest::newRow("Latin-1") << "latin.txt" << none << QStringLiteral("latin.txt (2 lines)\n1| caf\u00e9\n2| ");
        // A line longer than the window is cut to it, and the window still holds the line asked for.
        const QString cut = QStringLiteral(" \u2026 (line cut)");
        QTest::newRow("a first line over the budget")
            << "huge-line.md" << none
            << QStringLiteral("huge-line.md (lines 1-1 of 3; call kb_read_file with line to read elsewhere)\n1| ")
                + QString(8192 - 3 - cut.size(), QLatin1Char('h')) + cut;
        // Here the long line gets only what the others leave: 10 go to a break and "2| second", 9
        // to a break and "3| third", 3 to "1| " and 13 to the mark, which leaves 8,157 characters
        // of text. Were it filled first, the line asked for would be pushed out.
        QTest::newRow("the line after a long one")
            << "huge-line.md" << std::optional<qint64>(2)
            << QStringLiteral("huge-line.md (3 lines)\n1| ") + QString(8192 - 10 - 9 - 3 - cut.size(), QLatin1Char('h'))
                + cut + QStringLiteral("\n2| second\n3| third");
        // One zero byte makes the content count as no text. The message is the same as for a
        // missing file.
        QTest::newRow("a zero byte") << "binary.md" << none
                                     << "Error: could not read 'binary.md' \u2014 file not found or not text";
        QTest::newRow("missing") << "gone.md" << none
                                 << "Error: could not read 'gone.md' \u2014 file not found or not text";
        // Climbing above the root has a message of its own. A slash in front, which "/fifty.md"
        // may have, does not change that.
        QTest::newRow("climbing") << "../x.md" << none << "Error: invalid path";
        QTest::newRow("climbing after a slash") << "/sub/../../x.md" << none << "Error: invalid path";
        // These two paths have no ".." in them; only following the links shows that the file lies
        // outside, so the check has to look at the resolved path.
        QTest::newRow("through a folder link") << "escape/passwd.txt" << none << "Error: path outside knowledge base";
        QTest::newRow("through a file link") << "sub/secret.txt" << none << "Error: path outside knowledge base";
    }
    void readFile()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<qint64>, line);
        QFETCH(QString, expected);
        QCOMPARE(readKnowledgeFile(m_base->notes.root(), path, line), expected);
    }

    // The window ends before the line that would take it past 8,192 characters.
    void aWindowKeepsToItsBudget()
    {
        NotesFolder notes;
        QByteArray text;
        for (int i = 1; i <= 300; ++i)
            text += QByteArray(97, 'x') + '\n';
        notes.write(QStringLiteral("long.md"), text);
        const QStringList lines = readKnowledgeFile(notes.root(), QStringLiteral("long.md"), 100).split('\n');
        qsizetype total = 0;
        int last = 69;
        for (int i = 70;; ++i) {
            const qsizetype characters = QString::number(i).size() + 2 + 97;
            // The breaks of earlier lines count, the one after the candidate does not. The first
            // line is taken unchecked.
            if (i > 70 && total + characters > 8192)
                break;
            total += characters + 1;
            last = i;
        }
        QCOMPARE(lines.first(),
                 QStringLiteral("long.md (lines 70-%1 of 301; call kb_read_file with line to read "
                                "elsewhere)")
                     .arg(last));
        // The 79 lines from 70 to 148 and the header: 148 - 70 + 2 = 80.
        QCOMPARE(lines.size(), last - 70 + 2);
        QCOMPARE(lines.last(), QStringLiteral("%1| ").arg(last) + QString(97, QLatin1Char('x')));
    }

    // A file of 3 GB is read only as far as the cap, and answers with the window asked for.
    void aHugeSparseFileIsReadOnlyToTheCap()
    {
        NotesFolder notes;
        QByteArray text;
        // With the number padded to four digits each line has 18 bytes, so the text ends at byte
        // 9,000, far below the read limit of 2,000,000.
        for (int i = 1; i <= 500; ++i)
            text += QByteArray("line ") + QByteArray::number(i).rightJustified(4, '0') + " of text\n";
        notes.write(QStringLiteral("huge.txt"), text);
        // The added part is a hole that reads as zeros and takes no disk space where the file
        // system has sparse files. Zeros behind the last line break lie within the read limit too,
        // yet must neither make the file count as binary nor add a line.
        QVERIFY(QFile::resize(notes.path(QStringLiteral("huge.txt")), 3'000'000'000LL));

        const QStringList lines = readKnowledgeFile(notes.root(), QStringLiteral("huge.txt"), 250).split('\n');
        // 250 - 30 = 220, and the 281 lines from there take about 6,500 characters, so they fit.
        // The header says "the first 500" because the lines past the limit are not counted.
        QCOMPARE(lines.first(),
                 QStringLiteral("huge.txt (lines 220-500 of the first 500; the rest of the file lies past "
                                "the 2,000,000-byte read limit; call kb_read_file with line to read "
                                "elsewhere)"));
        QCOMPARE(lines[1], QStringLiteral("220| line 0220 of text"));
        QCOMPARE(lines.last(), QStringLiteral("500| line 0500 of text"));

        // A file that is only a hole holds zero bytes from its start.
        notes.writeSparse(QStringLiteral("hole.txt"), 3'000'000'000LL);
        QCOMPARE(readKnowledgeFile(notes.root(), QStringLiteral("hole.txt"), std::nullopt),
                 QStringLiteral("Error: could not read 'hole.txt' \u2014 file not found or not text"));
    }

    void pdfPages()
    {
        NotesFolder notes;
        QList<QStringList> pages;
        // Each page comes to about 3,490 characters with its breaks: two make about 7,000, three
        // about 10,500. The answer below stops after page 2 because of that size, so shorter pages
        // would break the test.
        for (int page = 1; page <= 4; ++page) {
            QStringList lines;
            for (int i = 0; i < 100; ++i)
                lines.append(QStringLiteral("p%1 line %2 of this page with words").arg(page).arg(i));
            pages.append(lines);
        }
        notes.writePdf(QStringLiteral("docs/long.pdf"), pages);
        notes.writePdf(QStringLiteral("short.pdf"), {{QStringLiteral("Only page")}});
        notes.write(QStringLiteral("fake.pdf"), "not a PDF");

        // For a PDF the line argument is the number of a page.
        const auto elements = [&notes](const QString &path, std::optional<qint64> line) {
            return readKnowledgeFile(notes.root(), path, line).split('\n');
        };
        // Page 0 becomes page 1. The last line names the first page left out, 3, so that reading
        // can go on there.
        QStringList shown = elements(QStringLiteral("docs/long.pdf"), 0);
        QCOMPARE(shown.first(), QStringLiteral("docs/long.pdf (4 pages)"));
        QCOMPARE(shown[1], QStringLiteral("--- page 1 ---"));
        QVERIFY(shown.contains(QStringLiteral("--- page 2 ---")));
        QVERIFY(!shown.contains(QStringLiteral("--- page 3 ---")));
        QCOMPARE(shown.last(), QStringLiteral("\u2026 (more pages; call kb_read_file with line = 3 to continue)"));

        // 99 becomes the last page, 4. No earlier page is put before it, unlike the 30 lines of
        // lead in a text file, and no hint to continue follows.
        shown = elements(QStringLiteral("docs/long.pdf"), 99);
        QCOMPARE(shown[1], QStringLiteral("--- page 4 ---"));
        QVERIFY(shown[2].startsWith(QLatin1String("p4 line 0")));
        QVERIFY(!shown.last().startsWith(QChar(u'\u2026')));

        shown = elements(QStringLiteral("short.pdf"), std::nullopt);
        QCOMPARE(shown.mid(0, 3),
                 QStringList({QStringLiteral("short.pdf (1 pages)"), QStringLiteral("--- page 1 ---"),
                              QStringLiteral("Only page")}));
        // The ending alone makes it a PDF: the plain text inside is not shown in place of the
        // error.
        QCOMPARE(readKnowledgeFile(notes.root(), QStringLiteral("fake.pdf"), std::nullopt),
                 QStringLiteral("Error: could not read 'fake.pdf' \u2014 not found or no text in the PDF"));
    }

    // The path the model gives is resolved first; what does not resolve is named as given.
    void readThroughTheIndex_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedStart");
        // Three spellings of one file, all answered with its path below the root. A bare name is
        // enough here, where inner.md occurs once.
        QTest::newRow("below the root") << "sub/inner.md"
                                        << "sub/inner.md (2 lines)";
        QTest::newRow("with the base's name") << "Notes/sub/inner.md"
                                              << "sub/inner.md (2 lines)";
        QTest::newRow("by file name") << "inner.md"
                                      << "sub/inner.md (2 lines)";
        // Links that lead outside and paths that climb get the same "not found" as a missing file,
        // not the "outside" or "invalid" that readKnowledgeFile() gives for them.
        for (const char *path : {"../passwd.txt", "escape/passwd.txt", "sub/secret.txt", "/etc/passwd", ".."}) {
            QTest::addRow("%s", path) << path
                                      << QStringLiteral("Error: '%1' not found. Use a path exactly as kb_search or "
                                                        "kb_list shows it.")
                                             .arg(QString::fromLatin1(path));
        }
    }
    void readThroughTheIndex()
    {
        QFETCH(QString, path);
        QFETCH(QString, expectedStart);
        QTemporaryDir data;
        SearchIndex index(data.filePath(QStringLiteral("search.sqlite")));
        SearchIndex::Source source = notesBase;
        source.root = m_base->notes.root();
        index.index(source);
        // Only the start is compared; readFile() covers the text below the header.
        QVERIFY(kbReadFile(index, path, std::nullopt, {source}).startsWith(expectedStart));
    }

    void listing_data()
    {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<bool>("twoBases");
        QTest::addColumn<QString>("expected");
        // Sorted by code point: capitals before small letters, folders among the files, U+E000
        // before U+1D49C. Comparing UTF-16 units would swap the last two, since U+1D49C is stored
        // as a pair beginning with D835, which is less than E000.
        const QString root = joined({QStringLiteral("Contents of Notes:"), QStringLiteral("A.md"),
                                     QStringLiteral("README"), QStringLiteral("a.md"), QStringLiteral("doc.pdf"),
                                     QStringLiteral("inner/"), QStringLiteral("sub/"), QStringLiteral("\u00dcber.md"),
                                     QStringLiteral("\ue000.md"), QStringLiteral("\U0001d49c.md")});
        const QString sub
            = joined({QStringLiteral("Contents of sub:"), QStringLiteral("deeper/"), QStringLiteral("x.md")});

        QTest::newRow("the bases") << std::optional<QString>() << true
                                   << "Knowledge bases (list one with its name as path):\nNotes/\nWork/";
        QTest::newRow("slashes and spaces only") << std::optional(QStringLiteral(" / ")) << true
                                                 << "Knowledge bases (list one with its name as path):\nNotes/\nWork/";
        // With a single base there is no list of bases; its root is shown at once.
        QTest::newRow("one base, no path") << std::optional<QString>() << false << root;
        QTest::newRow("a base's name in slashes and spaces")
            << std::optional(QStringLiteral(" /Notes/ ")) << true << root;
        // The base's name is taken off the front, so the title says "sub" and not "Notes/sub".
        QTest::newRow("a folder of a named base") << std::optional(QStringLiteral("Notes/sub")) << true << sub;
        QTest::newRow("a folder of the first base") << std::optional(QStringLiteral("sub/")) << true << sub;
        // Names of bases are compared with case, so "notes" is looked up as a folder of the first
        // base, which has none.
        QTest::newRow("a name in another case is a folder")
            << std::optional(QStringLiteral("notes")) << true << "Error: could not list 'notes'";
        // The link stays inside the base, so it is listed like a folder and titled with its own
        // name, not its target's.
        QTest::newRow("a folder link inside")
            << std::optional(QStringLiteral("inner")) << false
            << joined({QStringLiteral("Contents of inner:"), QStringLiteral("deeper/"), QStringLiteral("x.md")});
        QTest::newRow("an empty folder") << std::optional(QStringLiteral("sub/deeper")) << false
                                         << "Contents of sub/deeper:";
        QTest::newRow("a file") << std::optional(QStringLiteral("a.md")) << false << "Error: could not list 'a.md'";
        QTest::newRow("climbing") << std::optional(QStringLiteral("../x")) << false
                                  << "Error: path outside knowledge base";
        QTest::newRow("climbing from a folder")
            << std::optional(QStringLiteral("sub/../../x")) << true << "Error: path outside knowledge base";
        QTest::newRow("climbing from a base")
            << std::optional(QStringLiteral("Notes/../x")) << true << "Error: path outside knowledge base";
        QTest::newRow("through a link") << std::optional(QStringLiteral("escape")) << false
                                        << "Error: path outside knowledge base";
    }
    void listing()
    {
        QFETCH(std::optional<QString>, path);
        QFETCH(bool, twoBases);
        QFETCH(QString, expected);
        NotesFolder notes;
        NotesFolder work;
        NotesFolder outside;
        // a.md and A.md are both expected, which takes a file system that tells case apart. The
        // hidden names, prod.env, image.png and node_modules must be missing from the listing.
        for (const QString &name :
             {QStringLiteral("a.md"), QStringLiteral("A.md"), QStringLiteral("README"), QStringLiteral("\u00dcber.md"),
              QStringLiteral("\ue000.md"), QStringLiteral("\U0001d49c.md"), QStringLiteral(".hidden.md"),
              QStringLiteral("prod.env"), QStringLiteral("image.png"), QStringLiteral("node_modules/x.md"),
              QStringLiteral("sub/x.md"), QStringLiteral(".git/config")})
            notes.write(name, "x");
        notes.writePdf(QStringLiteral("doc.pdf"), {{QStringLiteral("page")}});
        QDir().mkpath(notes.path(QStringLiteral("sub/deeper")));
        notes.link(QStringLiteral("inner"), notes.path(QStringLiteral("sub")));
        notes.link(QStringLiteral("escape"), outside.root());
        // The link is made before its target. The target has to exist when kbList() runs, so that
        // the entry is left out for leading outside and not for leading nowhere.
        notes.link(QStringLiteral("away.md"), outside.path(QStringLiteral("away.md")));
        outside.write(QStringLiteral("away.md"), "x");
        SearchIndex::Source first = notesBase;
        first.root = notes.root();
        SearchIndex::Source second = workBase;
        second.root = work.root();
        // The second base stays empty, as the rows need only its name in the list.
        const QList<SearchIndex::Source> sources = twoBases ? QList{first, second} : QList{first};
        QCOMPARE(kbList(path, sources), expected);
    }

    void listingWithoutBases()
    {
        QCOMPARE(kbList(std::nullopt, {}), QStringLiteral("Error: no knowledge base"));
    }

    // The index decides between ranked passages and the plain search of the first base.
    void search()
    {
        NotesFolder notes;
        NotesFolder work;
        notes.write(QStringLiteral("lease.md"), "# Lease\nThe Kaution is three months of rent.\n");
        work.write(QStringLiteral("office.md"), "The office Kaution was paid.\n");
        SearchIndex::Source first = notesBase;
        first.root = notes.root();
        SearchIndex::Source second = workBase;
        second.root = work.root();
        QTemporaryDir data;
        SearchIndex index(data.filePath(QStringLiteral("search.sqlite")));
        index.index(first);
        index.index(second);
        const QString query = QStringLiteral("kaution");

        // With one source the paths come without the base's name; with two, below, it goes in
        // front.
        QString result = kbSearch(index, query, std::nullopt, {first});
        QVERIFY2(result.startsWith(QLatin1String("1 passages for \"kaution\"")), qPrintable(result));
        QVERIFY(result.contains(QLatin1String("\nlease.md:2: The Kaution is three months of rent.")));
        result = kbSearch(index, query, std::nullopt, {first, second});
        QVERIFY2(result.startsWith(QLatin1String("2 passages")), qPrintable(result));
        QVERIFY(result.contains(QLatin1String("\nNotes/lease.md:2: ")));
        QVERIFY(result.contains(QLatin1String("\nWork/office.md:1: ")));
        // The file pattern keeps office.md alone of the two hits.
        QVERIFY(
            kbSearch(index, query, QStringLiteral("office"), {first, second}).startsWith(QLatin1String("1 passages")));
        QCOMPARE(kbSearch(index, query, std::nullopt, {}), QStringLiteral("Error: no knowledge base"));

        // The database would have to lie below lease.md, which is a file, so it cannot be created
        // and the index stays closed. kbSearch() then falls back to the plain search, in the first
        // base of the list only: with Work in front, the match in lease.md is not reported.
        const SearchIndex closed(notes.path(QStringLiteral("lease.md/search.sqlite")));
        QCOMPARE(
            kbSearch(closed, query, std::nullopt, {second, first}),
            QStringLiteral("Search results for 'kaution' (1 matches):\noffice.md:1: The office Kaution was paid."));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestKnowledgeTexts)
#include "tst_knowledgetexts.moc"
