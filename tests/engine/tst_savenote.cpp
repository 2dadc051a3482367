/*
 * Checks saving the last answer of a chat as a note in a knowledge base folder. Saving sends the
 * recent turns to the scripted model, which returns title, slug and body as fenced JSON; these
 * become a dated file in the base's chats folder, and wikiUpdateStatus() tells how it went. The
 * helpers supply a folder registered as a base, a chat with an answered question and a model
 * reply, which the tests combine before calling saveAnswerToKB(). Saving goes on after that call
 * returns, so its outcome is awaited, with the clock held where the status line must not expire
 * first.
 */
#include "engineharness.h"
#include "knowledgebasenotegenerator.h"
#include "notesfolder.h"
#include "serviceerror.h"
#include "storedrecords.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace StoredRecords;

namespace {

// Milliseconds allowed where a status or the search index is awaited. A wait ends as soon as its
// condition holds, so a generous bound costs time only on failure.
constexpr int bound = 20000;

ChatThread chatWith(const QList<StoredMessage> &messages)
{
    ChatThread chat = ChatThread::make();
    chat.messages = messages;
    return chat;
}

StoredMessage systemNote(const QString &text)
{
    return StoredMessage::make(StoredMessage::Role::System, text);
}

// The model's note: the JSON object in a fence, its body holding a code block of its own.
ScriptedReply noteReply(const QString &title = QStringLiteral("Printing The Flyers"))
{
    // The JSON comes in two pieces, split between slug and body, so they must be joined before
    // parsing. Line breaks inside the body are JSON escapes, and the body has a fence of its own:
    // text cut at the next three backticks after the opening fence would not be complete JSON.
    return ScriptedReply()
        .text(QStringLiteral("```json\n{\"title\": \"%1\", \"slug\": \"printing-flyers\", ").arg(title))
        .text(QStringLiteral("\"body\": \"Run the job with zanzibarprint:\\n\\n```sh\\nlp -n 200 flyer.pdf\\n```\"}"
                             "\n```"));
}

KnowledgeBase addBase(EngineHarness &engine, const NotesFolder &notes, const QString &name)
{
    // Gives the base a page of its own, without the word the search test looks for later.
    notes.write(QStringLiteral("plan.md"), "# Plan\nThe launch.\n");
    // Runs the coroutine to its end, so the base is ready for use on return. A failure ends the
    // whole program, since QVERIFY cannot be used in a function that returns a value.
    const std::optional<KnowledgeBase> base = QCoro::waitFor(engine.knowledge.addFolder(notes.root(), name));
    if (!base)
        qFatal("no base");
    return *base;
}

// A chat of answered questions, ready for saving.
void answerAQuestion(EngineHarness &engine)
{
    // Three answered questions are stored directly; q4 goes through the engine, so its answer is
    // one the engine itself has finished. That makes eight turns besides the system's note.
    engine.threads.setActiveThread(
        chatWith({question(QStringLiteral("q1")), answer(QStringLiteral("a1")),
                  systemNote(QStringLiteral("a note of the system")), question(QStringLiteral("q2")),
                  answer(QStringLiteral("a2")), question(QStringLiteral("q3")), answer(QStringLiteral("a3"))}));
    engine.service->enqueue(ScriptedReply().text(QStringLiteral("Print 200 flyers with lp.")));
    engine.ask(QStringLiteral("q4"));
    if (!engine.waitUntilIdle())
        qFatal("no answer");
}

// The note's file name carries the UTC day, which near midnight differs from the local date in
// other time zones.
QString today()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

class TestSaveNote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    void savingAnAnswerWritesADatedNoteThatSearchFinds()
    {
        EngineHarness engine;
        NotesFolder notes;
        addBase(engine, notes, QStringLiteral("Launch"));
        answerAQuestion(engine);
        CommandBarViewModel &model = *engine.viewModel;
        QVERIFY(model.canSaveAnswerToKB());
        // From here the status line cannot run out while it is compared; the test ends its sleep
        // itself further down.
        engine.clock->setHeld(true);

        engine.service->enqueue(noteReply());
        model.saveAnswerToKB();
        const QString name = today() + QStringLiteral("-printing-flyers.md");
        QTRY_COMPARE_WITH_TIMEOUT(engine.knowledge.wikiUpdateStatus(),
                                  QStringLiteral("Saved \"Printing The Flyers\" to Launch/chats/") + name, bound);

        // The last six turns of the chat, without the system's note, and the note prompt.
        const ScriptedAIService::Request &request = engine.service->requests().last();
        QVERIFY(request.tools.isEmpty());
        QCOMPARE(request.messages.size(), 2);
        QCOMPARE(request.messages.at(0).content, KnowledgeBaseNoteGenerator::notePrompt);
        // Of the eight turns the last six begin at q2, so q1 and a1 are left out.
        QCOMPARE(request.messages.at(1).content,
                 QStringLiteral("Knowledge base: Launch\n\nRecent conversation (most recent last):\n\n"
                                "[User]: q2\n\n[Assistant]: a2\n\n[User]: q3\n\n[Assistant]: a3\n\n[User]: q4\n\n"
                                "[Assistant]: Print 200 flyers with lp.\n\nProduce the JSON note now. The most recent "
                                "assistant reply is the primary content; earlier turns are context for refinements "
                                "the user asked for."));

        QFile file(notes.path(QStringLiteral("chats/") + name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The time is matched by its form alone, since its value is not known in advance. The
        // model's name is escaped because characters such as a dot have a meaning of their own in
        // a pattern.
        static const QRegularExpression form(
            QStringLiteral("^---\ndate: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\nsource: velnora-chat\nmodel: "
                           "%1\n---\n\n# Printing The Flyers\n\nRun the job with zanzibarprint:\n\n```sh\nlp -n 200 "
                           "flyer.pdf\n```\n$")
                .arg(QRegularExpression::escape(engine.settings.currentModel())));
        QVERIFY2(form.match(text).hasMatch(), qPrintable(text));

        // The line stays four seconds, then goes.
        QTRY_COMPARE(engine.clock->sleeping(), 1);
        QCOMPARE(engine.clock->requests().last(), std::chrono::milliseconds(4000));
        engine.clock->advance();
        QTRY_COMPARE(engine.knowledge.wikiUpdateStatus(), std::nullopt);

        // Indexing may go on after this call, so the search is repeated until it hits. The word
        // occurs in the new note but not in plan.md, so a hit comes from the note.
        engine.knowledge.syncIndex();
        QTRY_VERIFY_WITH_TIMEOUT(!engine.knowledge.searchIndex()
                                      .search(QStringLiteral("zanzibarprint"), engine.knowledge.searchSources(), 8, 2)
                                      .isEmpty(),
                                 bound);

        // The same answer again goes under the next free name.
        engine.service->enqueue(noteReply());
        // The same day and the same slug give a name that is already taken, so -2 goes in before
        // the extension. The first status was cleared above, so the one awaited here belongs to
        // this second save.
        model.saveAnswerToKB();
        QTRY_VERIFY_WITH_TIMEOUT(engine.knowledge.wikiUpdateStatus()
                                     && engine.knowledge.wikiUpdateStatus()->endsWith(
                                         QStringLiteral("/chats/") + today() + QStringLiteral("-printing-flyers-2.md")),
                                 bound);
    }

    void nothingIsSavedWithoutAFinishedAnswer()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        NotesFolder notes;
        answerAQuestion(engine);
        QVERIFY(!model.canSaveAnswerToKB());  // no base
        addBase(engine, notes, QStringLiteral("Launch"));
        QVERIFY(model.canSaveAnswerToKB());
        // Baseline for the count at the end: the one further request allowed is q5 itself, so
        // neither call to saveAnswerToKB() below may reach the model.
        const qsizetype calls = engine.service->streamCount();

        engine.service->enqueue(ScriptedReply().hold().text(QStringLiteral("streaming")));
        engine.ask(QStringLiteral("q5"));
        // The refusal has to be tested while the answer is still coming in.
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        QVERIFY(!model.canSaveAnswerToKB());
        model.saveAnswerToKB();
        model.stopGeneration();
        QVERIFY(engine.waitUntilIdle());

        // The last question never got its answer: an earlier one is not saved in its place.
        engine.threads.setActiveThread(chatWith(
            {question(QStringLiteral("q")), answer(QStringLiteral("a")), question(QStringLiteral("unanswered"))}));
        model.saveAnswerToKB();
        QCOMPARE(engine.service->streamCount(), calls + 1);
        QVERIFY(!QFileInfo::exists(notes.path(QStringLiteral("chats"))));
    }

    void aNoteThatCannotBeMadeOrWrittenSaysSo_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("status");
        // The number picks the reply in the test below: a text without JSON, a service error, or a
        // good note whose base vanishes in the meantime.
        QTest::newRow("no note in the reply") << 0 << QStringLiteral("Could not save to Launch");
        QTest::newRow("the model fails") << 1 << QStringLiteral("Could not save to Launch");
        QTest::newRow("the base was removed") << 2 << QStringLiteral("Save failed: No knowledge base to save into");
    }

    void aNoteThatCannotBeMadeOrWrittenSaysSo()
    {
        QFETCH(int, failure);
        QFETCH(QString, status);
        EngineHarness engine;
        NotesFolder notes;
        const KnowledgeBase base = addBase(engine, notes, QStringLiteral("Launch"));
        answerAQuestion(engine);
        // The third reply is a valid note but held, so that in its case only the missing base can
        // make the saving fail.
        const QList<ScriptedReply> replies{ScriptedReply().text(QStringLiteral("I would rather not.")),
                                           ScriptedReply().fail(ServiceError::badResponse(500)), noteReply().hold()};
        engine.service->enqueue(replies.at(failure));
        engine.clock->setHeld(true);
        engine.viewModel->saveAnswerToKB();
        if (failure == 2) {
            // The base is removed only once the request is under way, so that saving has begun
            // with a base and loses it before writing.
            QTRY_COMPARE(engine.service->holdingCount(), 1);
            engine.knowledge.removeBase(base.id);
            engine.service->release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(engine.knowledge.wikiUpdateStatus(), status, bound);
        QVERIFY(!QFileInfo::exists(notes.path(QStringLiteral("chats"))));
    }

    // The base active when saving began takes the note, whichever is active when it is written.
    void theNoteGoesIntoTheBaseOfItsStart()
    {
        EngineHarness engine;
        NotesFolder first;
        NotesFolder second;
        // The base added last is the active one, so saving starts with Launch, while Other is
        // first in the list and is switched to below.
        addBase(engine, second, QStringLiteral("Other"));
        addBase(engine, first, QStringLiteral("Launch"));
        answerAQuestion(engine);
        engine.service->enqueue(noteReply().hold());
        engine.clock->setHeld(true);
        engine.viewModel->saveAnswerToKB();
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        engine.knowledge.setActiveKBId(engine.knowledge.bases().first().id);
        engine.service->release();
        // The status is optional, so it is tested for a value before its text is read.
        QTRY_VERIFY_WITH_TIMEOUT(engine.knowledge.wikiUpdateStatus()
                                     && engine.knowledge.wikiUpdateStatus()->contains(u" to Launch/chats/"),
                                 bound);
        // The status only names a base; the folders show where the file went: one note in Launch
        // and no chats folder at all in Other.
        QCOMPARE(QDir(first.path(QStringLiteral("chats"))).entryList(QDir::Files).size(), 1);
        QVERIFY(!QFileInfo::exists(second.path(QStringLiteral("chats"))));
    }
};

// Starts a core application without a GUI, which still provides the event loop the waits above run
// on.
QTEST_GUILESS_MAIN(TestSaveNote)
#include "tst_savenote.moc"
