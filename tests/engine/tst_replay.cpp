/*
 * Checks that a chat with tool calls, when it is asked again, goes out as a message list the
 * provider accepts. A table test first proves the checker, anthropicShapeViolation(), on which the
 * other tests then rely. Those tests get a chat with tool records into the store, by running
 * scripted replies or by writing records directly, ask one more question, and inspect the last
 * request the scripted service recorded. Index 0 of that request comes ahead of the chat, so the
 * comparisons start at 1 or later. Where timing matters, a held clock keeps the tools running for
 * as long as the test needs.
 */
#include "anthropicshape.h"
#include "chathistory.h"
#include "describemessages.h"
#include "engineharness.h"
#include "storedrecords.h"

#include <QtTest>

using namespace std::chrono_literals;
using namespace StoredRecords;

namespace {

// The table below varies ids and order, so the arguments can stay a fixed empty object.
AIToolCall call(const QString &id, const QString &name = QStringLiteral("web_search"))
{
    return AIToolCall{id, name, QStringLiteral("{}"), std::nullopt};
}

// Must follow at least one request, since last() needs a list that is not empty. The tests call it
// after waitUntilIdle(), when the newest question has been sent and answered.
QList<ChatMessage> lastRequest(const EngineHarness &engine)
{
    return engine.service->requests().last().messages;
}

}  // namespace

// Lets a message list travel as a column of the test table. The macro has to stand outside any
// namespace and ahead of the addColumn() and QFETCH that name the type.
Q_DECLARE_METATYPE(QList<ChatMessage>)

class TestReplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    // The checker itself must refuse what the provider refuses.
    void shapeChecker_data()
    {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<bool>("valid");
        const ChatMessage question = ChatMessage::user(QStringLiteral("q"));
        // One assistant message with two calls, so that a row can leave out one result or both.
        const ChatMessage calls = ChatMessage::assistant(
            QString(), QList<AIToolCall>{call(QStringLiteral("a")), call(QStringLiteral("b"))});
        const ChatMessage resultA = ChatMessage::tool(QStringLiteral("a"), QStringLiteral("x"));
        const ChatMessage resultB = ChatMessage::tool(QStringLiteral("b"), QStringLiteral("y"));
        const ChatMessage answer = ChatMessage::assistant(QStringLiteral("done"));
        QTest::newRow("paired") << QList<ChatMessage>{question, calls, resultA, resultB, answer, question} << true;
        // No assistant text is needed between the last result and the next question.
        QTest::newRow("results then a question")
            << QList<ChatMessage>{question, calls, resultA, resultB, question} << true;
        // b is called but never answered; one missing result is enough to break the pairing.
        QTest::newRow("one result missing") << QList<ChatMessage>{question, calls, resultA, answer, question} << false;
        QTest::newRow("no results") << QList<ChatMessage>{question, calls, answer, question} << false;
        QTest::newRow("results without their call") << QList<ChatMessage>{question, resultA, answer, question} << false;
        QTest::newRow("question before the results")
            << QList<ChatMessage>{question, calls, question, resultA, resultB} << false;
        QTest::newRow("starts with the assistant") << QList<ChatMessage>{answer, question} << false;
        // The message with the calls has no text either, yet it passes in the first two rows: what
        // is refused is a message with neither text nor calls.
        QTest::newRow("empty answer") << QList<ChatMessage>{question, ChatMessage::assistant(QString()), question}
                                      << false;
    }

    void shapeChecker()
    {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(bool, valid);
        // No violation text means the list is in shape. Comparing with the flag catches both a
        // checker that lets a bad list through and one that refuses a good one.
        QCOMPARE(anthropicShapeViolation(messages).isEmpty(), valid);
    }

    // A chat that used tools, read back from its file and asked again, goes to the provider
    // with every tool call followed by its result.
    void aReloadedChatWithAToolExchangeIsSentInShape()
    {
        // Outlives the first engine, which is destroyed at the end of the block; the later engines
        // know the chat only by this id and by what was stored.
        QUuid chatId;
        {
            EngineHarness engine(true);
            engine.tools->define(QStringLiteral("web_search"), [](const QString &) { return QStringLiteral("hits"); });
            engine.tools->define(QStringLiteral("get_datetime"),
                                 [](const QString &) { return QStringLiteral("noon"); });
            // Both calls come in one reply, so they form one batch; the second reply is the answer
            // given once their results are in.
            engine.service->enqueue(
                ScriptedReply()
                    .toolCall(QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{\"query\":\"x\"}"))
                    .toolCall(QStringLiteral("b"), QStringLiteral("get_datetime"), QStringLiteral("{}")));
            engine.service->enqueue(ScriptedReply().text(QStringLiteral("Sunny at noon.")));
            engine.ask(QStringLiteral("weather?"));
            QVERIFY(engine.waitUntilIdle());
            chatId = engine.activeChatId();
        }

        // Both passes load the same chat, once with the exchange replayed as calls and results and
        // once as plain text.
        for (const bool structured : {true, false}) {
            EngineHarness engine(structured);
            engine.threads.loadThread(chatId);
            QTRY_COMPARE(engine.activeChatId(), chatId);
            engine.service->enqueue(ScriptedReply().text(QStringLiteral("Again sunny.")));
            engine.ask(QStringLiteral("and tomorrow?"));
            QVERIFY(engine.waitUntilIdle());
            const QList<ChatMessage> sent = lastRequest(engine);
            QVERIFY2(anthropicShapeViolation(sent).isEmpty(), qPrintable(anthropicShapeViolation(sent)));
            // The chat as first stored; the second pass also finds the first pass's question.
            const QStringList expected = structured
                ? QStringList{QStringLiteral("user: weather?"),
                              QStringLiteral("assistant calls a:web_search:{\"query\":\"x\"} b:get_datetime:{}: "),
                              QStringLiteral("tool a: hits"), QStringLiteral("tool b: noon"),
                              QStringLiteral("assistant: Sunny at noon.")}
                : QStringList{QStringLiteral("user: weather?"), QStringLiteral("assistant: hits\nnoon"),
                              QStringLiteral("assistant: Sunny at noon.")};
            // Only the chat as first stored is compared: entries 1 to 5 when structured, 1 to 3
            // when not. In the plain form the calls are gone, and both results become one
            // assistant message of two lines, "hits" and "noon".
            QCOMPARE(describeMessages(sent.mid(1, expected.size())), expected);
            QCOMPARE(sent.last().content, QStringLiteral("and tomorrow?"));
        }
    }

    // A long chat whose kept part would begin inside a tool exchange is shortened around it.
    void aCompactedChatIsSentInShape()
    {
        ChatThread chat = ChatThread::make();
        // Two exchanges with tools: a small one closed by a very long answer, which ends up in the
        // summarised part, then a batch of twelve calls in which a cut by position would fall.
        chat.messages << question(QStringLiteral("first"))
                      << toolCalls(
                             {{QStringLiteral("a"), QStringLiteral("kb_search"), QStringLiteral("{\"query\":\"x\"}")}})
                      << toolResult(QStringLiteral("kb_search"), QStringLiteral("a"), QStringLiteral("found"))
                      << answer(QString(17000, QLatin1Char('l')));
        QList<std::tuple<QString, QString, QString>> many;
        for (int n = 0; n < 12; ++n)
            many.append(
                {QStringLiteral("m%1").arg(n), QStringLiteral("web_fetch"), QStringLiteral("{\"n\":%1}").arg(n)});
        chat.messages << question(QStringLiteral("second")) << toolCalls(many, QStringLiteral("Fetching twelve."));
        for (int n = 0; n < 12; ++n)
            chat.messages << toolResult(QStringLiteral("web_fetch"), QStringLiteral("m%1").arg(n),
                                        QStringLiteral("page %1").arg(n));
        chat.messages << answer(QStringLiteral("Twelve pages."));
        {
            // The chat is written by a store of its own, gone before the engine starts, so the
            // engine has to read it back from storage.
            ThreadStore store;
            store.setActiveThread(chat);
            store.save(chat);
        }

        EngineHarness engine(true);
        engine.threads.loadThread(chat.id);
        QTRY_COMPARE(engine.activeChatId(), chat.id);
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("ok")));
        engine.ask(QStringLiteral("third"));
        QVERIFY(engine.waitUntilIdle());

        // Cut by position alone, the kept twelve would begin with a result of the second batch.
        const QList<ChatMessage> uncut
            = ChatHistory::build(engine.threads.activeThread()->messages.mid(0, chat.messages.size() + 1), {}, {},
                                 ChatHistory::ToolReplay::Structured);
        // uncut holds twenty messages: the second batch's call is at 5, its results at 6 to 17,
        // the answer at 18 and the new question at 19. Twelve from the end is index 8, the result
        // of m2, whose call would have been cut off.
        QCOMPARE(uncut.at(uncut.size() - 12).role, ChatMessage::Role::Tool);

        const QList<ChatMessage> sent = lastRequest(engine);
        QVERIFY2(anthropicShapeViolation(sent).isEmpty(), qPrintable(anthropicShapeViolation(sent)));
        QCOMPARE(sent.at(1).content, QStringLiteral("first"));
        QVERIFY(sent.at(2).content.startsWith(QStringLiteral("[Earlier conversation summary]\n")));
        // The added one stands for the message ahead of the chat, which uncut lacks. With entries
        // 5 to 19 kept after three leading messages, the request has 18, against 21 had nothing
        // been cut.
        QVERIFY(sent.size() < uncut.size() + 1);
        // The kept part starts with the call of the second batch, all of its results after it.
        QCOMPARE(describeMessages(sent.mid(3)), describeMessages(uncut.mid(5)));
    }

    // A "/todo" typed while the tools run is stored among the records of the batch; the next
    // question still carries the whole exchange.
    void aNoteStoredWhileToolsRunKeepsTheExchange()
    {
        EngineHarness engine(true);
        // Tool sleeps now end only through advance(), so the ten seconds given to define() pass
        // when the test says so.
        engine.clock->setHeld(true);
        engine.tools->define(
            QStringLiteral("web_fetch"), [](const QString &) { return QStringLiteral("page"); }, 10s);
        engine.service->enqueue(ScriptedReply().toolCall(QStringLiteral("a"), QStringLiteral("web_fetch"),
                                                         QStringLiteral("{\"url\":\"1\"}")));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Fetched.")));
        engine.ask(QStringLiteral("fetch it"));
        // One sleeper means the tool is running, so the note below is submitted before there is a
        // result.
        QTRY_COMPARE(engine.clock->sleeping(), 1);
        engine.viewModel->setInputText(QStringLiteral("/todo buy milk"));
        engine.viewModel->submit();
        engine.clock->advance();
        QVERIFY(engine.waitUntilIdle());

        engine.service->enqueue(ScriptedReply().text(QStringLiteral("ok")));
        engine.ask(QStringLiteral("and now?"));
        QVERIFY(engine.waitUntilIdle());
        const QList<ChatMessage> sent = lastRequest(engine);
        QVERIFY2(anthropicShapeViolation(sent).isEmpty(), qPrintable(anthropicShapeViolation(sent)));
        QCOMPARE(describeMessages(sent.mid(1)),
                 (QStringList{QStringLiteral("user: fetch it"),
                              QStringLiteral("assistant calls a:web_fetch:{\"url\":\"1\"}: "),
                              QStringLiteral("tool a: page"), QStringLiteral("assistant: Added: \"buy milk\""),
                              QStringLiteral("assistant: Fetched."), QStringLiteral("user: and now?")}));
    }

    // A question stopped while its tools run leaves results in its chat, so the chat can be
    // asked again.
    void aStoppedToolBatchIsSentInShape()
    {
        EngineHarness engine(true);
        engine.clock->setHeld(true);
        engine.tools->define(
            QStringLiteral("web_fetch"), [](const QString &) { return QStringLiteral("page"); }, 10s);
        engine.service->enqueue(
            ScriptedReply()
                .toolCall(QStringLiteral("a"), QStringLiteral("web_fetch"), QStringLiteral("{\"url\":\"1\"}"))
                .toolCall(QStringLiteral("b"), QStringLiteral("web_fetch"), QStringLiteral("{\"url\":\"2\"}")));
        engine.ask(QStringLiteral("fetch both"));
        // Both tools must be under way, so that stopping has two open calls to settle.
        QTRY_COMPARE(engine.clock->sleeping(), 2);
        engine.viewModel->stopGeneration();
        QCOMPARE(engine.viewModel->state(), BarState::done());  // the batch's records are answers of the chat

        engine.service->enqueue(ScriptedReply().text(QStringLiteral("ok")));
        // Asked while the two stopped tools are still asleep, so the results in this request
        // cannot come from them.
        engine.ask(QStringLiteral("try again"));
        QVERIFY(engine.waitUntilIdle());
        // Now the tools wake, and the short wait runs the event loop, which gives a late result
        // its chance to be stored. That would push the saved chat past its six records: the
        // question, the calls, two cancelled results, the new question and its answer.
        engine.clock->advance();
        engine.clock->advance();
        QTest::qWait(20);

        const QList<ChatMessage> sent = lastRequest(engine);
        QVERIFY2(anthropicShapeViolation(sent).isEmpty(), qPrintable(anthropicShapeViolation(sent)));
        // Entry 1 is the first question, so the calls and their two results are entries 2 to 4.
        QCOMPARE(
            describeMessages(sent.mid(2, 3)),
            (QStringList{QStringLiteral("assistant calls a:web_fetch:{\"url\":\"1\"} b:web_fetch:{\"url\":\"2\"}: "),
                         QStringLiteral("tool a: [cancelled]"), QStringLiteral("tool b: [cancelled]")}));
        // The tools that ran on wrote nothing more.
        QCOMPARE(engine.savedChat(engine.activeChatId())->messages.size(), 1 + 1 + 2 + 1 + 1);
    }
};

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
