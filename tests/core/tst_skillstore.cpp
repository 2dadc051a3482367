/*
 * Checks how skills are read from folders and how the store keeps its folder list, its sorted
 * skills and the active skill. The static scanFolder and parseSkill are called directly on fixture
 * folders or on a file written by the test, while the later tests drive a SkillStore backed by a
 * defaults file in a temporary directory. The directory and defaults are made anew before each
 * test function and data row, so stored folders don't leak from one test into another. Signal
 * spies count the reloads, which shows when the store read its folders again and when it left them
 * alone.
 */
#include "skillstore.h"
#include "testdata.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Skills from the fixture folders under tests/data/skills and from files the tests write.
namespace {

// Keeps the order of the skills, so one comparison checks which skills were found, how many and in
// what order.
QStringList names(const QList<Skill> &skills)
{
    QStringList list;
    for (const Skill &skill : skills)
        list.append(skill.name);
    return list;
}

// Copies depth first and stops at the first failure, leaving what was copied so far. QFile::copy
// doesn't overwrite, so a file that already exists in the target makes the copy fail. A source
// without entries gives true and an empty target.
bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    // Without NoDotAndDotDot the recursion would follow "." and ".." and not end. Hidden adds the
    // entries that AllEntries leaves out.
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        // Folders recurse and files are copied; both branches are negated, so true here means that
        // this entry failed.
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

}  // namespace

class TestSkillStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Its file lies inside m_dir. A second store built on the same object sees the folders saved
    // by the first, which stands for a restart.
    std::unique_ptr<UserDefaults> m_defaults;
    // Both fixture folders are resolved once and used unchanged by the tests; the one test that
    // deletes its folder works on a copy.
    QString m_basic;
    QString m_more;

private Q_SLOTS:
    void initTestCase()
    {
        m_basic = TestData::path(QStringLiteral("skills/basic"));
        m_more = TestData::path(QStringLiteral("skills/more"));
        // When initTestCase fails, Qt Test runs none of the test functions. Without this check a
        // misplaced fixture folder would show up later as puzzling empty scans.
        QVERIFY(QFileInfo(m_basic).isDir());
    }

    void init()
    {
        // The directory has to exist first, because the path of the defaults file is taken from
        // it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
    }

    void startsEmptyAndWritesNothing()
    {
        SkillStore store(*m_defaults);
        QVERIFY(store.folders().isEmpty());
        QVERIFY(store.skills().isEmpty());
        QVERIFY(!store.activeSkill());
        // A store that has saved nothing leaves the key absent, unlike a store whose last folder
        // was removed, which keeps the key with an empty list.
        QVERIFY(!m_defaults->contains(SkillStore::storageKey));
    }

    void scansOneLevelDeep()
    {
        const QList<Skill> skills = SkillStore::scanFolder(m_basic);
        // Sorting by name would put "Deploy" first. scanFolder leaves the order alone, and the
        // store sorts once the folders are merged.
        QCOMPARE(names(skills), (QStringList{"review", "Deploy"}));  // listing order
        const Skill &deploy = skills.at(1);
        QCOMPARE(deploy.description, QStringLiteral("Ship the current branch to staging."));
        QCOMPARE(deploy.content, QStringLiteral("Run the deploy script, then watch the health checks."));
        QCOMPARE(deploy.sourceFolder, m_basic);
        const Skill &review = skills.at(0);
        QCOMPARE(review.description, QString());
        // The final line feed stays because text without front matter is taken whole, while the
        // body after front matter, as in Deploy above, is trimmed.
        QCOMPARE(review.content, QStringLiteral("Review the diff for missing tests and unclear names.\n"));
        QCOMPARE(review.sourceFolder, m_basic);  // the configured folder, not the subfolder

        // A missing path, a path to a file and a null path all give an empty list, so a caller
        // can't tell them from a folder without skills.
        QVERIFY(SkillStore::scanFolder(m_dir->filePath(QStringLiteral("missing"))).isEmpty());
        QVERIFY(SkillStore::scanFolder(m_basic + QStringLiteral("/readme.txt")).isEmpty());
        QVERIFY(SkillStore::scanFolder(QString()).isEmpty());
    }

    void readsEveryKindOfFile()
    {
        const QList<Skill> skills = SkillStore::scanFolder(m_more);
        // Empty, not UTF-8 and front matter alone are left out.
        QCOMPARE(names(skills), (QStringList{"UPPER", "Windows Skill", "DEPLOY", "no-closing"}));
        QCOMPARE(skills.at(0).content, QStringLiteral("Shout the summary.\n"));

        const Skill &crlf = skills.at(1);
        QCOMPARE(crlf.description, QStringLiteral("Written on another system."));
        // Line ends are turned into plain line feeds, and the body after the front matter loses
        // its trailing break.
        QCOMPARE(crlf.content, QStringLiteral("First step.\nSecond step."));

        // Without a closing line the opening hyphens don't start front matter. The whole text
        // becomes the content, and "name: Lost" is not used as the name.
        const Skill &unclosed = skills.at(3);
        QCOMPARE(unclosed.description, QString());
        QCOMPARE(unclosed.content, QStringLiteral("---\nname: Lost\nThe closing line never comes.\n"));
    }

    // The test passes "default" as the fallback name, so a row that expects "default" shows that
    // the front matter gave no usable name. In rows with listed false the three empty texts are
    // not compared.
    void parsesFrontMatter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("content");

        QTest::newRow("no front matter: the whole text") << QByteArray("  Do it.\n\n") << true << "default"
                                                         << ""
                                                         << "  Do it.\n\n";
        // The body "\n Run.\n\n" is trimmed at both ends, unlike the text of the row above, which
        // has no front matter.
        QTest::newRow("name and description")
            << QByteArray("---\nname: Deploy\ndescription: Ship it\n---\n\n Run.\n\n") << true << "Deploy"
            << "Ship it"
            << "Run.";
        // The opening line need only begin with three hyphens, and no space is needed after the
        // colon of a key.
        QTest::newRow("anything after the opening hyphens")
            << QByteArray("---yaml\nname:Tight\n---\nBody") << true << "Tight"
            << ""
            << "Body";
        QTest::newRow("closing line with spaces around") << QByteArray("---\nname: X\n \t---  \nBody") << true << "X"
                                                         << ""
                                                         << "Body";
        // What follows the closing line is white space, which trims to nothing, and a skill
        // without content is not listed.
        QTest::newRow("only front matter") << QByteArray("---\nname: X\n---\n \n\t\n") << false << ""
                                           << ""
                                           << "";
        QTest::newRow("an empty file") << QByteArray() << false << ""
                                       << ""
                                       << "";
        // The byte E9 opens a three-byte sequence in UTF-8 and a line feed can't continue it, so
        // decoding fails. The file is dropped instead of being listed with a replacement
        // character.
        QTest::newRow("not UTF-8") << QByteArray("Caf\xe9\n") << false << ""
                                   << ""
                                   << "";
        QTest::newRow("CR LF reads like LF")
            << QByteArray("---\r\nname: Win\r\ndescription: d\r\n---\r\nOne\r\n\r\nTwo\r\n") << true << "Win"
            << "d"
            << "One\n\nTwo";
        QTest::newRow("apostrophes around the name") << QByteArray("---\nname: 'Quoted'\n---\nB") << true << "Quoted"
                                                     << ""
                                                     << "B";
        QTest::newRow("double quotes around the name")
            << QByteArray("---\nname: \"Double\"\n---\nB") << true << "Double"
            << ""
            << "B";
        // Both kinds of quotes are stripped from the ends in any mix, and the apostrophe inside
        // stays: "'It's'" becomes It's.
        QTest::newRow("mixed runs of quotes") << QByteArray("---\nname: \"'It's'\"\n---\nB") << true << "It's"
                                              << ""
                                              << "B";
        // Stripping leaves an empty name, which must not replace the fallback.
        QTest::newRow("a name of quotes alone keeps the default")
            << QByteArray("---\nname: ''\n---\nB") << true << "default"
            << ""
            << "B";
        QTest::newRow("Name: is not name:") << QByteArray("---\nName: Capital\n---\nB") << true << "default"
                                            << ""
                                            << "B";
        // Keys count only at the start of a line. The indented line is therefore read as
        // description text, with its "name:" included.
        QTest::newRow("an indented name: is not name: either")
            << QByteArray("---\n  name: Spaced\n---\nB") << true << "default"
            << "name: Spaced"
            << "B";
        // A is replaced by B, and the empty third line is skipped, so B remains.
        QTest::newRow("the later name wins") << QByteArray("---\nname: A\nname: B\nname:\n---\nB") << true << "B"
                                             << ""
                                             << "B";
        QTest::newRow("a description keeps its quotes")
            << QByteArray("---\ndescription: 'Keep' \"these\"\n---\nB") << true << "default"
            << "'Keep' \"these\""
            << "B";
        // The marker ">" is not stored as a description. The first indented line fills the
        // description while it is still empty, and the second finds it filled.
        QTest::newRow("folded description: its first line")
            << QByteArray("---\ndescription: >\n  First line.\n  Second line.\n---\nB") << true << "default"
            << "First line."
            << "B";
        QTest::newRow("literal description: its first line")
            << QByteArray("---\ndescription: |\n\tTabbed.\n  More.\n---\nB") << true << "default"
            << "Tabbed."
            << "B";
        // The same filling rule works without any description key: an indented line is enough.
        QTest::newRow("an indented line before any description")
            << QByteArray("---\n  Indented text\nname: N\n---\nB") << true << "N"
            << "Indented text"
            << "B";
        QTest::newRow("an indented line after a description is ignored")
            << QByteArray("---\ndescription: d\n  extra\n---\nB") << true << "default"
            << "d"
            << "B";
        // A blank value and a bare ">" both count as no value, so neither wipes out "one".
        QTest::newRow("an empty description line changes nothing")
            << QByteArray("---\ndescription: one\ndescription:   \ndescription: >\n---\nB") << true << "default"
            << "one"
            << "B";
        QTest::newRow("the later description wins")
            << QByteArray("---\ndescription: one\ndescription: two\n---\nB") << true << "default"
            << "two"
            << "B";
        QTest::newRow("other keys are ignored") << QByteArray("---\nversion: 2\nname: N\n---\nB") << true << "N"
                                                << ""
                                                << "B";
    }

    void parsesFrontMatter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, listed);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, content);

        const QString path = m_dir->filePath(QStringLiteral("skill.md"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffer; parseSkill opens the path by itself and could otherwise read
        // a file that is still empty.
        file.close();

        // The fallback name and source folder are passed in, not derived from the path, so
        // "/folder" need not exist and must come back unchanged.
        const std::optional<Skill> skill
            = SkillStore::parseSkill(path, QStringLiteral("default"), QStringLiteral("/folder"));
        QCOMPARE(bool(skill), listed);
        // The comparison above has passed, so no skill here means that the row expects none. The
        // fields below may not be read from an empty optional.
        if (!skill)
            return;
        QCOMPARE(skill->name, name);
        QCOMPARE(skill->description, description);
        QCOMPARE(skill->content, content);
        QCOMPARE(skill->sourceFolder, QStringLiteral("/folder"));
        QVERIFY(!skill->id.isNull());
    }

    void aSkillFolderWithoutItsFileIsNoSkill()
    {
        // A fallback name and a source folder are not enough: without a readable file there is no
        // skill.
        QVERIFY(
            !SkillStore::parseSkill(m_basic + QStringLiteral("/drafts/SKILL.md"), QStringLiteral("drafts"), m_basic));
    }

    void sortsByLowerCaseNameKeepingFolderOrder()
    {
        SkillStore store(*m_defaults);
        store.addFolder(m_basic);
        store.addFolder(m_more);
        // Compared in lower case, both deploy skills are equal and keep the order of their
        // folders, basic before more. A case-sensitive sort would put "UPPER" ahead of
        // "no-closing".
        QCOMPARE(names(store.skills()),
                 (QStringList{"Deploy", "DEPLOY", "no-closing", "review", "UPPER", "Windows Skill"}));
        QCOMPARE(store.skills().at(0).sourceFolder, m_basic);

        // Swapping the folders swaps the tied pair, which shows that the tie is settled by folder
        // order and not by spelling.
        store.setFolders({m_more, m_basic});
        QCOMPARE(names(store.skills()).mid(0, 2), (QStringList{"DEPLOY", "Deploy"}));
        QCOMPARE(store.skills().at(0).sourceFolder, m_more);
    }

    void addsTrimmedFoldersOnce()
    {
        SkillStore store(*m_defaults);
        QSignalSpy folders(&store, &SkillStore::foldersChanged);
        QSignalSpy reloads(&store, &SkillStore::skillsChanged);

        // The space and the line feed around the path must be gone both in the list and in the
        // stored value, or the duplicate check below would miss the folder.
        store.addFolder(QLatin1Char(' ') + m_basic + QLatin1Char('\n'));
        QCOMPARE(store.folders(), QStringList{m_basic});
        QCOMPARE(m_defaults->stringList(SkillStore::storageKey), QStringList{m_basic});
        QCOMPARE(names(store.skills()), (QStringList{"Deploy", "review"}));
        QCOMPARE(reloads.size(), 1);

        // A folder already listed and a blank path change nothing, so neither signal is emitted
        // again and both counts stay at 1.
        store.addFolder(m_basic);
        store.addFolder(QStringLiteral(" \t\n"));
        QCOMPARE(folders.size(), 1);
        QCOMPARE(reloads.size(), 1);

        // One folder survives the defaults file (a one-element list reads back as a text).
        SkillStore again(*m_defaults);
        QCOMPARE(again.folders(), QStringList{m_basic});
        QCOMPARE(names(again.skills()), (QStringList{"Deploy", "review"}));
    }

    void removesExactMatchesAndAlwaysReloads()
    {
        // Written straight to the defaults because addFolder refuses duplicates; a list loaded
        // from the file keeps them.
        m_defaults->setStringList(SkillStore::storageKey, {m_basic, m_more, m_basic});
        SkillStore store(*m_defaults);
        QCOMPARE(store.skills().size(), 2 * 2 + 4);  // a folder listed twice is read twice

        QSignalSpy reloads(&store, &SkillStore::skillsChanged);
        // removeFolder doesn't trim as addFolder does, so the trailing space matches nothing. All
        // three folders stay, yet the skills are reloaded.
        store.removeFolder(m_basic + QLatin1Char(' '));
        QCOMPARE(store.folders().size(), 3);
        QCOMPARE(reloads.size(), 1);

        // One call removes both copies of the folder.
        store.removeFolder(m_basic);
        QCOMPARE(store.folders(), QStringList{m_more});
        QCOMPARE(m_defaults->stringList(SkillStore::storageKey), QStringList{m_more});
        QCOMPARE(reloads.size(), 2);

        store.removeFolder(m_more);
        QVERIFY(store.skills().isEmpty());
        QCOMPARE(m_defaults->stringList(SkillStore::storageKey), QStringList());
        // Removing the last folder stores an empty list and does not delete the key.
        QVERIFY(m_defaults->contains(SkillStore::storageKey));
    }

    void theActiveSkillIsACopyThatSurvivesReloads()
    {
        // A copy of the fixtures, since the folder is deleted further down.
        const QString folder = m_dir->filePath(QStringLiteral("skills"));
        QVERIFY(copyFolder(m_basic, folder));
        SkillStore store(*m_defaults);
        store.addFolder(folder);
        // Held by value, so that the old id is still there to compare after a reload has replaced
        // the skills.
        const Skill deploy = store.skills().at(0);
        QSignalSpy active(&store, &SkillStore::activeSkillChanged);
        store.setActiveSkill(deploy);
        QCOMPARE(active.size(), 1);

        store.reload();
        // The active skill keeps its old id, so a reload doesn't swap it for the newly read skill
        // of the same name.
        QCOMPARE(store.activeSkill(), std::optional<Skill>(deploy));
        QCOMPARE(store.skills().at(0).name, deploy.name);
        QVERIFY(store.skills().at(0).id != deploy.id);  // read anew
        QVERIFY(store.skills().at(0) != deploy);

        // The folder vanished: its skills go, the active copy stays until it is cleared.
        QVERIFY(QDir(folder).removeRecursively());
        store.reload();
        QVERIFY(store.skills().isEmpty());
        QCOMPARE(store.activeSkill(), std::optional<Skill>(deploy));
        // Still 1 from setActiveSkill: neither reload announced a change of the active skill.
        QCOMPARE(active.size(), 1);
        store.setActiveSkill(std::nullopt);
        QVERIFY(!store.activeSkill());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below has to stay because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSkillStore)
#include "tst_skillstore.moc"
