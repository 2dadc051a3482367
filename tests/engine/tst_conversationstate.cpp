/*
 * Drives the command bar's view model through an engine harness whose service answers from a
 * script, and checks the state kept around a question: input, context, attachments, last answer,
 * configured connectors and offered tools. A test either puts a finished chat in place as the
 * active thread or queues a reply, asks, and waits until the engine is idle. What was sent is then
 * read from the requests the service recorded. Each test builds its own harness after the shared
 * preparation has run, so a test sets up all the state it relies on.
 */
#include "engineharness.h"
#include "pastekeyfilter.h"
#include "storedrecords.h"

#include <QImage>
#include <QKeyEvent>
#include <QtTest>

using namespace StoredRecords;

namespace {

// Keeps the order of the tools, so a comparison with the result checks their order as well as
// their presence.
QStringList toolNames(const QList<AIToolDefinition> &tools)
{
    QStringList names;
    for (const AIToolDefinition &tool : tools)
        names.append(tool.name);
    return names;
}

// Lets a test start from an existing conversation without asking anything, so the service's stream
// count stays at zero until the test itself causes a request.
ChatThread chatWith(const QList<StoredMessage> &messages)
{
    ChatThread chat = ChatThread::make();
    chat.messages = messages;
    return chat;
}

}  // namespace

class TestConversationState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the other tests, so the preparation is done before the
    // first harness is built.
    void initTestCase()
    {
        prepareEngineTests();
    }

    void aFreshViewModel()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        QCOMPARE(model.state(), BarState::empty());
        QCOMPARE(model.activeMode(), CommandBarViewModel::QueryMode::normal);
        QCOMPARE(model.desiredPanelHeight(), 520.0);
        QVERIFY(model.inputText().isEmpty());
        // The context, token usage and last answer are tested for having no value at all, which is
        // different from holding an empty text; lastAnswerAndFollowUps() relies on that
        // difference.
        QVERIFY(!model.contextText());
        QVERIFY(model.attachments().isEmpty());
        QVERIFY(!model.isStreaming());
        QVERIFY(!model.isInBackground());
        QVERIFY(!model.lastTokenUsage());
        QVERIFY(!model.lastAssistantText());
    }

    void takingInAContext()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        model.setContext(QStringLiteral("one"));
        QCOMPARE(model.state(), BarState::withContext(QStringLiteral("one")));
        // A second context replaces the first; the two are not joined.
        model.setContext(QStringLiteral("two"));
        QCOMPARE(model.state(), BarState::withContext(QStringLiteral("two")));

        // While an answer loads, only the context changes.
        engine.service->enqueue(ScriptedReply().hold().text(QStringLiteral("answer")));
        engine.ask(QStringLiteral("q"));
        // Asking uses up the context "two", so the bar has none while the answer loads.
        QVERIFY(!model.contextText());
        model.setContext(QStringLiteral("three"));
        QCOMPARE(model.contextText(), QStringLiteral("three"));
        QCOMPARE(model.state(), BarState::loading());
        // Runs the event loop until the service reports the reply as held, so that release() has a
        // waiting reply to let go.
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        engine.service->release();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(model.state(), BarState::done());
        // The context taken in during loading was meant for the next question, so the end of the
        // answer must not clear it.
        QCOMPARE(model.contextText(), QStringLiteral("three"));
    }

    void slashQuery_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("query");
        // The leading slash is removed and all the text after it is lowercased, including the
        // words after the command's name. The slash must be the very first character: with a blank
        // before it the query is empty, as it is for plain text.
        QTest::newRow("command") << QStringLiteral("/Plan Ship It") << QStringLiteral("plan ship it");
        QTest::newRow("slash alone") << QStringLiteral("/") << QString();
        QTest::newRow("blank before the slash") << QStringLiteral(" /plan") << QString();
        QTest::newRow("plain text") << QStringLiteral("plan") << QString();
    }

    void slashQuery()
    {
        QFETCH(QString, input);
        QFETCH(QString, query);
        EngineHarness engine;
        engine.viewModel->setInputText(input);
        QCOMPARE(engine.viewModel->slashQuery(), query);
    }

    void lastAnswerAndFollowUps()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.threads.setActiveThread(chatWith({question(QStringLiteral("q"))}));
        // A chat with a question and no answer yields no value here, whereas the empty answer
        // further down yields an empty string.
        QVERIFY(!model.lastAssistantText());
        QVERIFY(model.followUpSuggestions().isEmpty());

        StoredMessage withFollowUps = answer(QStringLiteral("first"));
        withFollowUps.followUpSuggestions = QStringList{QStringLiteral("why?")};
        engine.threads.setActiveThread(chatWith({question(QStringLiteral("q")), withFollowUps}));
        QCOMPARE(model.lastAssistantText(), QStringLiteral("first"));
        QCOMPARE(model.followUpSuggestions(), QStringList{QStringLiteral("why?")});

        // The empty answer is now the last one, so it hides both the text and the suggestions of
        // the answer before it. Suggestions of an older answer must not be offered again.
        engine.threads.setActiveThread(chatWith({question(QStringLiteral("q")), withFollowUps, answer(QString())}));
        QCOMPARE(model.lastAssistantText(), QString());
        QVERIFY(model.followUpSuggestions().isEmpty());
    }

    // Retry and the Up key both take the chat's last question, wherever its answer stands.
    void theLastQuestionAgain()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        // Without an active chat, both retry and recall have to do nothing, and no request may
        // reach the service.
        engine.threads.setActiveThread(std::nullopt);
        model.retryLast();
        QVERIFY(!model.recallLastQuery());
        QCOMPARE(engine.service->streamCount(), 0);

        engine.threads.setActiveThread(chatWith({question(QStringLiteral("old")), answer(QStringLiteral("a")),
                                                 question(QStringLiteral("last")), answer(QStringLiteral("b"))}));
        model.setInputText(QStringLiteral("typed"));
        // Recall refuses while the field holds text, so that it can't overwrite what the user
        // typed. It succeeds once the field is empty.
        QVERIFY(!model.recallLastQuery());
        QCOMPARE(model.inputText(), QStringLiteral("typed"));
        model.setInputText(QString());
        QVERIFY(model.recallLastQuery());
        QCOMPARE(model.inputText(), QStringLiteral("last"));

        // Planning mode is switched on before the retry. One queued reply and a stream count of 1
        // show that the retry still takes a single request.
        model.setActiveMode(CommandBarViewModel::QueryMode::planning);
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("again")));
        model.retryLast();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(engine.service->streamCount(), 1);
        const QList<StoredMessage> &messages = engine.threads.activeThread()->messages;
        // A retry appends and does not replace: the four stored messages stay, and the repeated
        // question and its new answer become numbers 4 and 5.
        QCOMPARE(messages.size(), 6);
        QCOMPARE(messages.at(4).content, QStringLiteral("last"));
        QCOMPARE(messages.at(5).content, QStringLiteral("again"));
        QVERIFY(engine.service->requests().first().messages.constLast().imageAttachments.isEmpty());
        QCOMPARE(model.state(), BarState::done());
    }

    void takingBackAnAttachment()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Pasting the same image twice gives two attachments with separate ids, since removal goes
        // by id and not by content.
        model.addPastedImage(image);
        model.addPastedImage(image);
        const QUuid first = model.attachments().first().id;
        const QUuid second = model.attachments().last().id;
        // The spy is created after the pastes, so it counts removals alone.
        QSignalSpy changes(&model, &CommandBarViewModel::attachmentsChanged);
        // An unknown id changes nothing and must not emit the signal either, so that listeners
        // don't refresh for no reason.
        model.removeAttachment(QUuid::createUuid());
        QCOMPARE(changes.size(), 0);
        model.removeAttachment(first);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.attachments().size(), 1);
        QCOMPARE(model.attachments().first().id, second);
    }

    // The keys for Airtable, Linear and Notion are set in all three rows; just the feature switch
    // and the Frappe secret vary. Switching the feature off disables three connectors despite
    // their keys, while a missing secret affects Frappe alone.
    void configuredConnectors_data()
    {
        QTest::addColumn<bool>("connectors");
        QTest::addColumn<bool>("frappeSecret");
        QTest::addColumn<bool>("frappe");
        QTest::addColumn<bool>("airtable");
        QTest::addColumn<bool>("linear");
        QTest::newRow("feature on") << true << true << true << true << true;
        QTest::newRow("feature off") << false << true << false << false << false;
        QTest::newRow("Frappe without its secret") << true << false << false << true << true;
    }

    void configuredConnectors()
    {
        QFETCH(bool, connectors);
        QFETCH(bool, frappeSecret);
        QFETCH(bool, frappe);
        QFETCH(bool, airtable);
        QFETCH(bool, linear);
        EngineHarness engine;
        engine.labs.setEnabled(Labs::Feature::connectors, connectors);
        // Frappe is given an address, a key and a secret. The row without the secret shows that
        // the first two are not enough.
        engine.settings.setFrappeBaseURL(QStringLiteral("https://erp.example.com"));
        engine.settings.setFrappeApiKey(QStringLiteral("key"));
        engine.settings.setFrappeApiSecret(frappeSecret ? QStringLiteral("secret") : QString());
        engine.settings.setAirtableApiKey(QStringLiteral("at"));
        engine.settings.setLinearApiKey(QStringLiteral("ln"));
        engine.settings.setNotionApiKey(QStringLiteral("nt"));
        QCOMPARE(engine.viewModel->isFrappeConfigured(), frappe);
        QCOMPARE(engine.viewModel->isAirtableConfigured(), airtable);
        QCOMPARE(engine.viewModel->isLinearConfigured(), linear);
        // The empty chat's cards: Notion needs its key alone.
        QStringList cards;
        for (const PlatformSuggestion &card : engine.viewModel->configuredPlatforms()) {
            QCOMPARE(card.prompts.size(), 4);
            cards << card.title;
        }
        // Built in the order the cards must appear: Frappe, Notion, Airtable, Linear. With the
        // feature off, Notion is the one card left.
        QStringList expected;
        if (frappe)
            expected << QStringLiteral("Frappe / ERPNext");
        expected << QStringLiteral("Notion");
        if (airtable)
            expected << QStringLiteral("Airtable");
        if (linear)
            expected << QStringLiteral("Linear");
        QCOMPARE(cards, expected);
    }

    void offeredTools_data()
    {
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<QString>("notionKey");
        QTest::addColumn<QString>("airtableKey");
        QTest::addColumn<QStringList>("expected");
        // These four tools are offered in every row, ahead of the optional ones, whatever features
        // and keys are set.
        const QStringList core{QStringLiteral("get_datetime"), QStringLiteral("calculate"),
                               QStringLiteral("web_search"), QStringLiteral("web_fetch")};
        QTest::newRow("nothing on") << QStringList() << QString() << QString()
                                    << core + QStringList{QStringLiteral("save_memory")};
        // The to-do tool goes between the core tools and save_memory, so a feature can add a tool
        // in the middle of the list and not just at its end.
        QTest::newRow("to-dos on") << QStringList{QStringLiteral("todos")} << QString() << QString()
                                   << core + QStringList{QStringLiteral("create_todo"), QStringLiteral("save_memory")};
        // A Notion key is enough to offer its tools, but the Airtable key adds nothing while the
        // connectors feature is off.
        QTest::newRow("Notion key, connectors off") << QStringList() << QStringLiteral("secret") << QStringLiteral("at")
                                                    << core
                + QStringList{QStringLiteral("save_memory"), QStringLiteral("notion_search"),
                              QStringLiteral("notion_get_page"), QStringLiteral("notion_query_database")};
        // With connectors on, the same Airtable key brings in four tools. The custom tool comes
        // last.
        QTest::newRow("Airtable with connectors, custom tools")
            << QStringList{QStringLiteral("connectors"), QStringLiteral("customTools")} << QString()
            << QStringLiteral("at")
            << core + QStringList{QStringLiteral("save_memory"),          QStringLiteral("airtable_list_bases"),
                                  QStringLiteral("airtable_list_tables"), QStringLiteral("airtable_list_records"),
                                  QStringLiteral("airtable_get_record"),  QStringLiteral("lookup_order")};
    }

    void offeredTools()
    {
        QFETCH(QStringList, features);
        QFETCH(QString, notionKey);
        QFETCH(QString, airtableKey);
        QFETCH(QStringList, expected);
        EngineHarness engine;
        // The lookup result is dereferenced directly, so each name in a row has to be the raw
        // value of an existing feature.
        for (const QString &feature : std::as_const(features))
            engine.labs.setEnabled(*Labs::featureFromRawValue(feature), true);
        // The custom tool is defined for every row, so its absence from the first three shows that
        // the customTools feature decides whether it is offered.
        engine.customTools
            = {AIToolDefinition{QStringLiteral("lookup_order"), QStringLiteral("Looks up an order."), {}}};
        engine.settings.setNotionApiKey(notionKey);
        engine.settings.setAirtableApiKey(airtableKey);
        // The tools are read from a recorded request, so features, keys and custom tools must be
        // in place before the question is asked.
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("ok")));
        engine.ask(QStringLiteral("q"));
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(toolNames(engine.service->requests().first().tools), expected);
    }

    void dictationReplacesTheInput()
    {
        EngineHarness engine;
        engine.viewModel->setInputText(QStringLiteral("typed"));
        // An empty transcript leaves the typed text alone. A transcript with words replaces it
        // completely and is not appended.
        engine.viewModel->takeDictationTranscript(QString());
        QCOMPARE(engine.viewModel->inputText(), QStringLiteral("typed"));
        engine.viewModel->takeDictationTranscript(QStringLiteral("spoken words"));
        QCOMPARE(engine.viewModel->inputText(), QStringLiteral("spoken words"));
    }

    // With nothing on the clipboard to attach, Ctrl+V reaches the input field.
    void ctrlVPassesThroughWhenNothingIsAttached()
    {
        EngineHarness engine;
        QObject field;
        field.installEventFilter(engine.viewModel->pasteMonitor());
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        // The filter is called directly, without sending the event. False is Qt's answer for "not
        // handled", which lets the key press go on to the field; true would swallow it.
        QVERIFY(!engine.viewModel->pasteMonitor()->eventFilter(&field, &paste));
    }
};

// Unlike a test with a plain core application, this one handles key events and the clipboard, so
// it needs the GUI application that QTEST_MAIN creates.
QTEST_MAIN(TestConversationState)
#include "tst_conversationstate.moc"
