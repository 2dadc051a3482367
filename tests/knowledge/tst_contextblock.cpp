/*
 * Checks the text a KnowledgeStore gathers about a knowledge base: git's summary of the folder,
 * the file tree, quoted files or wiki pages, and the short sections kept beside that block. Tests
 * that go through the Store fixture change the store and then wait for cachedContextBlock(),
 * because the block is built in the background and arrives through the event loop. The others call
 * static functions of KnowledgeStore or GitContext and look at the result at once. Two whole
 * blocks are compared with golden files, so the fixture repository has to come out the same on
 * each run; limits are checked with inputs sized to meet or pass them.
 */
#include "gitcontext.h"
#include "knowledgestore.h"
#include "notesfolder.h"
#include "testdata.h"
#include "wikiingestservice.h"

#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

// Milliseconds. It limits each git process and each wait for a background build; a wait ends as
// soon as its condition holds, so a generous value costs time only when something fails.
constexpr int bound = 20000;

// Runs git for the fixture with a fixed author, committer and dates, so commits keep their ids.
void git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    // setProcessEnvironment() replaces the whole environment, so the inherited variables, PATH
    // among them, are taken as the base and the fixed ones laid over them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *who : {"AUTHOR", "COMMITTER"}) {
        environment.insert(QStringLiteral("GIT_%1_NAME").arg(QLatin1String(who)), QStringLiteral("Ada Example"));
        environment.insert(QStringLiteral("GIT_%1_EMAIL").arg(QLatin1String(who)), QStringLiteral("ada@example.org"));
        environment.insert(QStringLiteral("GIT_%1_DATE").arg(QLatin1String(who)),
                           QStringLiteral("2024-03-01T10:00:00+0000"));
    }
    // Leaves out the machine-wide git configuration, whose settings could change what init and
    // commit do here.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    // waitForFinished() also returns false when git could not be started. qFatal ends the whole
    // test program, since no test can go on with a half-made repository.
    if (!process.waitForFinished(bound) || process.exitCode() != 0)
        qFatal("git %s failed: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
}

// A folder of notes under git: two commits, then an edit and a new file not yet committed.
void makeRepository(const NotesFolder &notes)
{
    // The branch is named outright because git's default is configurable, and the golden blocks
    // and the check for "## main" depend on the name.
    git(notes.root(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    notes.write(QStringLiteral("README.md"), "# Acme\n\nNotes for the Acme launch.\n");
    notes.write(QStringLiteral("docs/intro.md"), "# Intro\n\nWhere the launch stands.\n");
    notes.write(QStringLiteral("docs/about-me.md"), "I write the launch notes.\n");
    notes.write(QStringLiteral("notes.txt"), "Call the printer on Monday.\n");
    // From here to the PDF come files that must not be quoted: a package folder, two secrets, a
    // hidden file and a PDF. They are added and committed like the others, so being tracked by git
    // does not let them in.
    notes.write(QStringLiteral("node_modules/left-pad/index.js"), "module.exports = 1;\n");
    notes.write(QStringLiteral("prod.env"), "API_KEY=secret\n");
    notes.write(QStringLiteral("server.pem"), "-----BEGIN KEY-----\n");
    notes.write(QStringLiteral(".hidden.md"), "hidden\n");
    notes.write(QStringLiteral("manual.pdf"), "%PDF-1.4 not really\n");
    git(notes.root(), {QStringLiteral("add"), QStringLiteral("-A")});
    git(notes.root(), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
    notes.write(QStringLiteral("notes.txt"), "Call the printer on Monday.\nBook the hall.\n");
    // The -a option stages changed files git already tracks, here notes.txt, so the second commit
    // needs no separate add.
    git(notes.root(), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("Hall")});
    // These last two writes stay uncommitted: one changes a tracked file and the other adds an
    // unknown one, which gives the status both kinds of line.
    notes.write(QStringLiteral("docs/intro.md"), "# Intro\n\nWhere the launch stands now.\n");
    notes.write(QStringLiteral("todo.md"), "- print flyers\n");
}

// Builds a base by hand, without a store. The random id keeps wiki pages written under it apart
// from those of another base, and rootURL is given a plain path here.
KnowledgeBase baseOver(const QString &root, const QString &name = QStringLiteral("Acme"))
{
    KnowledgeBase base;
    base.id = QUuid::createUuid();
    base.name = name;
    base.rootURL = root;
    return base;
}

// A KnowledgeStore with its own directory and search index, so tests share nothing on disk.
// Members are destroyed in reverse order: dir is declared first so that the folder outlasts the
// store that uses it.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<KnowledgeStore> store;

    Store()
    {
        KnowledgeStore::Environment environment;
        environment.directory = dir.path();
        environment.index = std::make_shared<SearchIndex>(dir.filePath(QStringLiteral("search.sqlite")));
        store = std::make_unique<KnowledgeStore>(environment);
    }
    // The section of the active base holds the repository's state.
    bool hasBlockWithGit() const
    {
        // The cached block is an empty optional until a build has landed, so that is tested before
        // looking inside. Waiting for this heading, not just for a block, holds a test until git's
        // answer is part of the text.
        return store->cachedContextBlock() && store->cachedContextBlock()->contains(u"### Repository State");
    }
};

// Golden files are read as UTF-8, which matters for the box-drawing signs of the tree and the
// ellipsis.
QString golden(const QString &name)
{
    return QString::fromUtf8(TestData::read(QStringLiteral("knowledge/") + name));
}

// Writes what was made beside the build when it differs, for a look at what changed.
void compareWithGolden(const QString &actual, const QString &name)
{
    const QString expected = golden(name);
    if (actual != expected) {
        // The file goes to the temporary folder under the golden's own name, so the next mismatch
        // for that name overwrites it.
        QFile out(QDir::temp().filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        qWarning("the block differs from %s; it was written to %s", qPrintable(name), qPrintable(out.fileName()));
    }
    // On a mismatch QCOMPARE marks the test as failed and returns from this helper, not from the
    // calling test, which runs on.
    QCOMPARE(actual, expected);
}

}  // namespace

// Qt Test runs each private slot as a test; the one ending in _data supplies the rows for its
// namesake. The class has no fields: each test makes its own folders and store.
class TestContextBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainAndWikiBlocksOfARepository()
    {
        NotesFolder notes;
        makeRepository(notes);
        Store fixture;
        // addFolder() is a coroutine, and waitFor() runs an event loop until it is done. No
        // setActiveKBId() follows, so the next wait also relies on the added folder having become
        // the active base.
        const KnowledgeBase base = *QCoro::waitFor(fixture.store->addFolder(notes.root(), QStringLiteral("Acme")));
        QTRY_VERIFY_WITH_TIMEOUT(fixture.hasBlockWithGit(), bound);
        compareWithGolden(*fixture.store->cachedContextBlock(), QStringLiteral("plain-block.md"));
        // The small files quoted whole count as read; secrets and PDFs are never quoted.
        QCOMPARE(
            fixture.store->cachedInlinedPaths(),
            (QStringList{QStringLiteral("docs/about-me.md"), QStringLiteral("README.md"), QStringLiteral("todo.md"),
                         QStringLiteral("docs/intro.md"), QStringLiteral("notes.txt")}));

        // A result that tests true would mean failure, hence the negation. This page comes without
        // a heading and the next one with its own, so the golden block covers both. The directory
        // must be the one the store was given, or it would not find the pages.
        QVERIFY(!WikiIngestService::writePage(QStringLiteral("Launch Plan"),
                                              QStringLiteral("The launch is on 3 May.\n\n- print flyers"), base.id,
                                              fixture.dir.path()));
        QVERIFY(!WikiIngestService::writePage(QStringLiteral("Venue"), QStringLiteral("# Venue\n\nThe town hall."),
                                              base.id, fixture.dir.path()));
        // The pages were written behind the store's back, so it is told to build again. The wait
        // looks for "(Wiki Mode)" because the earlier plain block would satisfy a wait for just
        // any block.
        fixture.store->rebuildContextBlock();
        QTRY_VERIFY_WITH_TIMEOUT(fixture.store->cachedContextBlock()
                                     && fixture.store->cachedContextBlock()->contains(u"(Wiki Mode)"),
                                 bound);
        compareWithGolden(*fixture.store->cachedContextBlock(), QStringLiteral("wiki-block.md"));
        // In wiki mode the block quotes pages instead of the folder's files, so no file may count
        // as read any more.
        QVERIFY(fixture.store->cachedInlinedPaths().isEmpty());
    }

    void aRepositoryMonitorNamedInItsConfigurationNeverRuns()
    {
        NotesFolder notes;
        makeRepository(notes);
        // The script's one effect is to create this file, so its absence at the end shows that the
        // script did not run.
        const QString marker = notes.path(QStringLiteral("monitor-ran"));
        notes.write(QStringLiteral("monitor.sh"), QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        // The script must be executable, or a missing marker would prove nothing.
        QFile::setPermissions(notes.path(QStringLiteral("monitor.sh")), QFile::ReadOwner | QFile::ExeOwner);
        // git status would normally start the program named by core.fsmonitor to ask which files
        // changed, and the setting sits in the repository's own configuration.
        git(notes.root(),
            {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), notes.path(QStringLiteral("monitor.sh"))});
        const std::optional<QString> summary = GitContext::summary(notes.root());
        // The summary has to succeed too: one that gave up early would also leave no marker.
        QVERIFY(summary);
        QVERIFY(summary->contains(u"## main"));
        QVERIFY(!QFileInfo::exists(marker));
    }

    // Filters the repository names for its own files, and their attributes, run nothing, though
    // the status has to look into a changed tracked file.
    void filtersNamedByTheRepositoryNeverRun()
    {
        NotesFolder notes;
        makeRepository(notes);
        const QString marker = notes.path(QStringLiteral("filter-ran"));
        // Ends in cat so that it would work as a filter, passing the content through, and its
        // marker would be the one trace of a run.
        notes.write(QStringLiteral("filter.sh"), QStringLiteral("#!/bin/sh\ntouch '%1'\ncat\n").arg(marker).toUtf8());
        QFile::setPermissions(notes.path(QStringLiteral("filter.sh")), QFile::ReadOwner | QFile::ExeOwner);
        // Covers the three ways git can call a content filter: on the way in, on the way out, and
        // as one long-running process.
        for (const char *kind : {"clean", "smudge", "process"})
            git(notes.root(),
                {QStringLiteral("config"), QStringLiteral("filter.x.%1").arg(QLatin1String(kind)),
                 notes.path(QStringLiteral("filter.sh"))});
        // With required set, git treats a filter that fails or is missing as an error instead of
        // using the content unfiltered.
        git(notes.root(), {QStringLiteral("config"), QStringLiteral("filter.x.required"), QStringLiteral("true")});
        git(notes.root(),
            {QStringLiteral("config"), QStringLiteral("diff.x.textconv"), notes.path(QStringLiteral("filter.sh"))});
        // Attributes tie the configured names to files; without this line the filter and textconv
        // settings would apply to nothing. It is written after the commits, so those were made
        // unfiltered.
        notes.write(QStringLiteral(".gitattributes"), "* filter=x diff=x\n");
        notes.write(QStringLiteral("notes.txt"), "Call the printer on Monday.\nBook the hall.\nAnd the band.\n");
        const std::optional<QString> summary = GitContext::summary(notes.root());
        QVERIFY(summary);
        // The blank first column means nothing is staged, and the M in the second that the working
        // copy differs. This shows the changed file was noticed even though no filter ran.
        QVERIFY2(summary->contains(u" M notes.txt"), qPrintable(*summary));
        QVERIFY(!QFileInfo::exists(marker));
    }

    void aLongStatusIsCutToFortyLines()
    {
        NotesFolder notes;
        git(notes.root(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        // Four digits with leading zeros make name order the same as number order, which the
        // checks on single lines below rely on.
        for (int i = 0; i < 5000; ++i)
            notes.write(QStringLiteral("n/%1.md").arg(i, 4, 10, QLatin1Char('0')), "x\n");
        git(notes.root(),
            {QStringLiteral("config"), QStringLiteral("status.showUntrackedFiles"), QStringLiteral("all")});
        const std::optional<QString> summary = GitContext::summary(notes.root());
        QVERIFY(summary);
        // No commits: only the status, git's branch line first.
        QVERIFY(summary->startsWith(u"Git status:\n## No commits yet on main\n?? n/0000.md\n"));
        const QStringList lines = summary->split(u'\n');
        // One line for the title, forty lines of status and one for the count of what was left
        // out.
        QCOMPARE(lines.size(), 1 + 40 + 1);
        QCOMPARE(lines.at(40), QStringLiteral("?? n/0038.md"));
        // The branch line and 5,000 files make 5,001 status lines; less the 40 kept, that leaves
        // 4,961.
        QCOMPARE(lines.last(), QStringLiteral("\u2026 4961 more"));
    }

    void noRepositoryAndNoGitGiveNoState()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("a.md"), "a\n");
        QCOMPARE(GitContext::summary(notes.root()), std::nullopt);
        // A command that cannot be carried out gives the same empty result as a folder without a
        // repository, so callers have one case to handle.
        QCOMPARE(GitContext::run({QStringLiteral("no-such-command")}, notes.root()), std::nullopt);
        // Without a git state the section is left out together with its heading, while the file
        // tree is still made.
        const KnowledgeStore::ContextBlock block
            = KnowledgeStore::contextBlock(baseOver(notes.root()), std::nullopt, notes.root());
        QVERIFY(!block.text.contains(u"### Repository State"));
        QVERIFY(block.text.contains(u"### File Structure\nAcme/\n\u2514\u2500\u2500 a.md"));
    }

    void anUnpackedArchiveIsNeverAskedOfGit()
    {
        NotesFolder notes;
        // A real repository, so a missing state can only come from isExtracted and not from git
        // finding nothing.
        makeRepository(notes);
        Store fixture;
        KnowledgeBase base = baseOver(notes.root());
        base.isExtracted = true;
        // The bases go in first, so the id made active names one the store already holds.
        fixture.store->setBases({base});
        fixture.store->setActiveKBId(base.id);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.store->cachedContextBlock(), bound);
        QVERIFY(!fixture.store->cachedContextBlock()->contains(u"### Repository State"));
        QCOMPARE(fixture.store->cachedGitContext(), std::nullopt);
    }

    void theTreeKeepsItsOrderAndLimit_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("tree");
        // Capitals sort before small letters by code point, so Makefile and Z.md precede a.md, and
        // folders are sorted in among the files. notes.txt keeps the middle branch sign although
        // it is the last line shown: prod.env and tmp sort after it and are left out.
        QTest::newRow("scalar order, skipped folders and last entries")
            << QStringList{QStringLiteral("a.md"),      QStringLiteral("Z.md"),
                           QStringLiteral("docs/b.md"), QStringLiteral("node_modules/x.js"),
                           QStringLiteral("notes.txt"), QStringLiteral("tmp/y.md"),
                           QStringLiteral("prod.env"),  QStringLiteral("Makefile"),
                           QStringLiteral("image.png"), QStringLiteral(".env")}
            << QStringLiteral("Acme/\n\u251c\u2500\u2500 Makefile\n\u251c\u2500\u2500 Z.md\n\u251c\u2500\u2500 a.md\n"
                              "\u251c\u2500\u2500 docs/\n\u2502   \u2514\u2500\u2500 b.md\n"
                              "\u251c\u2500\u2500 notes.txt");
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many.append(QStringLiteral("f%1.md").arg(i, 3, 10, QLatin1Char('0')));
        // The name line and 119 files make exactly 120 lines. The row still expects the closing
        // line, so reaching the limit is enough to bring it, even with no file left over.
        QStringList exact = many.mid(0, 119);
        QTest::newRow("200 files") << many << QStringLiteral("@120");
        QTest::newRow("119 files and the name fill the limit") << exact << QStringLiteral("@120");
    }

    void theTreeKeepsItsOrderAndLimit()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, tree);
        NotesFolder notes;
        for (const QString &file : files)
            notes.write(file, "x\n");
        const QString made = KnowledgeStore::fileTree(baseOver(notes.root()), 120);
        // "@120" is no tree but a sign to check just the length and the last line: 120 lines and
        // the truncation notice make 121.
        if (tree == QLatin1String("@120")) {
            const QStringList lines = made.split(u'\n');
            QCOMPARE(lines.size(), 121);
            QCOMPARE(lines.last(), QStringLiteral("  \u2026 (truncated)"));
        } else {
            QCOMPARE(made, tree);
        }
    }

    void aLinkOutOfTheBaseIsNotShown()
    {
        NotesFolder notes;
        QTemporaryDir outside;
        QFile secret(outside.filePath(QStringLiteral("secret.md")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("the neighbour's diary\n");
        // Closing writes the text out, so the links lead to a file with content; an empty one
        // could be left out for that reason alone.
        secret.close();
        notes.write(QStringLiteral("a.md"), "a\n");
        notes.link(QStringLiteral("elsewhere"), outside.path());
        notes.link(QStringLiteral("linked.md"), secret.fileName());
        // README.md is a name the overview looks for and quoting puts first, so this link tests
        // both of those as well as the tree.
        notes.link(QStringLiteral("README.md"), secret.fileName());
        const KnowledgeBase base = baseOver(notes.root());
        QCOMPARE(KnowledgeStore::fileTree(base, 120), QStringLiteral("Acme/\n\u251c\u2500\u2500 a.md"));
        QCOMPARE(KnowledgeStore::inlinedFiles(base, 12000).inlinedPaths, QStringList{QStringLiteral("a.md")});
        // The linked README.md is passed over and a.md is no candidate, so there is no overview at
        // all.
        QCOMPARE(KnowledgeStore::projectOverview(base), std::nullopt);
    }

    void inlinedFilesByPriorityAndSizeWithinTheBudget()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("about-me.md"), QByteArray(3000, 'a'));
        notes.write(QStringLiteral("notes.md"), QByteArray(100, 'n'));
        notes.write(QStringLiteral("readme.txt"), QByteArray(500, 'r'));
        // This file and the next mark the size limit: 8,000 bytes is too large to be quoted, 7,999
        // is not.
        notes.write(QStringLiteral("big.md"), QByteArray(8000, 'b'));
        notes.write(QStringLiteral("edge.md"), QByteArray(7999, 'e'));
        notes.write(QStringLiteral("empty.md"), QByteArray());
        const KnowledgeStore::ContextBlock files = KnowledgeStore::inlinedFiles(baseOver(notes.root()), 12000);
        // Names such as readme and about-me go first, then the rest, the smaller file first in
        // each group: 500 and 3,000, then 100 and 7,999. The empty file is left out.
        QCOMPARE(files.inlinedPaths,
                 (QStringList{QStringLiteral("readme.txt"), QStringLiteral("about-me.md"), QStringLiteral("notes.md"),
                              QStringLiteral("edge.md")}));
        // 500 + 3000 + 100 leave 8,400 for the last file of 7,999.
        QVERIFY(files.text.endsWith(QString(7999, u'e') + QStringLiteral("\n```")));

        // readme.txt takes 500 of the 3,000, so about-me.md is cut to 2,500 characters and nothing
        // remains for notes.md.
        const KnowledgeStore::ContextBlock cut = KnowledgeStore::inlinedFiles(baseOver(notes.root()), 3000);
        QCOMPARE(cut.inlinedPaths, (QStringList{QStringLiteral("readme.txt"), QStringLiteral("about-me.md")}));
        QVERIFY(cut.text.endsWith(QString(2500, u'a') + QStringLiteral("\n\u2026 (truncated)\n```")));
        QCOMPARE(files.quotedUpTo, (QHash<QString, qint64>{}));
        QCOMPARE(cut.quotedUpTo, (QHash<QString, qint64>{{QStringLiteral("about-me.md"), 1}}));
    }

    // Grounding learns how far a file quoted in part goes: "line 14" is cut after "line ".
    void aFileQuotedInPartSaysHowFar()
    {
        NotesFolder notes;
        QByteArray text;
        for (int i = 1; i <= 100; ++i)
            text += "line " + QByteArray::number(i) + '\n';
        notes.write(QStringLiteral("long.md"), text);
        const KnowledgeStore::ContextBlock block = KnowledgeStore::inlinedFiles(baseOver(notes.root()), 100);
        QCOMPARE(block.inlinedPaths, QStringList{QStringLiteral("long.md")});
        QCOMPARE(block.quotedUpTo, (QHash<QString, qint64>{{QStringLiteral("long.md"), 14}}));
    }

    void theOverviewIsTheFirstFileWithText()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("CLAUDE.md"), QByteArray());
        notes.write(QStringLiteral("README.md"), QByteArray(5000, 'r'));
        // The empty CLAUDE.md is passed over for README.md, whose 5,000 characters are cut to
        // 4,096 before the notice.
        QCOMPARE(KnowledgeStore::projectOverview(baseOver(notes.root())),
                 QString(4096, u'r') + QStringLiteral("\n\u2026 (truncated)"));
    }

    void wikiPagesShareTheirBudget()
    {
        NotesFolder notes;
        QTemporaryDir knowledge;
        const KnowledgeBase base = baseOver(notes.root());
        WikiIngestService::writePage(QStringLiteral("A"), QString(20000, u'a'), base.id, knowledge.path());
        WikiIngestService::writePage(QStringLiteral("B"), QString(10000, u'b'), base.id, knowledge.path());
        WikiIngestService::writePage(QStringLiteral("C"), QString(5000, u'c'), base.id, knowledge.path());
        const QString block = KnowledgeStore::contextBlock(base, std::nullopt, knowledge.path()).text;
        // Each page holds its heading and a blank line before its text.
        QVERIFY(block.contains(QStringLiteral("### Wiki: A\n# A\n\n") + QString(20000, u'a') + QStringLiteral("\n\n")));
        // A page's own heading counts towards the budget: A uses 5 + 20,000 and B gets 5 + 3,990,
        // together 24,000. Nothing is left for C, which is dropped along with its title.
        QVERIFY(block.contains(QStringLiteral("### Wiki: B\n# B\n\n") + QString(3990, u'b')
                               + QStringLiteral("\n\u2026 (truncated)\n\n### File Structure")));
        QVERIFY(!block.contains(u"### Wiki: C"));

        // An empty index keeps the wiki mode but shows no index.
        QFile index(WikiIngestService::indexURL(base.id, knowledge.path()));
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.close();
        const QString emptyIndex = KnowledgeStore::contextBlock(base, std::nullopt, knowledge.path()).text;
        QVERIFY(emptyIndex.contains(u"(Wiki Mode)"));
        QVERIFY(!emptyIndex.contains(u"### Wiki Index"));
    }

    void theSectionsBesideTheBlock()
    {
        Store fixture;
        QCOMPARE(fixture.store->yourNotesSection(), std::nullopt);
        // The folders do not exist and the counts are set by hand, so the section must come from
        // the stored fields and not from a look at the disk.
        KnowledgeBase notes = baseOver(QStringLiteral("/nowhere/notes"), QStringLiteral("Notes"));
        notes.fileCount = 12;
        KnowledgeBase work = baseOver(QStringLiteral("/nowhere/work"), QStringLiteral("Work"));
        work.fileCount = 1;
        fixture.store->setBases({notes, work});
        QCOMPARE(fixture.store->yourNotesSection(),
                 QStringLiteral("## Your notes\nThe user's knowledge bases, searchable with kb_search:\n"
                                "- Notes (12 files)\n- Work (1 files)"));
        // The list is offered only while no base is active; choosing one takes it away.
        fixture.store->setActiveKBId(work.id);
        QCOMPARE(fixture.store->yourNotesSection(), std::nullopt);

        fixture.store->setNoteLanguages({QStringLiteral("en")});
        // A single language needs no remark. From two on the section appears, with the codes
        // turned into English names.
        QCOMPARE(fixture.store->noteLanguagesSection(), std::nullopt);
        fixture.store->setNoteLanguages({QStringLiteral("en"), QStringLiteral("de")});
        QVERIFY(fixture.store->noteLanguagesSection()->startsWith(
            u"## Note languages\nThe user's notes are written in English and German, whatever language"));
    }

    void aLaterBaseIsNeverReplacedByTheBlockOfAnEarlierOne()
    {
        NotesFolder first;
        NotesFolder second;
        first.write(QStringLiteral("first.md"), "1\n");
        second.write(QStringLiteral("second.md"), "2\n");
        Store fixture;
        const KnowledgeBase one = baseOver(first.root(), QStringLiteral("One"));
        const KnowledgeBase two = baseOver(second.root(), QStringLiteral("Two"));
        fixture.store->setBases({one, two});
        // Switched before any build lands: whatever arrives for the first base is dropped.
        fixture.store->setActiveKBId(one.id);
        fixture.store->setActiveKBId(two.id);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.store->cachedContextBlock(), bound);
        // Every build and git request has ended and been delivered.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(bound));
        // Results from pool threads are delivered as events on this thread. Without this turn a
        // late block for the first base would not have had its chance to replace the second, and
        // the checks below would prove less.
        QCoreApplication::processEvents();
        QVERIFY(fixture.store->cachedContextBlock()->startsWith(u"## Knowledge Base: \"Two\""));
        // The paths are checked as well as the text, since both must belong to the same base.
        QCOMPARE(fixture.store->cachedInlinedPaths(), QStringList{QStringLiteral("second.md")});
        fixture.store->setActiveKBId(std::nullopt);
        // Clearing the active base empties the cache at once, so no wait is needed here.
        QCOMPARE(fixture.store->cachedContextBlock(), std::nullopt);
    }
};

// Runs with a QCoreApplication, which gives the waits their event loop without needing a display.
QTEST_GUILESS_MAIN(TestContextBlock)
#include "tst_contextblock.moc"
