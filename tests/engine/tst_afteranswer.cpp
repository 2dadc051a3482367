/*
 * Checks the work that starts once an answer is done, and the actions that stop, repeat or leave a
 * chat. The view model tests each build their own harness, queue replies before asking, and wait
 * first for the answer and then for the suggestion calls, which outlast it. A reply on hold keeps
 * a call open while the test does something else, and release() lets it come in late. Results are
 * checked in the view model, in the stores and in the saved chat file.
 */
#include "engineharness.h"
#include "followupquestions.h"
#include "networkerror.h"
#include "serviceerror.h"
#include "storagequeue.h"
#include "storedrecords.h"
#include "todoextraction.h"

#include <QtTest>

using namespace StoredRecords;

namespace {

// Shared by the to-do tests, so that only the feature switch and the scripted suggestions differ
// between them.
const QString longAnswer = QStringLiteral("You should email Anna about the invoice and reboot the router tonight.");

// The follow-up questions stored with a message of a chat.
std::optional<QStringList> followUpsOf(const ChatThread &chat, const QUuid &messageId)
{
    // A message that is not in the chat and one without suggestions both give null, so the result
    // alone does not tell them apart.
    for (const StoredMessage &message : chat.messages) {
        if (message.id == messageId)
            return message.followUpSuggestions;
    }
    return std::nullopt;
}

// The texts of the active chat as its file holds them.
QStringList storedTexts(const EngineHarness &engine)
{
    QStringList texts;
    // Goes through the file, not the chat in memory, so it also shows that the chat was written; a
    // chat without a file gives an empty list.
    const std::optional<ChatThread> chat = engine.savedChat(engine.activeChatId());
    for (const StoredMessage &message : chat ? chat->messages : QList<StoredMessage>())
        texts << message.content;
    return texts;
}

// Takes the last message whatever its role, so call it only once an answer is in; it needs an
// active chat with at least one message.
QUuid lastAnswerId(const EngineHarness &engine)
{
    const QList<StoredMessage> &messages = engine.threads.activeThread()->messages;
    return messages.constLast().id;
}

ChatThread savedChatWith(EngineHarness &engine, const QString &text, int minutesAgo)
{
    ChatThread chat = ChatThread::make();
    chat.messages = {question(text), answer(text + QStringLiteral(" answered"))};
    // Dates the chat back so that its place in the list is known: 5 minutes ago is 300 seconds
    // before now.
    chat.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    engine.threads.save(chat);
    return chat;
}

// Two generations in a row, one after the other.
QCoro::Task<> generateTwice(AIServicePtr service, QStringList *first, QStringList *second, bool *done)
{
    *first = co_await generateFollowUpQuestions(QStringLiteral("Q"), QStringLiteral("A"), service);
    *second = co_await generateFollowUpQuestions(QStringLiteral("Q"), QStringLiteral("A"), service);
    *done = true;
}

}  // namespace

// What follows an answer: the follow-up questions and the to-dos found in it, each from a model
// call of its own, and the panel's actions around the last question and the chat list.
class TestAfterAnswer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    void parsingQuestions_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("questions");
        const QStringList abc{QStringLiteral("a?"), QStringLiteral("b?"), QStringLiteral("c?")};
        QTest::newRow("fenced") << QStringLiteral("```json\n[\"a?\", \"b?\", \"c?\"]\n```") << abc;
        QTest::newRow("prose around") << QStringLiteral("Sure! [\"a?\",\"b?\",\"c?\"] Hope that helps.") << abc;
        // A bracket later in the prose spoils the whole reply: not even "a?" is kept.
        QTest::newRow("another ] after the array") << QStringLiteral("[\"a?\"] see [1]") << QStringList();
        // Entries are trimmed and blank ones dropped before the limit of three applies. The blank
        // second entry takes no place, so "c?" is still in and "d?" falls off.
        QTest::newRow("five, the second blank") << QStringLiteral("[\" a? \", \"   \", \"b?\", \"c?\", \"d?\"]") << abc;
        // One entry that is not a string rejects the whole array rather than being skipped.
        QTest::newRow("strings and numbers") << QStringLiteral("[\"a?\", 2]") << QStringList();
        // An array inside an object is accepted too.
        QTest::newRow("an object") << QStringLiteral("{\"questions\": [\"a?\"]}") << QStringList{QStringLiteral("a?")};
        QTest::newRow("broken") << QStringLiteral("[\"a?\", ") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
    }

    void parsingQuestions()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, questions);
        QCOMPARE(parseSuggestedQuestions(reply), questions);
    }

    // One request without tools, with the fixed instructions; a reply cut off by an error
    // suggests nothing.
    void theFollowUpRequest()
    {
        // Pins the instructions, so an accidental edit fails here. The UTF-8 form is 2 bytes
        // longer than the count of UTF-16 units, so the text holds something beyond ASCII, which a
        // wrong source encoding would change.
        QCOMPARE(FollowUpQuestions::systemPrompt.size(), 372);
        QCOMPARE(FollowUpQuestions::systemPrompt.toUtf8().size(), 374);
        QVERIFY(FollowUpQuestions::systemPrompt.endsWith(
            QStringLiteral("Example: [\"How do I configure this?\", \"What about edge cases?\", "
                           "\"Any performance tradeoffs?\"]")));

        const auto service = std::make_shared<ScriptedAIService>();
        // The array is split across two deltas with the end of the turn between them. Getting both
        // questions shows that the text is collected until the stream itself ends.
        service->enqueue(
            ScriptedReply().text(QStringLiteral("[\"a?\",")).turnComplete().text(QStringLiteral("\"b?\"]")));
        service->enqueue(ScriptedReply()
                             .text(QStringLiteral("[\"a?\""))
                             .fail(NetworkError(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed"))));
        QStringList first;
        // Starts with a value so that the empty list expected later can only come from the second
        // call.
        QStringList second{QStringLiteral("unset")};
        bool done = false;
        // The task is not awaited here; `done` tells when both generations are through, and the
        // locals it points to have to live until then.
        generateTwice(service, &first, &second, &done);
        QTRY_VERIFY(done);
        QCOMPARE(first, (QStringList{QStringLiteral("a?"), QStringLiteral("b?")}));
        QCOMPARE(second, QStringList());

        const ScriptedAIService::Request &request = service->requests().first();
        // The first recorded call stands for both, as they are made with the same question and
        // answer.
        QVERIFY(request.tools.isEmpty());
        QCOMPARE(request.messages.size(), 2);
        QCOMPARE(request.messages.at(0).role, ChatMessage::Role::System);
        QCOMPARE(request.messages.at(0).content, FollowUpQuestions::systemPrompt);
        QCOMPARE(request.messages.at(1).role, ChatMessage::Role::User);
        QCOMPARE(
            request.messages.at(1).content,
            QStringLiteral("User asked: Q\n\nAssistant replied: A\n\nNow give 3 follow-up questions as a JSON array."));
    }

    // The questions go with the answer's message in its chat, and the overlay opens on the first.
    void followUpsAreStoredWithTheAnswer()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.suggestions->enqueue(ScriptedReply().text(QStringLiteral("[\"Why?\", \"How?\", \"When?\"]")));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("An answer.")));
        // Moves the selection away from the start, so that the 0 checked below shows a reset and
        // not just the initial value.
        model.setFollowUpSelectedIndex(2);
        engine.ask(QStringLiteral("A question"));
        QVERIFY(engine.waitUntilIdle());
        // The answer is already finished here; the questions come from a second call that needs
        // more turns of the event loop.
        QTRY_VERIFY(model.showFollowUps());
        const QStringList expected{QStringLiteral("Why?"), QStringLiteral("How?"), QStringLiteral("When?")};
        QCOMPARE(model.followUpSuggestions(), expected);
        QCOMPARE(model.followUpSelectedIndex(), 0);
        QCOMPARE(followUpsOf(*engine.savedChat(engine.activeChatId()), lastAnswerId(engine)), expected);
        const ScriptedAIService::Request &request = engine.suggestions->requests().constLast();
        QCOMPARE(request.messages.at(1).content,
                 QStringLiteral("User asked: A question\n\nAssistant replied: An answer.\n\nNow give 3 follow-up "
                                "questions as a JSON array."));

        // A new question puts them away.
        engine.service->enqueue(ScriptedReply().hold().text(QStringLiteral("Next.")));
        engine.ask(QStringLiteral("Another"));
        // Checked before the event loop runs again, so the overlay has to close on sending and not
        // when the next answer arrives.
        QVERIFY(!model.showFollowUps());
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        engine.service->release();
        QVERIFY(engine.waitUntilIdle());
    }

    // Follow-ups that come late are dropped when a later answer, a stop or another chat came
    // first; a message no longer in its chat gets nothing, yet the overlay opens.
    void lateFollowUps_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a second answer") << QStringLiteral("answer") << true;
        QTest::newRow("stop all") << QStringLiteral("stopAll") << false;
        QTest::newRow("a new chat") << QStringLiteral("newChat") << false;
        QTest::newRow("another chat") << QStringLiteral("switch") << false;
        QTest::newRow("the message gone") << QStringLiteral("messageGone") << true;
    }

    void lateFollowUps()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        const ChatThread other = savedChatWith(engine, QStringLiteral("Other"), 5);
        // With no chat active, the question below opens a chat of its own instead of continuing
        // the saved one.
        engine.threads.setActiveThread(std::nullopt);
        model.startNewChat(false);
        // The hold comes before the text, so nothing of the suggestion arrives until release().
        engine.suggestions->enqueue(ScriptedReply().hold().text(QStringLiteral("[\"First?\"]")));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("One.")));
        engine.ask(QStringLiteral("q1"));
        // The answer counts as finished although its suggestion call is still held.
        QVERIFY(engine.waitUntilIdle());
        QTRY_COMPARE(engine.suggestions->holdingCount(), 1);
        // Both ids are taken now, because the cases below may change the active chat or remove the
        // message.
        const QUuid chat = engine.activeChatId();
        const QUuid firstAnswer = lastAnswerId(engine);

        if (meanwhile == QStringLiteral("answer")) {
            // The first answer's call has already taken the held reply, so this one goes to the
            // second answer.
            engine.suggestions->enqueue(ScriptedReply().text(QStringLiteral("[\"Second?\"]")));
            engine.service->enqueue(ScriptedReply().text(QStringLiteral("Two.")));
            engine.ask(QStringLiteral("q2"));
            QVERIFY(engine.waitUntilIdle());
            QTRY_VERIFY(model.showFollowUps());
        } else if (meanwhile == QStringLiteral("stopAll")) {
            model.stopAll();
        } else if (meanwhile == QStringLiteral("newChat")) {
            model.startNewChat(false);
        } else if (meanwhile == QStringLiteral("switch")) {
            model.switchToThread(other.id);
            QTRY_COMPARE(engine.activeChatId(), other.id);
        } else {
            // Removes the answer both from the store and from the active chat, so that neither
            // still has a message to attach the questions to.
            ChatThread emptied = *engine.threads.activeThread();
            emptied.messages.removeLast();
            engine.threads.save(emptied);
            engine.threads.setActiveThread(emptied);
        }
        engine.suggestions->release();
        // Most cases expect that nothing happens, which cannot be polled for. The test lets the
        // released reply play, waits until none is playing, then gives the receiving side a little
        // longer to act on it.
        QTest::qWait(50);
        QTRY_COMPARE(engine.suggestions->playingCount(), 0);
        QTest::qWait(20);

        QCOMPARE(model.showFollowUps(), shown);
        const std::optional<ChatThread> saved = engine.savedChat(chat);
        QVERIFY(saved);
        // The first answer ends without questions in every case, including those where the overlay
        // is shown.
        QCOMPARE(followUpsOf(*saved, firstAnswer).value_or(QStringList()), QStringList());
        // The late "First?" must not replace the questions of the newer answer.
        if (meanwhile == QStringLiteral("answer"))
            QCOMPARE(model.followUpSuggestions(), QStringList{QStringLiteral("Second?")});
        // The other chat must not pick up questions meant for the first, even when it is the
        // active one as they arrive.
        QCOMPARE(engine.savedChat(other.id)->messages.constLast().followUpSuggestions, std::nullopt);
        if (shown)
            QCOMPARE(model.followUpSelectedIndex(), 0);
    }

    // The to-dos feature decides whether an answer is looked through at all.
    void todosAreSuggestedOnlyWithTheFeature()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.service->enqueue(ScriptedReply().text(longAnswer));
        engine.ask(QStringLiteral("What now?"));
        QVERIFY(engine.waitUntilIdle());
        QTRY_COMPARE(engine.suggestions->playingCount(), 0);
        QCOMPARE(engine.suggestions->streamCount(), 1);  // the follow-ups alone
        QVERIFY(model.suggestedTodos().isEmpty());

        engine.labs.setEnabled(Labs::Feature::todos, true);
        const QString todos = QStringLiteral("[\"Email Anna\", \"Reboot the router\"]");
        // Gives the same array to whichever call comes, so the test does not depend on whether
        // follow-ups or to-dos are asked for first.
        engine.suggestions->setFallback([todos](int) { return ScriptedReply().text(todos); });
        engine.service->enqueue(ScriptedReply().text(longAnswer));
        engine.ask(QStringLiteral("What now?"));
        QVERIFY(engine.waitUntilIdle());
        QTRY_COMPARE(model.suggestedTodos(),
                     (QStringList{QStringLiteral("Email Anna"), QStringLiteral("Reboot the router")}));
        QVERIFY(model.canAddTodos());
        const QList<ScriptedAIService::Request> &requests = engine.suggestions->requests();
        // Looks through all requests, since the follow-up calls are recorded in the same list.
        QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [](const ScriptedAIService::Request &request) {
            return request.messages.first().content == TodoExtraction::systemPrompt;
        }));

        // Off again: the next answer empties them and asks nothing about to-dos.
        engine.labs.setEnabled(Labs::Feature::todos, false);
        // Counted before asking, so that exactly one more call, the one for follow-ups, shows that
        // to-dos were not asked for.
        const qsizetype asked = engine.suggestions->streamCount();
        engine.service->enqueue(ScriptedReply().text(longAnswer));
        engine.ask(QStringLiteral("And then?"));
        // Runs right after sending, so the old suggestions have to go at once and not with the
        // next answer.
        QVERIFY(model.suggestedTodos().isEmpty());
        QVERIFY(engine.waitUntilIdle());
        QTRY_COMPARE(engine.suggestions->playingCount(), 0);
        QCOMPARE(engine.suggestions->streamCount(), asked + 1);
        QVERIFY(model.suggestedTodos().isEmpty());
    }

    // Suggestions belong to the chat of their answer.
    void todosStayWithTheirChat()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.labs.setEnabled(Labs::Feature::todos, true);
        engine.suggestions->setFallback([](int) { return ScriptedReply().text(QStringLiteral("[\"Call Ben\"]")); });
        engine.service->enqueue(ScriptedReply().text(longAnswer));
        engine.ask(QStringLiteral("What now?"));
        QVERIFY(engine.waitUntilIdle());
        QTRY_COMPARE(model.suggestedTodos(), QStringList{QStringLiteral("Call Ben")});
        model.startNewChat(false);
        QVERIFY(model.suggestedTodos().isEmpty());
        // Adding after the chat was left must not bring back the suggestions it had.
        model.addSuggestedTodos();
        QVERIFY(engine.todos.todos().isEmpty());
    }

    // The suggestions go at the end of the list, in order, and are stored.
    void addingTheSuggestedTodos()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.labs.setEnabled(Labs::Feature::todos, true);
        engine.suggestions->setFallback([](int) {
            return ScriptedReply().text(QStringLiteral("[\"Email Anna\", \"Renew passport\", \"Book a table\"]"));
        });
        // An entry that is already there shows that the suggestions are appended and do not
        // replace the list.
        engine.todos.add(QStringLiteral("Already there"));
        engine.service->enqueue(ScriptedReply().text(longAnswer));
        engine.ask(QStringLiteral("What now?"));
        QVERIFY(engine.waitUntilIdle());
        QTRY_COMPARE(model.suggestedTodos().size(), 3);
        model.addSuggestedTodos();
        QVERIFY(model.suggestedTodos().isEmpty());
        QStringList texts;
        for (const Todo &todo : engine.todos.todos()) {
            texts << todo.text;
            QVERIFY(!todo.done);
        }
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Already there"), QStringLiteral("Email Anna"),
                              QStringLiteral("Renew passport"), QStringLiteral("Book a table")}));
        // A second store over the same defaults sees only what was written: 1 earlier entry and 3
        // added make 4.
        TodoStore reread(engine.defaults);
        QCOMPARE(reread.todos().size(), 4);
    }

    // Stop leaves the chat as it stands: empty during the first answer, done after one.
    void stoppingTheAnswer()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        const QList<BarState> before = engine.states;
        // With nothing running, a stop must not publish even a repeated state.
        model.stopGeneration();
        QCOMPARE(engine.states, before);

        // The hold after the text stops the reply midway, so the stop below always meets the same
        // half answer.
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Half")).hold());
        engine.ask(QStringLiteral("first"));
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        model.stopGeneration();
        QVERIFY(!model.isStreaming());
        // The half streamed is kept as the answer, marked as stopped.
        QCOMPARE(model.state(), BarState::done());
        QCOMPARE(engine.threads.activeThread()->messages.constLast().content, QStringLiteral("Half"));
        QVERIFY(engine.threads.activeThread()->messages.constLast().stopped);

        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Whole.")));
        engine.ask(QStringLiteral("second"));
        QVERIFY(engine.waitUntilIdle());
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Half")).hold());
        engine.ask(QStringLiteral("third"));
        // Two, because stopping an answer does not release its reply: the first one is still
        // parked in the service.
        QTRY_COMPARE(engine.service->holdingCount(), 2);
        // stopGeneration() leaves the bar in the background, while stopAll() further down brings
        // it back.
        model.setIsInBackground(true);
        model.stopGeneration();
        QCOMPARE(model.state(), BarState::done());
        QVERIFY(model.isInBackground());

        // Sets everything that stopAll() should reset to something else first, so that the checks
        // after it mean something.
        model.setShowTodos(true);
        model.setShowThreads(true);
        model.setActiveMode(CommandBarViewModel::QueryMode::planning);
        model.stopAll();
        QVERIFY(!model.isInBackground());
        QVERIFY(!model.showTodos());
        QVERIFY(!model.showThreads());
        QCOMPARE(model.activeMode(), CommandBarViewModel::QueryMode::normal);
        QCOMPARE(model.state(), BarState::done());
        // Lets both parked replies run out; neither has a step after its hold.
        engine.service->release();
    }

    // "Try again" after a refusal asks the stored question again; after an answer it asks anew.
    void tryingAgain()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.service->enqueue(ScriptedReply().fail(ServiceError::badResponse(404, QStringLiteral("no such model"))));
        engine.ask(QStringLiteral("Capital of Italy?"));
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(model.state().kind(), BarState::Kind::Error);

        // The mode changes between the failure and the retry. The retry must still use the mode
        // the question was asked in, which the comparison with the normal prompt below shows.
        model.setActiveMode(CommandBarViewModel::QueryMode::planning);
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Rome.")));
        model.retryLast();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(model.state(), BarState::done());
        // The question is there once: the retry used the stored one and did not add a copy.
        QCOMPARE(storedTexts(engine), (QStringList{QStringLiteral("Capital of Italy?"), QStringLiteral("Rome.")}));
        const QList<ChatMessage> sent = engine.service->requests().constLast().messages;
        // One system prompt and one question; the failed attempt leaves nothing in the history
        // that is sent.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.constLast().content, QStringLiteral("Capital of Italy?"));
        QCOMPARE(sent.first().content,
                 model.buildSystemPrompt(QStringLiteral("Capital of Italy?"), CommandBarViewModel::QueryMode::normal));

        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Still Rome.")));
        model.retryLast();
        QVERIFY(engine.waitUntilIdle());
        // After a successful answer the same action adds a new pair, so two texts become four.
        QCOMPARE(storedTexts(engine),
                 (QStringList{QStringLiteral("Capital of Italy?"), QStringLiteral("Rome."),
                              QStringLiteral("Capital of Italy?"), QStringLiteral("Still Rome.")}));
    }

    // Places in the chat list, newest first, from 1; cycling wraps at both ends, and a chat not in
    // the list counts as the first.
    void openingAndCyclingChats_data()
    {
        QTest::addColumn<int>("chats");
        QTest::addColumn<int>("from");  // a place in the list from 0; -1 for a new chat
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("to");  // -1: nothing happens
        // Places to open count from 1 while the expected index counts from 0, so place 2 is index
        // 1.
        QTest::newRow("open the second") << 3 << 0 << QStringLiteral("open") << 2 << 1;
        QTest::newRow("open the ninth of three") << 3 << 0 << QStringLiteral("open") << 9 << -1;
        QTest::newRow("open place zero") << 3 << 0 << QStringLiteral("open") << 0 << -1;
        // Going back from index 0 in a list of three wraps around to index 2.
        QTest::newRow("back from the first") << 3 << 0 << QStringLiteral("cycle") << -1 << 2;
        QTest::newRow("on from the third") << 3 << 2 << QStringLiteral("cycle") << 1 << 0;
        QTest::newRow("on from the first") << 3 << 0 << QStringLiteral("cycle") << 1 << 1;
        // Cycling through a single chat comes back to the same one.
        QTest::newRow("one chat") << 1 << 0 << QStringLiteral("cycle") << 1 << 0;
        // A new chat counts as index 0, so one step on leads to index 1, the second chat, and not
        // to the newest.
        QTest::newRow("on from a new chat") << 3 << -1 << QStringLiteral("cycle") << 1 << 1;
        QTest::newRow("back from a new chat") << 3 << -1 << QStringLiteral("cycle") << -1 << 2;
        QTest::newRow("no chats") << 0 << -1 << QStringLiteral("cycle") << 1 << -1;
    }

    void openingAndCyclingChats()
    {
        QFETCH(int, chats);
        QFETCH(int, from);
        QFETCH(QString, action);
        QFETCH(int, argument);
        QFETCH(int, to);
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        // Iterates over a copy, since deleting changes the index.
        for (const ThreadIndexEntry &entry : QList<ThreadIndexEntry>(engine.threads.index()))
            engine.threads.deleteThread(entry.id);
        // Chat number i is i minutes old, so with the newest first it also stands at index i.
        for (int i = 0; i < chats; ++i)
            savedChatWith(engine, QStringLiteral("chat %1").arg(i), i);
        storageQueue().drain();
        const QList<ThreadIndexEntry> index = engine.threads.index();
        QCOMPARE(index.size(), chats);
        if (from >= 0) {
            model.switchToThread(index.at(from).id);
            QTRY_COMPARE(engine.activeChatId(), index.at(from).id);
        } else {
            model.startNewChat(false);
        }
        const QUuid before = engine.activeChatId();
        // Opened beforehand, to see whether the action closes it.
        model.setShowSwitcher(true);
        if (action == QStringLiteral("open"))
            model.openThread(argument);
        else
            model.cycleThread(argument);
        if (to < 0) {
            // There is no change to wait for, so a switch made by mistake gets 50 ms to show
            // itself.
            QTest::qWait(50);
            QCOMPARE(engine.activeChatId(), before);
            // A place outside the list leaves the switcher open as well as the chat unchanged.
            QVERIFY(model.showSwitcher());
            return;
        }
        QTRY_COMPARE(engine.activeChatId(), index.at(to).id);
        QCOMPARE(model.state(), BarState::done());
        // Only opening by place is expected to close the switcher; for cycling, its state is not
        // checked.
        if (action == QStringLiteral("open"))
            QVERIFY(!model.showSwitcher());
    }
};

QTEST_MAIN(TestAfterAnswer)
#include "tst_afteranswer.moc"
