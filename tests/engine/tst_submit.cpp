/*
 * Checks what submitting the command bar's input does, from slash commands and "remember" phrases
 * to plain questions, skills and mode hand-offs. The main test is table driven: prepare() sets up
 * a chat with something of everything a submit could touch, the input is submitted, and effects()
 * turns the outcome into lines of text to compare. A scripted AI service stands in for the model
 * and records each request, so the tests can read the mode, the text and the images that were
 * sent. Commands handled locally show up as notes, memories or to-dos instead of requests.
 */
#include "engineharness.h"
#include "storedrecords.h"

#include <QFile>
#include <QImage>
#include <QtTest>

using namespace StoredRecords;

namespace {

using Mode = CommandBarViewModel::QueryMode;

// Both the answer stored by prepare() and the text that the "remember that" row expects to find in
// memory, so the two have to stay equal.
const QString previousAnswer = QStringLiteral("A previous answer");

// Takes the name from the enum's meta-object, so the words in the expected lines, such as
// "planning", are the enumerator names themselves and change when those are renamed.
QString modeName(Mode mode)
{
    return QString::fromLatin1(QMetaEnum::fromType<Mode>().valueToKey(int(mode)));
}

// The mode a request was sent in, read off its system prompt.
QString modeOfRequest(const ScriptedAIService::Request &request)
{
    // The system prompt is taken to be the first message, so a request must hold at least one.
    const QString system = request.messages.first().content;
    // The heading has to open the prompt; one further down does not count. A prompt with none of
    // these headings is reported as normal, so a changed heading shows up as "sent normal" in the
    // failing row.
    for (const auto &[heading, mode] : {std::pair{QStringLiteral("# Writing Plans"), Mode::planning},
                                        std::pair{QStringLiteral("# Brainstorming"), Mode::brainstorming},
                                        std::pair{QStringLiteral("# Explore Mode"), Mode::explore},
                                        std::pair{QStringLiteral("# Verify Mode"), Mode::verify}}) {
        if (system.startsWith(heading))
            return modeName(mode);
    }
    return modeName(Mode::normal);
}

// A chat with one answered question, a pending image and a two-word skill on disk.
void prepare(EngineHarness &engine, const QStringList &features)
{
    // The memories file is shared by the tests of this program.
    engine.memories.setMemories({});
    // The raw value is dereferenced without a check, so a row may only name features that Labs
    // knows.
    for (const QString &feature : features)
        engine.labs.setEnabled(*Labs::featureFromRawValue(feature), true);
    const QString folder = engine.dir.filePath(QStringLiteral("skills"));
    QDir().mkpath(folder);
    // The file is called "ship" but the skill is named "Ship It", so a command that matches must
    // have used the name in the front matter and not the file name.
    QFile skill(folder + QStringLiteral("/ship.md"));
    QVERIFY(skill.open(QIODevice::WriteOnly));
    skill.write("---\nname: Ship It\ndescription: Release the build.\n---\n\nTag, build, upload.\n");
    // Closing flushes the text to disk before setFolders() makes the engine read the folder.
    skill.close();
    engine.skills.setFolders({folder});
    QCOMPARE(engine.skills.skills().size(), 1);

    engine.threads.append(question(QStringLiteral("First question")));
    engine.threads.append(answer(previousAnswer));
    // A new QImage has undefined pixels, so it is filled before use. The image stays pending and
    // tells the commands apart: some send it, some leave it waiting and "/new" drops it.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    engine.viewModel->addPastedImage(image);
    QCOMPARE(engine.viewModel->attachments().size(), 1);
    // The fallback answers any request that has no queued reply, so a row need not say whether its
    // input reaches the model.
    engine.service->setFallback([](int) { return ScriptedReply().text(QStringLiteral("model answer")); });
}

// What a submit did, one line per effect.
QStringList effects(EngineHarness &engine, const QUuid &chatBefore, qsizetype messagesBefore)
{
    // The lines come in a fixed order: new chat, requests, notes, memories, to-dos, skill, mode,
    // pending images, input. The expected lists have to follow it. State that is at rest, such as
    // the normal mode or an empty input, adds no line.
    QStringList lines;
    const CommandBarViewModel &model = *engine.viewModel;
    if (engine.activeChatId() != chatBefore)
        lines.append(QStringLiteral("new chat"));
    // Covers every request the service has recorded, so this counts on a harness that sent nothing
    // before the submit under test.
    for (const ScriptedAIService::Request &request : engine.service->requests()) {
        const ChatMessage &last = request.messages.last();
        const QString images = last.imageAttachments.isEmpty()
            ? QString()
            : QStringLiteral(" +%1 images").arg(last.imageAttachments.size());
        // The three values go in with a single arg() call, so a percent sign in the user's text
        // cannot be taken for a place marker.
        lines.append(QStringLiteral("sent %1%2: %3").arg(modeOfRequest(request), images, last.content));
    }
    // messagesBefore is an index into the old chat and means nothing in a new one, so notes are
    // only collected when the chat is unchanged.
    if (engine.activeChatId() == chatBefore) {
        const QList<StoredMessage> &messages = engine.threads.activeThread()->messages;
        for (qsizetype i = messagesBefore; i < messages.size(); ++i) {
            // The assistant's own notes carry no model.
            if (messages[i].role == StoredMessage::Role::Assistant && !messages[i].model)
                lines.append(QStringLiteral("note: ") + messages[i].content);
        }
    }
    for (const Memory &memory : engine.memories.memories())
        lines.append(QStringLiteral("memory %1: %2").arg(MemoryCategories::rawValue(memory.category), memory.content));
    for (const Todo &todo : engine.todos.todos())
        lines.append(QStringLiteral("todo: ") + todo.text);
    if (const std::optional<Skill> skill = engine.skills.activeSkill())
        lines.append(QStringLiteral("skill: ") + skill->name);
    if (model.activeMode() != Mode::normal)
        lines.append(QStringLiteral("mode: ") + modeName(model.activeMode()));
    if (!model.attachments().isEmpty())
        lines.append(QStringLiteral("pending images: %1").arg(model.attachments().size()));
    if (!model.inputText().isEmpty())
        lines.append(QStringLiteral("input: ") + model.inputText());
    return lines;
}

}  // namespace

class TestSubmit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    void commands_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        const QString pending = QStringLiteral("pending images: 1");

        // Spaces around the command and its case do not matter. The pending image is gone
        // afterwards, since no line reports it.
        QTest::newRow("new chat") << QStringLiteral("  /NEW ") << none << QStringList{QStringLiteral("new chat")};
        // A mode command sends only its text: the request has no "+1 images" and the image is
        // still pending. The mode stays active after the answer.
        QTest::newRow("plan with a task")
            << QStringLiteral("/plan ship it") << none
            << QStringList{QStringLiteral("sent planning: ship it"), QStringLiteral("mode: planning"), pending};
        // Without a task the command sends a ready-made prompt, one for each mode, with brainstorm
        // not covered here.
        QTest::newRow("plan alone") << QStringLiteral("/Plan") << none
                                    << QStringList{QStringLiteral("sent planning: Help me plan my next steps."),
                                                   QStringLiteral("mode: planning"), pending};
        QTest::newRow("explore alone") << QStringLiteral("/explore") << none
                                       << QStringList{QStringLiteral("sent explore: Start an exploration."),
                                                      QStringLiteral("mode: explore"), pending};
        // The command word is matched without regard to case, but the text after it keeps its
        // capitals and loses only the spaces around it.
        QTest::newRow("brainstorm keeps case") << QStringLiteral("/brainstorm  A Name For The App ") << none
                                               << QStringList{QStringLiteral("sent brainstorming: A Name For The App"),
                                                              QStringLiteral("mode: brainstorming"), pending};
        QTest::newRow("verify alone")
            << QStringLiteral("/verify") << none
            << QStringList{QStringLiteral("sent verify: Verify the plan or work above for coverage, consistency, gaps, "
                                          "and risks."),
                           QStringLiteral("mode: verify"), pending};
        QTest::newRow("verify with a text")
            << QStringLiteral("/verify the rollout") << none
            << QStringList{QStringLiteral("sent verify: the rollout"), QStringLiteral("mode: verify"), pending};
        // Each line becomes a to-do of its own. Nothing is sent, so the note is the first effect.
        QTest::newRow("two to-dos") << QStringLiteral("/todo a\nb") << none
                                    << QStringList{QStringLiteral("note: Added 2 todos."), QStringLiteral("todo: a"),
                                                   QStringLiteral("todo: b"), pending};
        // Splitting gives "first", a line of blanks and an indented "third". The blank one is
        // skipped and the tab trimmed, so two are added.
        QTest::newRow("blank and indented lines")
            << QStringLiteral("/todo first\n \t \n\tthird") << none
            << QStringList{QStringLiteral("note: Added 2 todos."), QStringLiteral("todo: first"),
                           QStringLiteral("todo: third"), pending};
        // A single to-do is quoted in the note, where several are only counted.
        QTest::newRow("one to-do") << QStringLiteral("/TODO Buy milk") << none
                                   << QStringList{QStringLiteral("note: Added: \"Buy milk\""),
                                                  QStringLiteral("todo: Buy milk"), pending};
        // Text given by the user is stored under "instruction", whereas "remember that" stores the
        // last answer under "context".
        QTest::newRow("remember:") << QStringLiteral("Remember: I like tea") << none
                                   << QStringList{QStringLiteral("note: Got it — I'll remember: \"I like tea\""),
                                                  QStringLiteral("memory instruction: I like tea"), pending};
        QTest::newRow("/remember") << QStringLiteral("/remember Use metric units") << none
                                   << QStringList{QStringLiteral("note: Got it — I'll remember: \"Use metric units\""),
                                                  QStringLiteral("memory instruction: Use metric units"), pending};
        // With nothing after the colon the input is cleared, but no memory is saved, no note is
        // written and no request is sent.
        QTest::newRow("remember: alone") << QStringLiteral("remember:") << none << QStringList{pending};
        QTest::newRow("remember that") << QStringLiteral("REMEMBER THAT") << none
                                       << QStringList{QStringLiteral("note: Saved to memory: \"A previous answer\""),
                                                      QStringLiteral("memory context: A previous answer"), pending};
        // Only the bare phrase is the command; with more words it is a question.
        QTest::newRow("remember that, with more")
            << QStringLiteral("remember that I like tea") << none
            << QStringList{QStringLiteral("sent normal +1 images: remember that I like tea")};
        // The command turns into an ordinary question with a fixed lead-in. It leaves the mode
        // normal and, like the mode commands, does not take the image along.
        QTest::newRow("search") << QStringLiteral("/search Qt 6.8 release") << none
                                << QStringList{QStringLiteral("sent normal: Search the web for: Qt 6.8 release"),
                                               pending};
        QTest::newRow("calculate") << QStringLiteral("/calculate 2^10") << none
                                   << QStringList{QStringLiteral("sent normal: Calculate: 2^10"), pending};
        // Without a search text this is not a command, so the input goes out as typed and takes
        // the image with it.
        QTest::newRow("bare search is a question")
            << QStringLiteral("/search") << none << QStringList{QStringLiteral("sent normal +1 images: /search")};
        // The whole input after the slash has to equal the skill's name, whatever the case. The
        // next row adds a word and becomes a question.
        QTest::newRow("skill") << QStringLiteral("/ship IT") << QStringList{QStringLiteral("skills")}
                               << QStringList{
                                      QStringLiteral("note: Skill **Ship It** activated. Ask your question now."),
                                      QStringLiteral("skill: Ship It"), pending};
        QTest::newRow("skill name and more") << QStringLiteral("/ship it now") << QStringList{QStringLiteral("skills")}
                                             << QStringList{QStringLiteral("sent normal +1 images: /ship it now")};
        QTest::newRow("skill while skills are off")
            << QStringLiteral("/ship it") << none << QStringList{QStringLiteral("sent normal +1 images: /ship it")};
        // Platform commands are not rewritten on submit: the request carries the slash and the
        // word "/erp" as typed.
        QTest::newRow("platform command")
            << QStringLiteral("/erp overdue invoices") << none
            << QStringList{QStringLiteral("sent normal +1 images: /erp overdue invoices")};
        QTest::newRow("plain question") << QStringLiteral("  What is new?\n") << none
                                        << QStringList{QStringLiteral("sent normal +1 images: What is new?")};
        // A blank input does nothing at all. It is not even cleared: the line is "input: "
        // followed by the original space, line break and space.
        QTest::newRow("blank input") << QStringLiteral(" \n ") << none
                                     << QStringList{pending, QStringLiteral("input:  \n ")};
    }

    void commands()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, features);
        QFETCH(QStringList, expected);
        EngineHarness engine;
        prepare(engine, features);
        const QUuid chat = engine.activeChatId();
        // Counted after prepare(), which leaves a question and an answer, so effects() starts at
        // the first message the submit added.
        const qsizetype messages = engine.threads.activeThread()->messages.size();

        engine.viewModel->setInputText(input);
        engine.viewModel->submit();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(effects(engine, chat, messages), expected);
        // Any input that is not blank stops dictation exactly once, even when it has no other
        // effect, as with "remember:" alone.
        QCOMPARE(engine.dictationStops, input.trimmed().isEmpty() ? 0 : 1);
        // effects() lists a note first only if there is no new chat and no request, so a leading
        // note marks a command that was handled locally. The bar must then show the finished
        // state.
        const bool localNote = expected.first().startsWith(QLatin1String("note:"));
        if (localNote)
            QCOMPARE(engine.viewModel->state(), BarState::done());
    }

    // A note made while an answer runs is stored, and the bar stays with the answer until it ends.
    void aLocalNoteWhileAnAnswerRunsLeavesTheBarToIt()
    {
        EngineHarness engine;
        // The reply stops at hold() after "Half " and goes on only when release() is called, which
        // keeps the answer running while the to-do is submitted.
        engine.service->enqueue(
            ScriptedReply().text(QStringLiteral("Half ")).hold().text(QStringLiteral("done.")).turnComplete());
        engine.ask(QStringLiteral("a long question"));
        // The request runs through the event loop, so the test waits until the reply is being held
        // before it records the state.
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        const BarState running = engine.viewModel->state();
        QVERIFY(running != BarState::done());

        engine.viewModel->setInputText(QStringLiteral("/todo buy milk"));
        engine.viewModel->submit();
        // There is no wait here: the to-do and its note must be in place when submit() returns.
        QCOMPARE(engine.todos.todos().size(), 1);
        QCOMPARE(engine.threads.activeThread()->messages.last().content, QStringLiteral("Added: \"buy milk\""));
        QCOMPARE(engine.viewModel->state(), running);
        QVERIFY(engine.viewModel->isStreaming());

        engine.service->release();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(engine.viewModel->state(), BarState::done());
        // The note was stored while the answer was still running, yet the last assistant text is
        // the finished answer.
        QCOMPARE(engine.viewModel->lastAssistantText(), QStringLiteral("Half done."));
    }

    void rememberingALongAnswer()
    {
        EngineHarness engine;
        engine.memories.setMemories({});
        // 119 + 1 + 180 makes 300 characters, with the accented letter as number 120. It is the
        // last one the shortened quote keeps, so a cut that counted UTF-8 bytes would split it.
        const QString answerText
            = QString(119, QLatin1Char('a')) + QStringLiteral("é") + QStringLiteral("b").repeated(180);
        engine.threads.append(question(QStringLiteral("q")));
        engine.threads.append(answer(answerText));
        engine.viewModel->setInputText(QStringLiteral("Remember this"));
        engine.viewModel->submit();
        // The memory holds all 300 characters; only the quote in the note is cut to 120 and closed
        // with an ellipsis.
        QCOMPARE(engine.memories.memories().first().content, answerText);
        QCOMPARE(engine.memories.memories().first().category, MemoryCategory::Context);
        QCOMPARE(engine.viewModel->lastAssistantText(),
                 QStringLiteral("Saved to memory: \"") + answerText.left(120) + QStringLiteral("…\""));

        // Right after that, the note is the last answer.
        engine.viewModel->setInputText(QStringLiteral("remember this"));
        engine.viewModel->submit();
        // The new memory is at the front of the list. It holds the whole note, 18 + 120 + 2 = 140
        // characters, so a length above 120 does not shorten what is stored.
        QCOMPARE(engine.memories.memories().first().content,
                 QStringLiteral("Saved to memory: \"") + answerText.left(120) + QStringLiteral("…\""));
    }

    void rememberingWithoutAnAnswer()
    {
        EngineHarness engine;
        engine.memories.setMemories({});
        engine.viewModel->setInputText(QStringLiteral("remember this"));
        engine.viewModel->submit();
        // With no answer to save, the command writes a note and leaves the memories empty.
        QVERIFY(engine.memories.memories().isEmpty());
        QCOMPARE(engine.viewModel->lastAssistantText(),
                 QStringLiteral("Nothing to remember yet — send a message first."));
        QCOMPARE(engine.viewModel->state(), BarState::done());
        // The note started a chat and was saved with it.
        QVERIFY(engine.savedChat(engine.activeChatId()));
    }

    // A mode lasts through the hand-offs and ends with the next plain question.
    void workflow()
    {
        EngineHarness engine;
        engine.service->setFallback([](int) { return ScriptedReply().text(QStringLiteral("ok")); });
        CommandBarViewModel &model = *engine.viewModel;
        // Gives the newest request as "mode: text", where the text is its last message. At least
        // one request must have been made.
        const auto lastRequest = [&engine] {
            const ScriptedAIService::Request &request = engine.service->requests().last();
            return modeOfRequest(request) + QStringLiteral(": ") + request.messages.last().content;
        };

        model.setInputText(QStringLiteral("/explore caching"));
        model.submit();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(model.activeMode(), Mode::explore);
        model.handOffToNextMode();
        QVERIFY(engine.waitUntilIdle());
        // The prompt depends on the mode being left: after explore it speaks of the exploration,
        // after brainstorm, further down, of the approved design. Both lead to planning.
        QCOMPARE(lastRequest(),
                 QStringLiteral("planning: Based on the exploration above, create a detailed implementation plan."));
        model.handOffToNextMode();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(lastRequest(),
                 QStringLiteral("verify: Verify this plan for coverage, consistency, missing steps, and risks."));
        QCOMPARE(model.activeMode(), Mode::verify);
        model.handOffToNextMode();
        // Verify is the end of the chain. Explore, planning and verify made three streams, and
        // this hand-off adds none.
        QCOMPARE(engine.service->streamCount(), 3);

        // A mode command can start a new chain straight from verify, without a plain question in
        // between.
        model.setInputText(QStringLiteral("/brainstorm onboarding"));
        model.submit();
        QVERIFY(engine.waitUntilIdle());
        model.handOffToNextMode();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(lastRequest(),
                 QStringLiteral("planning: The design is approved. Create a detailed implementation plan for it."));

        model.setInputText(QStringLiteral("thanks"));
        model.submit();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(lastRequest(), QStringLiteral("normal: thanks"));
        QCOMPARE(model.activeMode(), Mode::normal);
        model.handOffToNextMode();
        // The brainstorm, its plan and "thanks" bring the count from 3 to 6. A hand-off in normal
        // mode sends nothing.
        QCOMPARE(engine.service->streamCount(), 6);
    }

    void placeholder()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        QSignalSpy changes(&model, &CommandBarViewModel::placeholderChanged);
        // The hint about commands appears only while the chat is empty; the first message shortens
        // it.
        QCOMPARE(model.placeholder(), QStringLiteral("Ask anything… or type / for commands"));
        engine.threads.append(question(QStringLiteral("q")));
        QCOMPARE(model.placeholder(), QStringLiteral("Ask anything…"));

        const KnowledgeBase garden{QUuid::createUuid(), QStringLiteral("Garden Journal"), engine.dir.path(), 4};
        engine.knowledge.setBases({garden});
        engine.knowledge.setActiveKBId(garden.id);
        // An active knowledge base replaces the general text with its name.
        QCOMPARE(model.placeholder(), QStringLiteral("Ask about Garden Journal…"));

        const QList<std::pair<Mode, QString>> modes{
            {Mode::planning, QStringLiteral("Describe what to plan…")},
            {Mode::brainstorming, QStringLiteral("What idea do you want to explore?")},
            {Mode::explore, QStringLiteral("What do you want to investigate?")},
            {Mode::verify, QStringLiteral("What to verify? (or send ↑ to review the plan above)")},
        };
        // The knowledge base is still active in this loop, so these texts also show that a mode
        // takes precedence over it.
        for (const auto &[mode, text] : modes) {
            model.setActiveMode(mode);
            QCOMPARE(model.placeholder(), text);
        }
        // Seven calls since the spy was made can affect the text: one append, two on the knowledge
        // bases and four mode changes. The text read back differs only six times, so the signal
        // may also come without a new text.
        QVERIFY(changes.size() >= 7);
    }
};

// Sets up a GUI application for the tests. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestSubmit)
#include "tst_submit.moc"
