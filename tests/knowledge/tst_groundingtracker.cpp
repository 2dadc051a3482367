/*
 * Tests GroundingTracker, which compares what an answer claims with what the knowledge tools
 * showed. Tool texts go in through record(), and files shown by other means through markSeen();
 * both fill `seen`, a map of files with their line numbers and a read flag. verify() then takes
 * the answer and the question and returns citations, quotes it could not confirm and whether the
 * search was in vain. Two indexed bases are built once and shared, while each test uses fresh
 * trackers, because what a tracker has seen adds up from call to call.
 */
#include "groundingtracker.h"
#include "knowledgefilereader.h"
#include "knowledgesearchtext.h"
#include "notesfolder.h"
#include "searchindex.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <memory>

namespace {

// Keys in `seen` begin with the base's id, so with these two values files from Notes sort before
// files from Work. The expected lists rely on that order.
const QString notesId = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString workId = QStringLiteral("22222222-2222-2222-2222-222222222222");

// "(1 lines)" style numbered lines from `first` to `last` as kb_read_file shows them.
QString readOutput(const QString &path, int first, int last, int of)
{
    QStringList lines{QStringLiteral("%1 (lines %2-%3 of %4; call kb_read_file with line to read elsewhere)")
                          .arg(path)
                          .arg(first)
                          .arg(last)
                          .arg(of)};
    // arg() fills both places of %1, giving lines such as "10| text 10", which match the content
    // of plan.md and other.md.
    for (int i = first; i <= last; ++i)
        lines.append(QStringLiteral("%1| text %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// The path goes into the JSON unescaped, so it must not contain quotes or backslashes.
QString pathInput(const QString &path)
{
    return QStringLiteral("{\"path\":\"%1\"}").arg(path);
}

// Two indexed bases: Notes with notes/plan.md and more, Work with its own report.md.
struct Bases {
    // Member order matters: the folders and `data` come before the index and the sources that use
    // their paths, and destruction runs in reverse, so the index goes before the folder that holds
    // its file.
    NotesFolder notes;
    NotesFolder work;
    QTemporaryDir data;
    std::unique_ptr<SearchIndex> index
        = std::make_unique<SearchIndex>(data.filePath(QStringLiteral("knowledge/search.sqlite")));
    SearchIndex::Source notesSource{notesId, QStringLiteral("Notes"), notes.root()};
    SearchIndex::Source workSource{workId, QStringLiteral("Work"), work.root()};

    Bases()
    {
        // Sixty lines of the form "text 7", stored under two paths, so tests can cite line numbers
        // freely in either file.
        QByteArray plan;
        for (int i = 1; i <= 60; ++i)
            plan += "text " + QByteArray::number(i) + '\n';
        notes.write(QStringLiteral("notes/plan.md"), plan);
        notes.write(QStringLiteral("other.md"), plan);
        notes.write(QStringLiteral("known.md"), "Known to the index, shown by no tool.\n");
        // The curly apostrophe, dash, emphasis marks, umlaut and line break are there for the
        // quote tests, which cite this passage in plainer spelling.
        notes.write(QStringLiteral("lease.md"),
                    "# Lease\nThe tenant pays a *deposit* of three months’ rent – due\non the "
                    "first working day of the tenancy, in Zürich.\n");
        notes.writePdf(QStringLiteral("paper.pdf"),
                       {{QStringLiteral("one")}, {QStringLiteral("two")}, {QStringLiteral("three")}});
        // The same path exists in both bases, so a bare "report.md" is ambiguous and a citation
        // has to be settled by the base's name or by order.
        notes.write(QStringLiteral("report.md"), "Notes report\n");
        work.write(QStringLiteral("report.md"), "Work report\n");
        index->index(notesSource);
        index->index(workSource);
    }

    // Returns a new tracker over the shared index, so nothing seen in one test reaches another.
    // With `both`, Notes comes first, which decides between equal paths when no base is named.
    GroundingTracker tracker(bool both = false) const
    {
        return GroundingTracker(both ? QList{notesSource, workSource} : QList{notesSource}, *index);
    }
};

// "id|path|line|verified" for each citation, "N" and "W" for the two bases.
QStringList described(const QList<Citation> &citations)
{
    QStringList out;
    for (const Citation &citation : citations) {
        // Any other id is kept as it is. A citation that belongs to no base has an empty id, which
        // gives expected texts such as "|app.tsx|3|no".
        const QString source = citation.sourceId == notesId ? QStringLiteral("N")
            : citation.sourceId == workId                   ? QStringLiteral("W")
                                                            : citation.sourceId;
        // "-" stands for a citation without a line, which keeps it apart from one with a number.
        out.append(QStringLiteral("%1|%2|%3|%4")
                       .arg(source, citation.path,
                            citation.line ? QString::number(*citation.line) : QStringLiteral("-"),
                            citation.verified ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    return out;
}

// "path:lines...:read" for each seen file.
QStringList seenFiles(const GroundingTracker &tracker)
{
    QStringList out;
    // Entries come in key order and lines in ascending order, not in the order of recording. A
    // file known without any line leaves the middle empty, as in "notes/plan.md::shown".
    for (const GroundingTracker::Seen &entry : tracker.seen) {
        QStringList lines;
        for (const qint64 line : entry.lines)
            lines.append(QString::number(line));
        out.append(entry.path + QLatin1Char(':') + lines.join(QLatin1Char(',')) + QLatin1Char(':')
                   + (entry.read ? QStringLiteral("read") : QStringLiteral("shown")));
    }
    return out;
}

// Builds a hit by hand, so the formatter gets exact line numbers without a search. `context` holds
// the neighbouring lines; most tests leave their text empty because the tracker records just the
// numbers.
SearchIndex::Hit hit(const SearchIndex::Source &source, const QString &path, qint64 line,
                     QList<SearchIndex::ContextLine> context)
{
    SearchIndex::Hit hit;
    hit.source = source;
    hit.path = path;
    hit.line = line;
    hit.isPDF = path.endsWith(QLatin1String(".pdf"));
    hit.text = QStringLiteral("text %1").arg(line);
    hit.context = std::move(context);
    hit.coverage = 1;
    return hit;
}

}  // namespace

// The private slots are run by QtTest, and a slot ending in _data supplies the rows for its
// namesake. The shared bases are read but not changed by the tests; a test that needs other files
// makes its own folder.
class TestGroundingTracker : public QObject {
    Q_OBJECT

    std::unique_ptr<Bases> m_bases;

private Q_SLOTS:
    void initTestCase()
    {
        // QtTest calls this once before the first test, so the two bases are written and indexed a
        // single time.
        m_bases = std::make_unique<Bases>();
    }

    void searchResultsAreRecordedPerFile()
    {
        GroundingTracker tracker = m_bases->tracker(true);
        // Two hits in notes/plan.md must end up in one entry: 7 with 5 and 6, and 30 with 29 and
        // 31. The PDF's context carries the hit's own number, so 3 is listed once.
        const QList<SearchIndex::Hit> hits{
            hit(m_bases->notesSource, QStringLiteral("notes/plan.md"), 7, {{5, QString()}, {6, QString()}}),
            hit(m_bases->workSource, QStringLiteral("report.md"), 1, {{2, QString()}}),
            hit(m_bases->notesSource, QStringLiteral("notes/plan.md"), 30, {{29, QString()}, {31, QString()}}),
            hit(m_bases->notesSource, QStringLiteral("paper.pdf"), 3, {{3, QStringLiteral("unnumbered")}}),
        };
        // The extra line at the front looks like context but follows no hit, so there is no file
        // to attach it to and 4 must not turn up anywhere.
        const QString output = QStringLiteral("    4: a context line before any hit\n")
            + formatSearchHits(hits, QStringLiteral("plan"), true);
        tracker.record(QStringLiteral("kb_search"), QStringLiteral("{\"query\":\"plan\"}"), output);
        QVERIFY(tracker.searched && tracker.lookedUp);
        QCOMPARE(seenFiles(tracker),
                 QStringList({QStringLiteral("notes/plan.md:5,6,7,29,30,31:shown"), QStringLiteral("paper.pdf:3:shown"),
                              QStringLiteral("report.md:1,2:shown")}));
        // With the id in the key, report.md of one base cannot overwrite report.md of the other.
        QCOMPARE(tracker.seen.firstKey(), notesId + QStringLiteral("/notes/plan.md"));
    }

    void aSearchWithoutHitsOnlySetsTheFlags()
    {
        GroundingTracker tracker = m_bases->tracker();
        tracker.record(QStringLiteral("kb_search"), QStringLiteral("{}"),
                       formatSearchHits({}, QStringLiteral("x"), false));
        QVERIFY(tracker.searched && tracker.lookedUp);
        QVERIFY(tracker.seen.isEmpty());
        // The plain search's lines are hit lines too.
        tracker.record(QStringLiteral("kb_search"), QStringLiteral("{}"),
                       QStringLiteral("Search results for 'text' (1 matches):\nother.md:12: text 12"));
        // Here `seen` holds other.md alone, since the empty search before it left nothing behind.
        QCOMPARE(seenFiles(tracker), QStringList{QStringLiteral("other.md:12:shown")});
    }

    void readsAreRecorded()
    {
        GroundingTracker tracker = m_bases->tracker();
        // Listing names does not count as looking something up, although the text mentions
        // other.md.
        tracker.record(QStringLiteral("kb_list"), QStringLiteral("{}"), QStringLiteral("Contents of Notes:\nother.md"));
        QVERIFY(!tracker.lookedUp);
        tracker.record(
            QStringLiteral("kb_read_file"), pathInput(QStringLiteral("gone.md")),
            QStringLiteral("Error: 'gone.md' not found. Use a path exactly as kb_search or kb_list shows it."));
        // A failed read still counts as a look, but the file gets no entry.
        QVERIFY(tracker.lookedUp && !tracker.searched);
        QVERIFY(tracker.seen.isEmpty());
        // None of these inputs yields a path: one is no JSON, one is an array and one holds a
        // number. The output names other.md in its header, but the file is taken from the input,
        // so nothing may be recorded.
        for (const QString &input : {QStringLiteral("not json"), QStringLiteral("[]"), QStringLiteral("{\"path\":3}")})
            tracker.record(QStringLiteral("kb_read_file"), input, readOutput(QStringLiteral("other.md"), 1, 2, 60));
        QVERIFY(tracker.seen.isEmpty());

        // The path may start with the base's name: "Notes/other.md" lands in the entry for
        // other.md.
        tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("Notes/other.md")),
                       readOutput(QStringLiteral("other.md"), 20, 22, 60));
        // In a text with pages, the page markers supply the numbers 1 and 2. The "99|" line is
        // counted as well, so together with the earlier read the entry holds 1, 2, 20, 21, 22 and
        // 99.
        tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("other.md")),
                       QStringLiteral("other.md (2 pages)\n--- page 1 ---\n99| not a line\n--- page 2 ---"));
        // Back-quotes around a path are removed. Line numbers below 1 are dropped, which leaves an
        // entry without lines.
        tracker.markSeen(QStringLiteral("`notes/plan.md`"), {0, -3}, false);
        tracker.markSeen(QStringLiteral("lease.md"), {}, true);
        // Passing false does not take back the read flag set by the call before; the new line is
        // added and the entry stays "read".
        tracker.markSeen(QStringLiteral("lease.md"), {4}, false);
        // A path that leads to no file must not create an entry, even when it is marked as read.
        tracker.markSeen(QStringLiteral("nowhere.md"), {1}, true);
        QCOMPARE(seenFiles(tracker),
                 QStringList({QStringLiteral("lease.md:4:read"), QStringLiteral("notes/plan.md::shown"),
                              QStringLiteral("other.md:1,2,20,21,22,99:read")}));
    }

    // Lines 10 to 40 of plan.md were read, other.md showed line 7 with 5 to 9 around it, and
    // lease.md was inlined whole.
    void citations_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        // The answer names just the file, and the citation comes back with the full path
        // notes/plan.md.
        QTest::newRow("a line that was read") << "It is in plan.md:12." << QStringList{"N|notes/plan.md|12|yes"};
        // The window held back the lines of plan.md outside 10-40: the tolerance does not reach them.
        QTest::newRow("two past the end") << "plan.md:42" << QStringList{"N|notes/plan.md|42|no"};
        QTest::newRow("three past the end") << "plan.md:43" << QStringList{"N|notes/plan.md|43|no"};
        QTest::newRow("two before the start") << "plan.md:8" << QStringList{"N|notes/plan.md|8|no"};
        QTest::newRow("no line") << "See notes/plan.md for more." << QStringList{"N|notes/plan.md|-|yes"};
        QTest::newRow("in brackets and back-quotes")
            << "(plan.md:12) and [`other.md:11`]" << QStringList{"N|notes/plan.md|12|yes", "N|other.md|11|yes"};
        QTest::newRow("around a search hit") << "other.md:3, other.md:2 and other.md:12"
                                             << QStringList{"N|other.md|3|yes", "N|other.md|2|no", "N|other.md|12|no"};
        // lease.md was marked as read without line numbers, which means the whole file, so even a
        // line beyond its end counts as verified.
        QTest::newRow("any line of an inlined file") << "lease.md:999" << QStringList{"N|lease.md|999|yes"};
        // The same file and line is cited once, but another line of that file is a citation of its
        // own.
        QTest::newRow("the same place twice") << "plan.md:12, then plan.md:12 and plan.md:30"
                                              << QStringList{"N|notes/plan.md|12|yes", "N|notes/plan.md|30|yes"};
        // The index supplies the base and the path, but being known is not being shown, so the
        // citation stays unverified.
        QTest::newRow("a file no tool showed") << "known.md:1" << QStringList{"N|known.md|1|no"};
        // The match ignores case, and the citation carries the stored spelling of the path, not
        // the answer's.
        QTest::newRow("case and accents of a seen path") << "NOTES/PLAN.MD:12" << QStringList{"N|notes/plan.md|12|yes"};
        // Each with one real citation, or the files read would stand in.
        QTest::newRow("a web address") << "https://example.com/plan.md; known.md:1" << QStringList{"N|known.md|1|no"};
        QTest::newRow("a www address") << "at www.example.com/plan.md:3, then known.md:1"
                                       << QStringList{"N|known.md|1|no"};
        QTest::newRow("after a colon") << "file:plan.md:12 known.md:1" << QStringList{"N|known.md|1|no"};
        QTest::newRow("after an at sign") << "mail me@plan.md; known.md:1" << QStringList{"N|known.md|1|no"};
        // Twenty digits exceed the largest qint64, which has nineteen. The line is then dropped
        // and the file is still cited.
        QTest::newRow("a line too large for a number")
            << "plan.md:99999999999999999999" << QStringList{"N|notes/plan.md|-|yes"};
        // The name is taken as a whole and not cut back to a shorter file type. As it belongs to
        // no base, the id is empty.
        QTest::newRow("a longer file type") << "app.tsx:3" << QStringList{"|app.tsx|3|no"};
        // The words before an unknown path are not drawn into it: "Read see the" stays outside and
        // the path starts at "notes/".
        QTest::newRow("an unknown file with a folder")
            << "Read see the notes/unknown.md:4 first." << QStringList{"|notes/unknown.md|4|no"};
        QTest::newRow("an unknown file name") << "It is in unknown.md" << QStringList{"|unknown.md|-|no"};
        QTest::newRow("an unknown file twice")
            << "in unknown.md:1 and in unknown.md:2" << QStringList{"|unknown.md|1|no"};
    }
    void citations()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        GroundingTracker tracker = m_bases->tracker();
        tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("notes/plan.md")),
                       readOutput(QStringLiteral("notes/plan.md"), 10, 40, 60));
        tracker.record(QStringLiteral("kb_search"), QStringLiteral("{}"),
                       formatSearchHits({hit(m_bases->notesSource, QStringLiteral("other.md"), 7,
                                             {{5, QString()}, {6, QString()}, {8, QString()}, {9, QString()}})},
                                        QStringLiteral("x"), false));
        tracker.markSeen(QStringLiteral("lease.md"), {}, true);
        QCOMPARE(described(tracker.verify(answer, QString()).citations), expected);
    }

    // The tools' texts are read by their fixed forms: a hit in a file without an extension counts,
    // a context line that looks like a hit stays context, and a window's header says which lines
    // it held back, so a citation of one of them is not verified by its neighbours.
    void whatTheToolsShowed()
    {
        NotesFolder notes;
        QTemporaryDir data;
        notes.write(QStringLiteral("README"), "one\ntwo\nthree\nfour\nfive\nsix\n");
        // This file is indexed on purpose. If a line that merely looks like a hit were taken for
        // one, config.yaml would resolve and show up in `seen`.
        notes.write(QStringLiteral("config.yaml"), "key: value\n");
        notes.write(QStringLiteral("long.md"), "# Long\n" + QByteArray(12000, 'x') + "\nThe fact.\n");
        SearchIndex index(data.filePath(QStringLiteral("search.sqlite")));
        const SearchIndex::Source source{notesId, QStringLiteral("Notes"), notes.root()};
        index.index(source);
        GroundingTracker tracker({source}, index);
        // Two traps for the parser: the context line numbered 4 has the form of a hit, and the
        // query contains an empty line followed by another such line. README must be the sole
        // entry, with 2 to 5.
        tracker.record(QStringLiteral("kb_search"), QStringLiteral("{}"),
                       formatSearchHits({hit(source, QStringLiteral("README"), 3,
                                             {{2, QStringLiteral("two")},
                                              {4, QStringLiteral("config.yaml:40: value")},
                                              {5, QStringLiteral("five")}})},
                                        QStringLiteral("x\n\nconfig.yaml:9: a query that looks like a hit"), false));
        // This is the tool's real output and not a copy built by readOutput, so the header is
        // tested as the tool writes it.
        const QString read = kbReadFile(index, QStringLiteral("long.md"), 3, {source});
        QVERIFY2(read.contains(u"\n3| The fact."), qPrintable(read.left(200)));
        tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("long.md")), read);
        QCOMPARE(seenFiles(tracker),
                 (QStringList{QStringLiteral("README:2,3,4,5:shown"), QStringLiteral("long.md:2,3,4:read")}));
        QCOMPARE(described(tracker.verify(QStringLiteral("long.md:3, long.md:2, long.md:1"), QString()).citations),
                 (QStringList{"N|long.md|3|yes", "N|long.md|2|yes", "N|long.md|1|no"}));

        // A file the prompt quoted only up to line 2.
        GroundingTracker inlined({source}, index);
        inlined.markSeen(QStringLiteral("README"), {1, 2}, true, {{3, std::numeric_limits<qint64>::max()}});
        inlined.markSeen(QStringLiteral("long.md"), {}, true);
        QCOMPARE(described(inlined.verify(QStringLiteral("long.md:40"), QString()).citations),
                 QStringList{"N|long.md|40|yes"});
        QVERIFY(inlined.seen.first().covers(2));
        QVERIFY(!inlined.seen.first().covers(3));
    }

    // The plain search's matches, whatever the query held.
    void plainSearchMatchesAreHits()
    {
        GroundingTracker tracker = m_bases->tracker();
        // The query holds a line break and then text in the form of a hit for known.md, a file the
        // index knows. Reading must start after the real header, so only the two matches below it
        // count.
        tracker.record(QStringLiteral("kb_search"), QStringLiteral("{}"),
                       QStringLiteral("Search results for 'a\nknown.md:9: x' (2 matches):\nother.md:4: text 4\n"
                                      "notes/plan.md:7: text 7"));
        QCOMPARE(seenFiles(tracker),
                 (QStringList{QStringLiteral("notes/plan.md:7:shown"), QStringLiteral("other.md:4:shown")}));
    }

    void citationsAcrossBases()
    {
        GroundingTracker tracker = m_bases->tracker(true);
        // The base's name in front picks Work over Notes. It is left out of the stored path, which
        // is why the citation reads report.md.
        tracker.markSeen(QStringLiteral("Work/report.md"), {5}, false);
        QCOMPARE(described(tracker.verify(QStringLiteral("Work/report.md:5"), QString()).citations),
                 QStringList{QStringLiteral("W|report.md|5|yes")});
        // Not shown, but known to the index of the first base.
        GroundingTracker unshown = m_bases->tracker(true);
        // The search showed nothing, so report.md has to be settled by the index. Both bases hold
        // it, and the first in the tracker's list wins.
        unshown.record(QStringLiteral("kb_search"), QStringLiteral("{}"), QStringLiteral("No results"));
        QCOMPARE(described(unshown.verify(QStringLiteral("report.md:1"), QString()).citations),
                 QStringList{QStringLiteral("N|report.md|1|no")});
    }

    void unknownFilesNeedALookFirst()
    {
        GroundingTracker tracker = m_bases->tracker();
        // No tool has been used on this tracker, so a path that leads to no file is ignored
        // instead of being listed as unverified. The result equals an empty Grounding.
        QCOMPARE(tracker.verify(QStringLiteral("see the notes/plan9.md"), QString()), Grounding());
    }

    void filesReadStandInForMissingCitations()
    {
        GroundingTracker tracker = m_bases->tracker();
        tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("other.md")),
                       readOutput(QStringLiteral("other.md"), 25, 30, 60));
        tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("notes/plan.md")),
                       readOutput(QStringLiteral("notes/plan.md"), 3, 4, 60));
        // known.md was shown but not read, so it must not stand in as a source.
        tracker.markSeen(QStringLiteral("known.md"), {1}, false);
        // The answer cites nothing, so each file read is cited at the first line seen: 3 for
        // plan.md and 25 for other.md. They follow the order of the keys, not the order of
        // reading.
        QCOMPARE(described(tracker.verify(QStringLiteral("The plan is set."), QString()).citations),
                 QStringList({QStringLiteral("N|notes/plan.md|3|yes"), QStringLiteral("N|other.md|25|yes")}));
    }

    void quotes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("unverified");
        QTest::newRow("as written") << "The lease says \"The tenant pays a deposit\"." << QStringList();
        // The quote differs from lease.md in quotation marks, apostrophe, dash, case and umlaut,
        // has a tab for a space, and spans a line break. None of that may count as a difference.
        QTest::newRow("marks, dashes, emphasis, case, accents and wrapping")
            << "„Three months' rent - due on the FIRST working\tday of the tenancy, in Zurich“" << QStringList();
        QTest::newRow("in guillemets") << "»pays a deposit of three«" << QStringList();
        // Dots inside a quote stand for left-out words: the pieces on both sides are looked for
        // separately, and both occur in lease.md.
        QTest::newRow("with a gap") << "\"The tenant pays … first working day\"" << QStringList();
        QTest::newRow("with three dots") << "\"The tenant pays...first working day\"" << QStringList();
        // Words taken from the user's own question are no claim about the notes, so they are
        // accepted although lease.md lacks them.
        QTest::newRow("from the question") << "You asked \"what about the kitchen sink\"" << QStringList();
        QTest::newRow("not in the notes")
            << "\"The landlord pays the deposit\"" << QStringList{"The landlord pays the deposit"};
        // "The tenant pays" is in the file and "last working day" is not. One missing piece is
        // enough, and the quote is reported whole with its gap.
        QTest::newRow("one gap filled wrongly")
            << "“The tenant pays … last working day”" << QStringList{"The tenant pays … last working day"};
        // Unlike citations, repeated quotes are not merged, so the list holds one entry for each
        // occurrence.
        QTest::newRow("twice") << "\"The landlord pays the deposit\" and \"The landlord pays the deposit\""
                               << QStringList{"The landlord pays the deposit", "The landlord pays the deposit"};
        // A line starting with ">" is treated as a quote without quotation marks, and is reported
        // without the sign.
        QTest::newRow("a block quote") << "Intro\n> The landlord pays everything.\nEnd"
                                       << QStringList{"The landlord pays everything."};
        // The words are not in lease.md, but fourteen characters are too few for a quote to be
        // tested.
        QTest::newRow("fourteen characters") << "\"Fourteen chars\"" << QStringList();
        // The quote as a whole has 22 characters, but its pieces have nine each. Length is judged
        // by piece, so nothing is left to test.
        QTest::newRow("only short fragments") << "\"Nine char... Nine char\"" << QStringList();
    }
    void quotes()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, unverified);
        GroundingTracker tracker = m_bases->tracker();
        tracker.markSeen(QStringLiteral("lease.md"), {}, true);
        QCOMPARE(tracker.verify(answer, QStringLiteral("And what about the kitchen sink?")).unverifiedQuotes,
                 unverified);
        // With nothing seen, no quote is tested.
        QCOMPARE(m_bases->tracker().verify(answer, QString()).unverifiedQuotes, QStringList());
    }

    // The quotes are checked against the files as they are now, read only to the cap.
    void quotesAreCheckedAgainstWhatTheFilesHold()
    {
        NotesFolder notes;
        QTemporaryDir data;
        // No source is indexed here. The count of three below shows that markSeen finds the files
        // all the same.
        SearchIndex index(data.filePath(QStringLiteral("search.sqlite")));
        const SearchIndex::Source source{notesId, QStringLiteral("Notes"), notes.root()};
        notes.writePdf(QStringLiteral("paper.pdf"),
                       {{QStringLiteral("Nothing here")}, {QStringLiteral("The results were conclusive today")}});
        // The sentence starts after 9000 characters and a line break, so reading must go well past
        // the first few thousand bytes to find it.
        QByteArray start(9000, 'a');
        start += "\nThe beginning of a huge log file\n";
        notes.write(QStringLiteral("huge.log.txt"), start);
        // Three billion bytes exceed the range of a 32-bit int, 2147483647, and the file is far
        // too large to load whole. The quote is near the start and must still be found.
        QVERIFY(QFile::resize(notes.path(QStringLiteral("huge.log.txt")), 3'000'000'000LL));
        // The length is given because the text ends with a zero byte: 25 characters plus that byte
        // make 26. Without it, QByteArray would stop at the zero and the file would be plain text.
        notes.write(QStringLiteral("binary.md"), QByteArray("The hidden text in binary\0", 26));
        GroundingTracker tracker({source}, index);
        for (const QString &path :
             {QStringLiteral("paper.pdf"), QStringLiteral("huge.log.txt"), QStringLiteral("binary.md")})
            tracker.markSeen(path, {1}, true);
        QCOMPARE(tracker.seen.size(), 3);
        const Grounding grounding = tracker.verify(
            QStringLiteral(
                "\"The results were conclusive\", \"The beginning of a huge log\", \"The hidden text in binary\""),
            QString());
        // The last quote does occur in binary.md, but a file with a zero byte is not used as text,
        // so the quote stays unconfirmed.
        QCOMPARE(grounding.unverifiedQuotes, QStringList{QStringLiteral("The hidden text in binary")});
    }

    void notFound_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("notFound");
        // `notFound` needs three things at once: a search took place, no file was read and no
        // citation was verified. The hit on other.md does not prevent it, since the answer makes
        // no use of it.
        QTest::newRow("searched in vain") << true << false << "I could not find it." << true;
        // known.md exists but was not shown, so its citation is unverified and does not count as a
        // find.
        QTest::newRow("searched, an unshown citation") << true << false << "See known.md:1." << true;
        QTest::newRow("searched, a verified citation") << true << false << "See other.md:7." << false;
        // Reading a file is enough to turn the flag off, even if the answer says that nothing was
        // found.
        QTest::newRow("searched and read") << true << true << "I could not find it." << false;
        QTest::newRow("no search") << false << false << "I could not find it." << false;
    }
    void notFound()
    {
        QFETCH(bool, searched);
        QFETCH(bool, read);
        QFETCH(QString, answer);
        QFETCH(bool, notFound);
        GroundingTracker tracker = m_bases->tracker();
        if (searched) {
            tracker.record(QStringLiteral("kb_search"), QStringLiteral("{}"),
                           formatSearchHits({hit(m_bases->notesSource, QStringLiteral("other.md"), 7, {})},
                                            QStringLiteral("x"), false));
        }
        if (read) {
            tracker.record(QStringLiteral("kb_read_file"), pathInput(QStringLiteral("lease.md")),
                           QStringLiteral("lease.md (4 lines)\n1| # Lease"));
        }
        QCOMPARE(tracker.verify(answer, QString()).notFound, notFound);
    }

    void citationLabelsAndJson()
    {
        const Citation cited{notesId, QStringLiteral("notes/2024/plan.md"), 12, true};
        // The label shortens the path to the file name for display, while the id keeps base, full
        // path and line, so files of the same name stay distinct.
        QCOMPARE(cited.label(), QStringLiteral("plan.md:12"));
        QCOMPARE(cited.id(), notesId + QStringLiteral("|notes/2024/plan.md|12"));
        const Citation lineless{QString(), QStringLiteral("plan.md"), std::nullopt, false};
        QCOMPARE(lineless.label(), QStringLiteral("plan.md"));
        // In the id a missing line counts as 0, so both forms give the same id. Real lines start
        // at 1 and cannot clash with it.
        QCOMPARE(lineless.id(), (Citation{QString(), QStringLiteral("plan.md"), 0, false}).id());
        // The key is left out rather than written as 0 or null, and reading it back must give an
        // empty optional again.
        QVERIFY(!toJson(lineless).contains(QLatin1String("line")));
        QCOMPARE(Citation::fromJson(toJson(lineless)), std::optional(lineless));
        const Grounding grounding{{cited, lineless}, {QStringLiteral("a quote")}, true};
        QCOMPARE(Grounding::fromJson(toJson(grounding)), std::optional(grounding));
    }
};

QTEST_MAIN(TestGroundingTracker)
#include "tst_groundingtracker.moc"
