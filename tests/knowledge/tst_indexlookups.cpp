#include "notesfolder.h"
#include "searchindex.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Two bases, Notes and Work, indexed in a fresh data folder, and a folder outside both.
struct TwoBases {
    NotesFolder notes;
    NotesFolder work;
    NotesFolder outside;
    QTemporaryDir data;
    std::unique_ptr<SearchIndex> index
        = std::make_unique<SearchIndex>(data.filePath(QStringLiteral("knowledge/search.sqlite")));
    SearchIndex::Source notesSource{QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("Notes"),
                                    notes.root()};
    SearchIndex::Source workSource{QStringLiteral("22222222-2222-2222-2222-222222222222"), QStringLiteral("Work"),
                                   work.root()};

    QList<SearchIndex::Source> both() const
    {
        return {notesSource, workSource};
    }
    void sync()
    {
        index->index(notesSource);
        index->index(workSource);
    }
};

// "Name:path" of a resolved file, empty for none.
QString named(const std::optional<SearchIndex::ResolvedFile> &file)
{
    return file ? file->source.name + QLatin1Char(':') + file->path : QString();
}

QByteArray lines(const QByteArray &line, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += line + QByteArray::number(i) + '\n';
    return text;
}

}  // namespace

class TestIndexLookups : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoBases> m_bases;

private Q_SLOTS:
    void initTestCase()
    {
        m_bases = std::make_unique<TwoBases>();
        const NotesFolder &notes = m_bases->notes;
        notes.write(QStringLiteral("plan.md"), "# Plan\n");
        notes.write(QStringLiteral("docs/setup.md"), "Setup\n");
        notes.write(QStringLiteral("myguide.md"), "Guide\n");
        notes.write(QStringLiteral("sub/axb.md"), "x\n");
        notes.write(QStringLiteral("Work/report.md"), "in Notes\n");
        notes.write(QStringLiteral("Meetings 2024/kick-off (draft).md"), "kick-off\n");
        m_bases->outside.write(QStringLiteral("passwd.txt"), "root:x:0:0\n");
        m_bases->outside.write(QStringLiteral("secret.md"), "secret\n");
        notes.link(QStringLiteral("escape"), m_bases->outside.root());
        notes.link(QStringLiteral("docs/secret.md"), m_bases->outside.path(QStringLiteral("secret.md")));
        notes.link(QStringLiteral("docs/plan-link.md"), notes.path(QStringLiteral("plan.md")));
        m_bases->work.write(QStringLiteral("report.md"), "in Work\n");
        m_bases->work.write(QStringLiteral("sub/a_b.md"), "x\n");
        m_bases->sync();
    }

    void resolveFile_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        const QString notesRoot = m_bases->notes.root();
        const QString outsideRoot = m_bases->outside.root();

        QTest::newRow("a path below a root") << "docs/setup.md"
                                             << "Notes:docs/setup.md";
        QTest::newRow("in back-quotes") << "`docs/setup.md`"
                                        << "Notes:docs/setup.md";
        QTest::newRow("in quotes with spaces") << " 'docs/setup.md' "
                                               << "Notes:docs/setup.md";
        QTest::newRow("in double quotes") << "\"plan.md\""
                                          << "Notes:plan.md";
        QTest::newRow("absolute below a root") << notesRoot + QStringLiteral("/docs/setup.md") << "Notes:docs/setup.md";
        QTest::newRow("with a leading slash") << "/docs/setup.md"
                                              << "Notes:docs/setup.md";
        QTest::newRow("spaces and brackets in names") << "Meetings 2024/kick-off (draft).md"
                                                      << "Notes:Meetings 2024/kick-off (draft).md";
        // A base's name goes before a folder of the same name in another base.
        QTest::newRow("starting with a base's name") << "Work/report.md"
                                                     << "Work:report.md";
        QTest::newRow("a base's name, then a path below it") << "Notes/docs/setup.md"
                                                             << "Notes:docs/setup.md";
        QTest::newRow("a folder counts as an item") << "docs"
                                                    << "Notes:docs";
        QTest::newRow("a file name in a folder") << "setup.md"
                                                 << "Notes:docs/setup.md";
        QTest::newRow("a file name, other ASCII case") << "SETUP.MD"
                                                       << "Notes:docs/setup.md";
        QTest::newRow("a file name in a wrong folder") << "elsewhere/setup.md"
                                                       << "Notes:docs/setup.md";
        QTest::newRow("a name needs a slash before it") << "guide.md" << QString();
        QTest::newRow("an underscore matches itself") << "a_b.md"
                                                      << "Work:sub/a_b.md";
        QTest::newRow("a percent sign matches itself") << "%.md" << QString();
        QTest::newRow("climbing out") << "../secret.md" << QString();
        QTest::newRow("climbing out of a folder") << "docs/../../secret.md" << QString();
        QTest::newRow("climbing within the base") << "docs/../plan.md" << QString();
        QTest::newRow("two dots") << ".." << QString();
        QTest::newRow("ending in two dots") << "docs/.." << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("quotes only") << "``" << QString();
        QTest::newRow("through a folder link out of the base") << "escape/passwd.txt" << QString();
        QTest::newRow("through a base's name and a link") << "Notes/escape/passwd.txt" << QString();
        QTest::newRow("a file link out of the base") << "docs/secret.md" << QString();
        QTest::newRow("absolute outside every root") << outsideRoot + QStringLiteral("/passwd.txt") << QString();
        QTest::newRow("a link that stays inside") << "docs/plan-link.md"
                                                  << "Notes:docs/plan-link.md";
    }
    void resolveFile()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(named(m_bases->index->resolveFile(given, m_bases->both())), expected);
    }

    void namesMatchLiterally()
    {
        const auto names = [this](const QString &name, const QList<SearchIndex::Source> &sources) {
            QStringList found;
            for (const SearchIndex::ResolvedFile &file : m_bases->index->filesNamed(name, sources))
                found.append(named(file));
            found.sort();  // the engine's order
            return found;
        };
        QCOMPARE(names(QStringLiteral("a_b.md"), m_bases->both()), QStringList{QStringLiteral("Work:sub/a_b.md")});
        QCOMPARE(names(QStringLiteral("a_b.md"), {m_bases->notesSource}), QStringList());
        QCOMPARE(names(QStringLiteral("%.md"), m_bases->both()), QStringList());
        QCOMPARE(names(QStringLiteral("REPORT.md"), m_bases->both()),
                 QStringList({QStringLiteral("Notes:Work/report.md"), QStringLiteral("Work:report.md")}));
    }

    // The asked bases are kept to before the 20-row limit, so another base's many files of the
    // same name cannot hide the asked one.
    void filesNamedKeepsToTheAskedBasesBeforeTheLimit()
    {
        TwoBases bases;
        for (int i = 0; i < 25; ++i)
            bases.work.write(QStringLiteral("f%1/same.md").arg(i, 2, 10, QLatin1Char('0')), "x\n");
        bases.notes.write(QStringLiteral("deep/same.md"), "x\n");
        bases.sync();

        QCOMPARE(named(bases.index->resolveFile(QStringLiteral("same.md"), {bases.notesSource})),
                 QStringLiteral("Notes:deep/same.md"));
        QCOMPARE(bases.index->filesNamed(QStringLiteral("same.md"), bases.both()).size(), 20);
        QCOMPARE(bases.index->filesNamed(QStringLiteral("same.md"), {}).size(), 0);
        // A file deleted since the last synchronisation is still known by name.
        bases.notes.remove(QStringLiteral("deep/same.md"));
        QCOMPARE(bases.index->filesNamed(QStringLiteral("same.md"), {bases.notesSource}).size(), 1);
    }

    void rareTerms()
    {
        TwoBases bases;
        bases.notes.write(QStringLiteral("project.md"), "The Quarzfeldprojekt starts with code abc123def.\n");
        bases.notes.write(QStringLiteral("numbers.md"), "Order 123456789 arrived.\n");
        for (int i = 0; i < 4; ++i)
            bases.notes.write(QStringLiteral("infra%1.md").arg(i), "Our infrastructure grows.\n");
        bases.work.write(QStringLiteral("other.md"), "Kaltwasserleitung in the other base.\n");
        bases.sync();

        const QString question = QStringLiteral(
            "What did the Quarzfeldprojekt decide about infrastructure, order 123456789, abc123def, the "
            "Kaltwasserleitung and the unmentionedword? Again: quarzfeldprojekt.");
        QCOMPARE(bases.index->rareTerms(question, {bases.notesSource}, 3),
                 QStringList({QStringLiteral("quarzfeldprojekt"), QStringLiteral("abc123def"),
                              QStringLiteral("quarzfeldprojekt")}));
        // Four files are not rare with three, but are with four.
        QVERIFY(bases.index->rareTerms(question, {bases.notesSource}, 4).contains(QStringLiteral("infrastructure")));
        QCOMPARE(bases.index->rareTerms(QStringLiteral("Kaltwasserleitung"), bases.both(), 3),
                 QStringList({QStringLiteral("kaltwasserleitung")}));
        QCOMPARE(bases.index->rareTerms(question, {}, 3), QStringList());

        // One path counts once, also when two bases hold it.
        bases.work.write(QStringLiteral("project.md"), "Quarzfeldprojekt again.\n");
        bases.sync();
        QCOMPARE(bases.index->countDocuments(QStringLiteral("\"quarzfeldprojekt\"*"), bases.both()), 1);
        QCOMPARE(bases.index->countDocuments(QStringLiteral("\"infrastructure\"*"), bases.both()), 4);
        QCOMPARE(bases.index->countDocuments(QStringLiteral("\"unterminated"), bases.both()), 0);
    }

    void recentExcerpts()
    {
        TwoBases bases;
        const QByteArray longLine(60, 'w');
        // Three chunks of about 800 characters each.
        bases.notes.write(QStringLiteral("newest.md"), lines(longLine, 120));
        bases.notes.write(QStringLiteral("short.md"), "Too short to tell anything.\n");
        bases.notes.write(QStringLiteral("middle.md"), lines(QByteArray(20, 'm'), 200));
        bases.notes.write(QStringLiteral("oldest.md"), QByteArray(2900, 'o') + '\n');
        bases.work.write(QStringLiteral("newest.md"), lines("again", 100));
        bases.notes.setModified(QStringLiteral("newest.md"), 1'700'000'400, 0);
        bases.notes.setModified(QStringLiteral("short.md"), 1'700'000'300, 0);
        bases.work.setModified(QStringLiteral("newest.md"), 1'700'000'250, 0);
        bases.notes.setModified(QStringLiteral("middle.md"), 1'700'000'200, 0);
        bases.notes.setModified(QStringLiteral("oldest.md"), 1'700'000'100, 0);
        bases.sync();

        const QList<SearchIndex::RecentExcerpt> excerpts = bases.index->recentExcerpts(bases.both(), 3);
        QStringList paths;
        for (const SearchIndex::RecentExcerpt &excerpt : excerpts)
            paths.append(excerpt.path);
        QCOMPARE(paths,
                 QStringList({QStringLiteral("newest.md"), QStringLiteral("middle.md"), QStringLiteral("oldest.md")}));
        QVERIFY(excerpts[0].excerpt.startsWith(QString::fromLatin1(longLine)));
        QVERIFY(excerpts[0].excerpt.size() > 300);
        QCOMPARE(excerpts[2].excerpt.size(), 1500);
        QCOMPARE(bases.index->recentExcerpts(bases.both(), 1).size(), 1);
        QCOMPARE(bases.index->recentExcerpts({}, 3).size(), 0);
    }

    void detectLanguages_data()
    {
        QTest::addColumn<int>("englishFiles");
        QTest::addColumn<int>("germanFiles");
        QTest::addColumn<int>("unclearFiles");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English only") << 10 << 0 << 3 << QStringList{QStringLiteral("en")};
        QTest::newRow("German at 15 %") << 17 << 3 << 0 << QStringList{QStringLiteral("en"), QStringLiteral("de")};
        QTest::newRow("German at 10 %") << 18 << 2 << 0 << QStringList{QStringLiteral("en")};
        QTest::newRow("mostly German") << 2 << 8 << 0 << QStringList{QStringLiteral("de"), QStringLiteral("en")};
        QTest::newRow("no chunk with three markers") << 0 << 0 << 5 << QStringList();
    }
    void detectLanguages()
    {
        QFETCH(int, englishFiles);
        QFETCH(int, germanFiles);
        QFETCH(int, unclearFiles);
        QFETCH(QStringList, expected);
        TwoBases bases;
        // 200 short lines make five chunks of one file, so exactly one of them is sampled.
        const auto write = [&bases](const QString &name, int count, const QByteArray &line) {
            for (int i = 0; i < count; ++i)
                bases.notes.write(name.arg(i), lines(line, 200));
        };
        write(QStringLiteral("en%1.md"), englishFiles, "the plan is with that team and it was für ");
        write(QStringLiteral("de%1.md"), germanFiles, "der Plan ist mit dem Team und das war it ");
        write(QStringLiteral("un%1.md"), unclearFiles, "the Haus, Plan und Garten ");
        bases.sync();
        QCOMPARE(bases.index->detectLanguages({bases.notesSource}), expected);
        QCOMPARE(bases.index->detectLanguages({}), QStringList());
    }

    void aClosedIndexFindsNothing()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("plan.md"), "Quarzfeldprojekt\n");
        const SearchIndex closed(notes.path(QStringLiteral("plan.md/search.sqlite")));
        QVERIFY(!closed.isOpen());
        const QList<SearchIndex::Source> sources{
            {QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("Notes"), notes.root()}};
        QCOMPARE(closed.filesNamed(QStringLiteral("plan.md"), sources).size(), 0);
        // An item on disk still resolves; only the name lookup needs the index.
        QCOMPARE(named(closed.resolveFile(QStringLiteral("plan.md"), sources)), QStringLiteral("Notes:plan.md"));
        QCOMPARE(closed.rareTerms(QStringLiteral("Quarzfeldprojekt"), sources, 3), QStringList());
        QCOMPARE(closed.recentExcerpts(sources, 3).size(), 0);
        QCOMPARE(closed.detectLanguages(sources), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestIndexLookups)
#include "tst_indexlookups.moc"
