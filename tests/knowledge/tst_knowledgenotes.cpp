/*
 * Covers the two halves of turning a chat reply into a stored note. parseNote() and sanitizeSlug()
 * are called directly on tables of input and expected output, with no files involved. The saving
 * tests each build a Store, which puts a KnowledgeStore with one active base over temporary
 * folders, and then look at the returned path or error and at what is on disk. Since each of them
 * has its own Store, name collisions do not carry over between tests. The last test has to poll,
 * while the others use the result as soon as saveNote() returns.
 */
#include "knowledgebasenotegenerator.h"
#include "knowledgestore.h"
#include "notesfolder.h"
#include "textfiles.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using Note = KnowledgeBaseNoteGenerator::Note;
// The columns in replies_data() carry this type, and QTest::addColumn() needs it known to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<Note>)

namespace {

// Members are destroyed in reverse order, so the KnowledgeStore goes before the folders it works
// on.
struct Store {
    QTemporaryDir dir;
    NotesFolder notes;
    std::unique_ptr<KnowledgeStore> store;
    KnowledgeBase base;

    // The base is put in place by hand instead of through addFolder(), so its id is known here.
    // Its root comes from notes, which keeps the saved notes apart from the search database in
    // dir.
    Store()
    {
        KnowledgeStore::Environment environment;
        environment.directory = dir.path();
        environment.index = std::make_shared<SearchIndex>(dir.filePath(QStringLiteral("search.sqlite")));
        store = std::make_unique<KnowledgeStore>(environment);
        base.id = QUuid::createUuid();
        base.name = QStringLiteral("Notes");
        base.rootURL = notes.root();
        store->setBases({base});
        store->setActiveKBId(base.id);
    }
    // Title and body are fixed, so repeated calls compete for the same file name. The default slug
    // is deliberately raw: the store has to make "print-run" of it.
    KnowledgeStore::SaveNoteResult save(const std::optional<QString> &subfolder,
                                        const std::optional<KnowledgeStore::FrontMatter> &matter = std::nullopt,
                                        const QString &slug = QStringLiteral("Print Run"))
    {
        return store->saveNote(QStringLiteral("Print Run"), slug, QStringLiteral("Body."), subfolder, matter);
    }
};

// The day is taken in UTC because the expected file names use UTC days; local time would name
// another day for some hours around midnight.
QString today()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

class TestKnowledgeNotes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<std::optional<Note>>("note");
        // Title and body are expected without the blanks around them.
        QTest::newRow("plain object") << QStringLiteral(R"({"title":" Print Run ","slug":"print-run","body":" Go. "})")
                                      << std::optional(Note{QStringLiteral("Print Run"), QStringLiteral("print-run"),
                                                            QStringLiteral("Go.")});
        // A slug that is present but empty becomes "note"; it is not derived from the title, as
        // happens below when the slug is missing.
        QTest::newRow("fenced with a tag, empty slug")
            << QStringLiteral("```json\n{\"title\": \"Print Run\", \"slug\": \"\", \"body\": \"Go.\"}\n```")
            << std::optional(Note{QStringLiteral("Print Run"), QStringLiteral("note"), QStringLiteral("Go.")});
        // Only the outer fence goes: the note's own code block stays whole.
        QTest::newRow("fenced with a code block inside")
            << QStringLiteral("```\n{\"title\": \"Loop\", \"body\": \"Use:\\n```py\\nfor x in y:\\n    "
                              "pass\\n```\"}\n```")
            << std::optional(Note{QStringLiteral("Loop"), QStringLiteral("loop"),
                                  QStringLiteral("Use:\n```py\nfor x in y:\n    pass\n```")});
        QTest::newRow("text around the object")
            << QStringLiteral("Here is your note: {\"title\": \"Hall\", \"body\": \"Booked.\"} Hope it helps")
            << std::optional(Note{QStringLiteral("Hall"), QStringLiteral("hall"), QStringLiteral("Booked.")});
        // A slug of the wrong type counts as missing, so the title supplies it.
        QTest::newRow("slug not a text") << QStringLiteral(R"({"title":"Über Größe","slug":7,"body":"b"})")
                                         << std::optional(Note{QStringLiteral("Über Größe"),
                                                               QStringLiteral("über-größe"), QStringLiteral("b")});
        // The body is judged after trimming, so blanks alone refuse the whole reply.
        QTest::newRow("blank body") << QStringLiteral(R"({"title":"T","body":"  "})") << std::optional<Note>();
        QTest::newRow("no title") << QStringLiteral(R"({"body":"b"})") << std::optional<Note>();
        QTest::newRow("an array") << QStringLiteral(R"(["title", "body"])") << std::optional<Note>();
        QTest::newRow("not JSON") << QStringLiteral("Sorry, I cannot.") << std::optional<Note>();
    }

    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(std::optional<Note>, note);
        QCOMPARE(KnowledgeBaseNoteGenerator::parseNote(reply), note);
    }

    void slugs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        // Letters are lowercased but keep their accents, the run ": " becomes a single dash, and
        // the dash left by "!" is dropped from the end.
        QTest::newRow("accents and punctuation")
            << QStringLiteral("Über Größe: 2024!") << QStringLiteral("über-größe-2024");
        QTest::newRow("dashes only") << QStringLiteral("---") << QStringLiteral("note");
        QTest::newRow("sixty letters") << QString(60, u'a') << QString(48, u'a');
        // The slug would be 47 letters plus "-b", 49 characters. Cutting at 48 leaves a dash at
        // the end, which goes too, so 47 remain.
        QTest::newRow("cut before a dash") << QString(47, u'a') + QStringLiteral(" b") << QString(47, u'a');
        // Dots and slashes count as separators, so a slug cannot name another folder.
        QTest::newRow("path characters") << QStringLiteral("../../etc/passwd") << QStringLiteral("etc-passwd");
        QTest::newRow("other scripts") << QStringLiteral("日本語 メモ") << QStringLiteral("日本語-メモ");
    }

    void slugs()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(KnowledgeBaseNoteGenerator::sanitizeSlug(text), slug);
    }

    void notesInAFolderAreDatedAndNumbered()
    {
        Store fixture;
        const KnowledgeStore::FrontMatter matter{{QStringLiteral("date"), QStringLiteral("2026-12-20T06:50:47Z")},
                                                 {QStringLiteral("source"), QStringLiteral("velnora-chat")}};
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const KnowledgeStore::SaveNoteResult saved = fixture.save(QStringLiteral("chats"), matter);
            QVERIFY(saved.path);
            names.append(QDir(fixture.notes.root()).relativeFilePath(*saved.path));
        }
        // The first note has no number and the second gets 2, so there is no "-1".
        const QString stem = QStringLiteral("chats/") + today() + QStringLiteral("-print-run");
        QCOMPARE(names,
                 (QStringList{stem + QStringLiteral(".md"), stem + QStringLiteral("-2.md"),
                              stem + QStringLiteral("-3.md")}));
        // With front matter given, the note has no "Added from" line.
        QCOMPARE(
            TextFiles::readUtf8(fixture.notes.path(names.first())),
            QStringLiteral("---\ndate: 2026-12-20T06:50:47Z\nsource: velnora-chat\n---\n\n# Print Run\n\nBody.\n"));
    }

    void theRootTakesNotesWithOrWithoutADate()
    {
        Store fixture;
        // The two saves differ in both arguments: no subfolder with empty front matter gives the
        // undated name, an empty subfolder with no front matter the dated one.
        const KnowledgeStore::SaveNoteResult plain = fixture.save(std::nullopt, KnowledgeStore::FrontMatter{});
        QCOMPARE(plain.path, fixture.notes.path(QStringLiteral("print-run.md")));
        const QString text = *TextFiles::readUtf8(*plain.path);
        // The moment of saving is not known to the test, so the pattern fixes the form of the time
        // stamp and not its value.
        static const QRegularExpression form(
            QStringLiteral("^# Print Run\n\n_Added from Velnora chat \u2014 \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ_"
                           "\n\nBody.\n$"));
        QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
        const KnowledgeStore::SaveNoteResult dated = fixture.save(QString());
        QCOMPARE(dated.path, fixture.notes.path(today() + QStringLiteral("-print-run.md")));
    }

    void notesStayInsideTheBase()
    {
        Store fixture;
        QTemporaryDir outside;
        const KnowledgeStore::SaveNoteResult climbing = fixture.save(QStringLiteral("../escape"));
        QVERIFY(climbing.error);
        QCOMPARE(climbing.error->kind, KnowledgeStore::SaveNoteError::Kind::invalidPath);
        // The refusal must come before the folder is created, so nothing may appear beside the
        // root.
        QVERIFY(!QFileInfo::exists(QFileInfo(fixture.notes.root()).absolutePath() + QStringLiteral("/escape")));

        // As text, "linked/chats" lies within the base; following the link shows that it leads
        // out. The empty target proves that not even "chats" was created there.
        fixture.notes.link(QStringLiteral("linked"), outside.path());
        const KnowledgeStore::SaveNoteResult linked = fixture.save(QStringLiteral("linked/chats"));
        QVERIFY(linked.error);
        QCOMPARE(linked.error->kind, KnowledgeStore::SaveNoteError::Kind::invalidPath);
        QVERIFY(QDir(outside.path()).isEmpty());
    }

    void whatCannotBeSavedSaysWhy()
    {
        Store fixture;
        // The names available are the plain one and those numbered 2 to 49, which makes 49. The
        // fiftieth save finds them all taken.
        for (int i = 0; i < 49; ++i)
            QVERIFY(fixture.save(std::nullopt).path);
        const KnowledgeStore::SaveNoteResult full = fixture.save(std::nullopt);
        QCOMPARE(full.error->kind, KnowledgeStore::SaveNoteError::Kind::writeFailed);
        QCOMPARE(full.error->localizedDescription(), QStringLiteral("too many name collisions"));

        // A file already has this name, so the folder cannot be created.
        fixture.notes.write(QStringLiteral("taken"), "a file, not a folder\n");
        QCOMPARE(fixture.save(QStringLiteral("taken")).error->kind, KnowledgeStore::SaveNoteError::Kind::folderFailed);

        fixture.store->setActiveKBId(std::nullopt);
        QCOMPARE(fixture.save(QStringLiteral("chats")).error->kind, KnowledgeStore::SaveNoteError::Kind::noActiveKB);
    }

    void aSavedNoteRebuildsTheSection()
    {
        Store fixture;
        // The block has to exist before the save, so that the "chats/" line can only come from a
        // rebuild.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.store->cachedContextBlock(), 20000);
        QVERIFY(fixture.save(QStringLiteral("chats")).path);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.store->cachedContextBlock()->contains(u"\u2514\u2500\u2500 chats/"), 20000);
    }
};

QTEST_GUILESS_MAIN(TestKnowledgeNotes)
#include "tst_knowledgenotes.moc"
