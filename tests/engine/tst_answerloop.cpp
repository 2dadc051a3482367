/*
 * Exercises the whole path of a question through the engine: ask, model call, tool runs, further
 * model calls, the states shown, and the chat as it is stored. Each test builds its own
 * EngineHarness, queues scripted replies that are served in order to the model calls, asks, and
 * then compares states, sent requests and saved messages. Time runs on the harness clock, so retry
 * waits and tool durations are checked as exact numbers. Tests that interrupt an answer first hold
 * the clock, the stream or the thread pool, wait until the engine has reached that point,
 * interrupt, and then let go to see what still arrives.
 */
#include "apppaths.h"
#include "describemessages.h"
#include "engineharness.h"
#include "fakehttpserver.h"
#include "historycompaction.h"
#include "jsoncoding.h"
#include "networkerror.h"
#include "openaicompatibleservice.h"
#include "poolgate.h"
#include "serviceerror.h"
#include "storagequeue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

// Lets replies and durations travel through QVariant, which the data tables need: addColumn and
// QFETCH look up a column's type in the meta-type system.
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

// Both error texts are compared word for word with the final state, so a change of wording in the
// engine must be made here too.
const QString stepLimitError = QStringLiteral("Reached maximum reasoning steps. Please try rephrasing.");
const QString emptyAnswerError
    = QStringLiteral("No response received. The model may need more context or try a different prompt.");
// Ends in a line break, so the earlier result follows the note on a line of its own.
const QString repeated = QStringLiteral("[Already retrieved \u2014 same result as before]\n");

ScriptedReply answer(const QString &text)
{
    return ScriptedReply().text(text);
}

// A reply that ends in an HTTP error with this status before any text has arrived.
ScriptedReply failing(qint64 status)
{
    return ScriptedReply().fail(ServiceError::badResponse(status));
}

// A reply that fails below HTTP, with no status code. The retry table expects a shorter first wait
// for it than for a server error.
ScriptedReply connectionLost()
{
    return ScriptedReply().fail(NetworkError(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed")));
}

// Flattens a chat to one line per message so that a whole conversation compares as a list. Call
// ids and results follow the content: a message without text that holds call f becomes "assistant:
// call f", with two spaces because the empty content stands between them.
QStringList roles(const ChatThread &chat)
{
    QStringList out;
    for (const StoredMessage &message : chat.messages) {
        QString line = StoredMessage::roleRawValue(message.role) + QStringLiteral(": ") + message.content;
        for (const ToolCall &call : message.toolCalls)
            line += QStringLiteral(" call ") + call.id;
        for (const ToolResult &result : message.toolResults)
            line += QStringLiteral(" result ") + result.toolCallId + QLatin1Char('=') + result.output;
        out.append(line);
    }
    return out;
}

// Reads the messages from the chat's file as raw JSON, so tests can check which keys are present
// and not only the values a loaded chat would show. A file that cannot be opened or decoded gives
// an empty array, which then fails the caller's comparison.
QJsonArray storedMessagesJson(const QUuid &id)
{
    // Must come before the file is opened: a save still waiting in the queue would otherwise be
    // missed and an older state read.
    storageQueue().drain();
    QFile file(AppPaths::threadFile(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<QJsonValue> json = JsonCoding::decode(file.readAll());
    return json ? json->toObject().value(QLatin1String("messages")).toArray() : QJsonArray();
}

// Lets the tables give waits as plain millisecond numbers, while the result has the same type as
// the clock's list of requests. An empty list means that no wait is expected.
QList<std::chrono::milliseconds> waits(std::initializer_list<qint64> ms)
{
    QList<std::chrono::milliseconds> out;
    for (qint64 value : ms)
        out.append(std::chrono::milliseconds(value));
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestAnswerLoop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the preparation is in place before any
    // harness is built.
    void initTestCase()
    {
        prepareEngineTests();
    }

    // Follows one question with attached context through a tool turn and a final answer, then
    // checks it from four sides: the states shown, the token totals, the second request and the
    // JSON on disk.
    void aQuestionStreamsAndIsStoredWithItsRecords()
    {
        EngineHarness engine;
        engine.tools->define(QStringLiteral("get_datetime"), [](const QString &) { return QStringLiteral("12:00"); });
        engine.service->enqueue(
            ScriptedReply()
                .text(QStringLiteral("Let me check."))
                .toolCall(QStringLiteral("c1"), QStringLiteral("get_datetime"), QStringLiteral("{}"))
                .usage(100, 20)
                .turnComplete());
        // Usage arrives in pieces between the text. Within a call, a later figure replaces the
        // earlier one and a zero leaves the other report standing: input ends at 150, and output
        // goes from 10 to 30, not to 40. With the 20 of the first call, the output total is 50.
        engine.service->enqueue(ScriptedReply()
                                    .text(QStringLiteral("It is "))
                                    .usage(0, 10)
                                    .text(QStringLiteral("noon."))
                                    .usage(150, 0)
                                    .usage(0, 30));
        engine.viewModel->setContext(QStringLiteral("selected text"));
        // Drops whatever setting the context recorded, since the list of states is compared in
        // full below.
        engine.states.clear();
        engine.ask(QStringLiteral("What time is it?"));
        // ask() returns while the answer is still running. By then the context has already been
        // taken over into the question, so the view model holds none.
        QVERIFY(engine.viewModel->isStreaming());
        QVERIFY(!engine.viewModel->contextText());
        QVERIFY(engine.waitUntilIdle());

        // Text states carry all the text of the current call so far, not just the new piece. The
        // bare loading state returns after the tool, so the second call starts without the words
        // of the first.
        QCOMPARE(engine.states,
                 (QList<BarState>{BarState::loading(), BarState::loading(QStringLiteral("Let me check.")),
                                  BarState::loading(QStringLiteral("Getting date and time")), BarState::loading(),
                                  BarState::loading(QStringLiteral("It is ")),
                                  BarState::loading(QStringLiteral("It is noon.")), BarState::done()}));
        // Counted as the stored answer counts: the last call's input, the output of both calls.
        QCOMPARE(engine.viewModel->lastTokenUsage(), (TokenUsage{150, 50}));

        // The second model call sees the call and its result.
        QCOMPARE(engine.service->streamCount(), 2);
        // mid(1) skips the system prompt. The model gets context and question merged into one user
        // message, whereas the stored record below keeps them in separate fields.
        QCOMPARE(describeMessages(engine.service->requests().at(1).messages.mid(1)),
                 (QStringList{QStringLiteral("user: Context:\nselected text\n\nQuery: What time is it?"),
                              QStringLiteral("assistant calls c1:get_datetime:{}: Let me check."),
                              QStringLiteral("tool c1: 12:00")}));

        // Four records for one question: the question, the call, its result and the answer.
        const QJsonArray stored = storedMessagesJson(engine.activeChatId());
        QCOMPARE(stored.size(), 4);
        const QJsonObject user = stored.at(0).toObject();
        QCOMPARE(user.value(QLatin1String("role")).toString(), QStringLiteral("user"));
        QCOMPARE(user.value(QLatin1String("content")).toString(), QStringLiteral("What time is it?"));
        QCOMPARE(user.value(QLatin1String("contextText")).toString(), QStringLiteral("selected text"));

        const QJsonObject callRecord = stored.at(1).toObject();
        QCOMPARE(callRecord.value(QLatin1String("role")).toString(), QStringLiteral("assistant"));
        QCOMPARE(callRecord.value(QLatin1String("content")).toString(), QStringLiteral("Let me check."));
        const QJsonObject call = callRecord.value(QLatin1String("toolCalls")).toArray().at(0).toObject();
        QCOMPARE(call.value(QLatin1String("id")).toString(), QStringLiteral("c1"));
        QCOMPARE(call.value(QLatin1String("name")).toString(), QStringLiteral("get_datetime"));
        // The arguments came as the text "{}" and are stored as a JSON object, not as a string.
        QCOMPARE(call.value(QLatin1String("input")).toObject(), QJsonObject());
        QCOMPARE(callRecord.value(QLatin1String("toolResults")).toArray(), QJsonArray());
        // A record in the middle of a turn has no totals and no model name; both belong to the
        // final answer's record.
        QCOMPARE(callRecord.value(QLatin1String("inputTokens")).toInt(), 0);
        QVERIFY(!callRecord.contains(QLatin1String("model")));

        // In the file a tool result is an assistant record whose content is the tool's name in
        // brackets. The output sits in toolResults and is tied to its call by id; in the request
        // the same result is a tool message.
        const QJsonObject resultRecord = stored.at(2).toObject();
        QCOMPARE(resultRecord.value(QLatin1String("role")).toString(), QStringLiteral("assistant"));
        QCOMPARE(resultRecord.value(QLatin1String("content")).toString(), QStringLiteral("[get_datetime]"));
        QCOMPARE(resultRecord.value(QLatin1String("toolCalls")).toArray(), QJsonArray());
        QCOMPARE(resultRecord.value(QLatin1String("toolResults")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("toolCallId"), QStringLiteral("c1")},
                                         {QStringLiteral("output"), QStringLiteral("12:00")},
                                         {QStringLiteral("isError"), false}}}));

        const QJsonObject answerRecord = stored.at(3).toObject();
        QCOMPARE(answerRecord.value(QLatin1String("role")).toString(), QStringLiteral("assistant"));
        QCOMPARE(answerRecord.value(QLatin1String("content")).toString(), QStringLiteral("It is noon."));
        QCOMPARE(answerRecord.value(QLatin1String("inputTokens")).toInt(),
                 150);  // the last call that reported
        QCOMPARE(answerRecord.value(QLatin1String("outputTokens")).toInt(), 50);  // summed over the calls
        QCOMPARE(answerRecord.value(QLatin1String("model")).toString(), QStringLiteral("scripted-model"));
        // Optional fields are left out of the file when they have no value, rather than written
        // empty.
        QVERIFY(!answerRecord.contains(QLatin1String("grounding")));
        QVERIFY(!answerRecord.contains(QLatin1String("contextText")));
        QVERIFY(!answerRecord.contains(QLatin1String("followUpSuggestions")));
        QCOMPARE(answerRecord.value(QLatin1String("kbSources")).toArray(), QJsonArray());
        QVERIFY(engine.notifications.isEmpty());
    }

    // Two tools of one second each take one second together: both start before either ends.
    void toolsOfOneReplyRunTogether()
    {
        EngineHarness engine;
        engine.tools->define(
            QStringLiteral("web_search"), [](const QString &) { return QStringLiteral("hits"); }, 1s);
        engine.tools->define(
            QStringLiteral("web_fetch"), [](const QString &) { return QStringLiteral("page"); }, 1s);
        engine.service->enqueue(
            ScriptedReply()
                .toolCall(QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{\"query\":\"q\"}"))
                .toolCall(QStringLiteral("b"), QStringLiteral("web_fetch"), QStringLiteral("{\"url\":\"u\"}")));
        engine.service->enqueue(answer(QStringLiteral("Found it.")));
        engine.ask(QStringLiteral("look it up"));
        QVERIFY(engine.waitUntilIdle());

        // Running one after the other would give start, end, start, end. The order of the ends
        // also follows the order of the calls, as both tools take equally long.
        QCOMPARE(engine.tools->log(),
                 (QStringList{QStringLiteral("start web_search"), QStringLiteral("start web_fetch"),
                              QStringLiteral("end web_search"), QStringLiteral("end web_fetch")}));
        // The harness clock shows 1000 ms; two tools in sequence would have brought it to 2000.
        QCOMPARE(engine.clock->now(), 1000ms);
        QVERIFY(engine.states.contains(BarState::loading(QStringLiteral("Running 2 tools\u2026"))));
        // mid(3) skips the system prompt, the question and the message with the two calls. Results
        // go back in the order of the calls.
        QCOMPARE(describeMessages(engine.service->requests().at(1).messages.mid(3)),
                 (QStringList{QStringLiteral("tool a: hits"), QStringLiteral("tool b: page")}));
        QCOMPARE(engine.viewModel->state(), BarState::done());
    }

    // A call repeated in the same question runs once; the repeats get the earlier text with a
    // prefix. Arguments that differ in spacing are another call.
    void repeatedCallsAreAnsweredFromTheCache()
    {
        EngineHarness engine;
        int runs = 0;
        // The counter is part of the result, so the text tells which run it came from: a cached
        // answer still says "result 1" after a later run.
        engine.tools->define(QStringLiteral("calculate"),
                             [&runs](const QString &) { return QStringLiteral("result %1").arg(++runs); });
        // Both strings are the same JSON but differ by one space, which is enough to make them
        // separate calls.
        const QString input = QStringLiteral("{\"expression\":\"2*3\"}");
        const QString spaced = QStringLiteral("{\"expression\": \"2*3\"}");
        // Calls a and b are equal within one reply, so b has to wait for the run of a instead of
        // starting its own. Call c repeats them in a later reply and is answered from the same
        // run.
        engine.service->enqueue(ScriptedReply()
                                    .toolCall(QStringLiteral("a"), QStringLiteral("calculate"), input)
                                    .toolCall(QStringLiteral("b"), QStringLiteral("calculate"), input));
        engine.service->enqueue(ScriptedReply()
                                    .toolCall(QStringLiteral("c"), QStringLiteral("calculate"), input)
                                    .toolCall(QStringLiteral("d"), QStringLiteral("calculate"), spaced));
        engine.service->enqueue(answer(QStringLiteral("Six.")));
        engine.ask(QStringLiteral("2*3?"));
        QVERIFY(engine.waitUntilIdle());

        // Four calls, two runs: a ran for a, b and c, and d ran for itself.
        QCOMPARE(runs, 2);
        const QList<ChatMessage> last = engine.service->requests().at(2).messages;
        QCOMPARE(describeMessages(last.mid(2)),
                 (QStringList{QStringLiteral("assistant calls a:calculate:%1 b:calculate:%1: ").arg(input),
                              QStringLiteral("tool a: result 1"),
                              QStringLiteral("tool b: ") + repeated + QStringLiteral("result 1"),
                              QStringLiteral("assistant calls c:calculate:%1 d:calculate:%2: ").arg(input, spaced),
                              QStringLiteral("tool c: ") + repeated + QStringLiteral("result 1"),
                              QStringLiteral("tool d: result 2")}));
        // The stored results are the texts the model got.
        const std::optional<ChatThread> chat = engine.savedChat(engine.activeChatId());
        QVERIFY(chat);
        // Each result has a record of its own: 0 is the question, 1 the message with calls a and
        // b, 2 the result of a, and 3 the result of b, which is the first repeat.
        QCOMPARE(chat->messages.at(3).toolResults.at(0).output, repeated + QStringLiteral("result 1"));
        // One running call shows its label, not a count.
        QVERIFY(!engine.states.contains(BarState::loading(QStringLiteral("Running 2 tools\u2026"))));
    }

    // Each row lists the replies in order, the waits the engine must ask the clock for, the final
    // state, and one waiting text that must have been shown at some time. An empty text skips that
    // last check.
    void retries_data()
    {
        QTest::addColumn<QList<ScriptedReply>>("replies");
        QTest::addColumn<QList<std::chrono::milliseconds>>("expectedWaits");
        QTest::addColumn<BarState>("finalState");
        QTest::addColumn<QString>("waitingText");

        const ScriptedReply ok = answer(QStringLiteral("ok"));
        // The wait doubles with each retry: 2, 4, then 8 seconds. The text checked here is that of
        // the third wait.
        QTest::newRow("429 three times, then an answer")
            << QList<ScriptedReply>{failing(429), failing(429), failing(429), ok} << waits({2000, 4000, 8000})
            << BarState::done() << QStringLiteral("Rate limited \u2014 retrying in 8s\u2026");
        // Three retries are the limit, so the fourth failure becomes the error shown to the user
        // and causes no fourth wait.
        QTest::newRow("429 four times") << QList<ScriptedReply>{failing(429), failing(429), failing(429), failing(429)}
                                        << waits({2000, 4000, 8000})
                                        << BarState::error(
                                               QStringLiteral("Rate limit reached. Wait a moment and try again."))
                                        << QStringLiteral("Rate limited \u2014 retrying in 2s\u2026");
        // Both kinds of failure count towards the same retries. A lost connection waits 500 ms as
        // the first retry; the 503 is then the second and waits 4000 ms, not 2000.
        QTest::newRow("connection lost, then 503")
            << QList<ScriptedReply>{connectionLost(), failing(503), ok} << waits({500, 4000}) << BarState::done()
            << QStringLiteral("Reconnecting\u2026");
        // The queued answer would turn the state to done if a second request were sent, so the row
        // fails on any retry.
        QTest::newRow("501 is not retried")
            << QList<ScriptedReply>{failing(501), ok} << waits({})
            << BarState::error(QStringLiteral("API error (HTTP 501). Check your settings or try again.")) << QString();
        QTest::newRow("a failure after some text starts the call over")
            << QList<ScriptedReply>{ScriptedReply().text(QStringLiteral("par")).fail(ServiceError::badResponse(502)),
                                    ok}
            << waits({2000}) << BarState::done() << QStringLiteral("Service busy \u2014 retrying in 2s\u2026");
        // Each model call has three retries of its own.
        const ScriptedReply tool
            = ScriptedReply().toolCall(QStringLiteral("t"), QStringLiteral("get_datetime"), QStringLiteral("{}"));
        // The tool turn succeeds on the last permitted retry, and the next call starts again at
        // 2000 ms. Six waits for one question are therefore right, though no single call has more
        // than three.
        QTest::newRow("retries per model call")
            << QList<ScriptedReply>{failing(500), failing(500), failing(500), tool,
                                    failing(503), failing(503), failing(503), ok}
            << waits({2000, 4000, 8000, 2000, 4000, 8000}) << BarState::done() << QString();
    }

    // Plays one row and checks waits, final state and stored chat. The tool has no duration, so
    // the list of waits contains retries alone.
    void retries()
    {
        QFETCH(QList<ScriptedReply>, replies);
        QFETCH(QList<std::chrono::milliseconds>, expectedWaits);
        QFETCH(BarState, finalState);
        QFETCH(QString, waitingText);

        EngineHarness engine;
        engine.tools->define(QStringLiteral("get_datetime"), [](const QString &) { return QStringLiteral("noon"); });
        for (const ScriptedReply &reply : std::as_const(replies))
            engine.service->enqueue(reply);
        engine.ask(QStringLiteral("hello"));
        QVERIFY(engine.waitUntilIdle());

        QCOMPARE(engine.clock->requests(), expectedWaits);
        QCOMPARE(engine.viewModel->state(), finalState);
        if (!waitingText.isEmpty())
            QVERIFY(engine.states.contains(BarState::loading(waitingText)));
        const std::optional<ChatThread> chat = engine.savedChat(engine.activeChatId());
        QVERIFY(chat);
        const bool answered = finalState == BarState::done();
        // An error is shown but not stored: after a failed question, the question itself is the
        // last message of the chat.
        QCOMPARE(chat->messages.last().content, answered ? QStringLiteral("ok") : QStringLiteral("hello"));
        // Text from the failed attempt must be dropped before the retry streams, or "par" and "ok"
        // would be joined.
        if (answered)
            QVERIFY(!engine.states.contains(BarState::loading(QStringLiteral("parok"))));
    }

    // A question stopped while it waits to try again sends no further request.
    void aStoppedRetrySendsNothingMore()
    {
        EngineHarness engine;
        // With the clock held, the wait of 2 seconds cannot end by itself, so the question is
        // certain to be stopped in the middle of it.
        engine.clock->setHeld(true);
        engine.service->enqueue(failing(429));
        engine.service->enqueue(answer(QStringLiteral("too late")));
        engine.ask(QStringLiteral("hello"));
        QTRY_COMPARE(engine.clock->sleeping(), 1);
        QCOMPARE(engine.viewModel->state(),
                 BarState::loading(QStringLiteral("Rate limited \u2014 retrying in 2s\u2026")));

        engine.viewModel->stopGeneration();
        // The clock has not moved, so the sleeper can only go away because the stop cancelled its
        // wait.
        QTRY_COMPARE(engine.clock->sleeping(), 0);
        // Gives a request that wrongly went out late the time to be counted before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(engine.service->streamCount(), 1);
        QVERIFY(!engine.viewModel->isStreaming());
        // Nothing had been streamed when the stop came, so there is no answer to show or store and
        // the question stands alone in the chat.
        QCOMPARE(engine.viewModel->state(), BarState::empty());
        QCOMPARE(roles(*engine.savedChat(engine.activeChatId())), QStringList{QStringLiteral("user: hello")});
    }

    void stepLimit_data()
    {
        QTest::addColumn<QString>("lastReply");  // what the twentieth model call does
        QTest::addColumn<BarState>("finalState");
        QTest::newRow("calls tools again") << QStringLiteral("tools") << BarState::error(stepLimitError);
        QTest::newRow("answers") << QStringLiteral("answer") << BarState::done();
        QTest::newRow("returns nothing") << QStringLiteral("empty") << BarState::error(stepLimitError);
    }

    // At most twenty model calls per question; the tools of the twentieth still run and are
    // stored, an answer of the twentieth is kept.
    void stepLimit()
    {
        QFETCH(QString, lastReply);
        QFETCH(BarState, finalState);
        EngineHarness engine;
        engine.tools->define(QStringLiteral("calculate"), [](const QString &input) { return input; });
        // Calls are counted from 0, so 19 is the twentieth. With nothing queued, the fallback
        // serves all of them. Each call passes its own number as argument, since equal arguments
        // would be answered from the cache instead of running the tool.
        engine.service->setFallback([lastReply](int call) {
            if (call == 19 && lastReply == QLatin1String("answer"))
                return answer(QStringLiteral("Finally."));
            // Usage without text or calls still counts as an empty reply. On the twentieth call it
            // ends in the step limit error, not in the error for an empty answer.
            if (call == 19 && lastReply == QLatin1String("empty"))
                return ScriptedReply().usage(1, 1);
            return ScriptedReply().toolCall(QStringLiteral("c%1").arg(call), QStringLiteral("calculate"),
                                            QStringLiteral("{\"n\":%1}").arg(call));
        });
        engine.ask(QStringLiteral("loop"));
        QVERIFY(engine.waitUntilIdle());
        // Leaves time for a twenty-first call to show up in the count.
        QTest::qWait(20);

        QCOMPARE(engine.service->streamCount(), 20);
        QCOMPARE(engine.viewModel->state(), finalState);
        const std::optional<ChatThread> chat = engine.savedChat(engine.activeChatId());
        QVERIFY(chat);
        // The twentieth call adds a batch only if it calls tools. Each batch is two records, the
        // call and its result, after the one for the question: 1 + 2 * 20 = 41 with tools, 1 + 2 *
        // 19 + 1 = 40 with an answer, and 39 when it returns nothing.
        const int batches = lastReply == QLatin1String("tools") ? 20 : 19;
        QCOMPARE(chat->messages.size(), 1 + 2 * batches + (finalState == BarState::done() ? 1 : 0));
        if (finalState == BarState::done())
            QCOMPARE(chat->messages.last().content, QStringLiteral("Finally."));
        else
            QCOMPARE(chat->messages.last().toolResults.size(), 1);
    }

    // An empty reply gets a second chance only after tools have run. With no tools the first one
    // is final, after a single call; after tools one reminder is sent, and a second empty reply
    // ends the question at three calls.
    void emptyReplies_data()
    {
        QTest::addColumn<QList<ScriptedReply>>("replies");
        QTest::addColumn<BarState>("finalState");
        QTest::addColumn<int>("calls");
        const ScriptedReply tool
            = ScriptedReply().toolCall(QStringLiteral("t"), QStringLiteral("get_datetime"), QStringLiteral("{}"));
        QTest::newRow("nothing at first")
            << QList<ScriptedReply>{ScriptedReply()} << BarState::error(emptyAnswerError) << 1;
        // White space alone does not count as an answer.
        QTest::newRow("only white space")
            << QList<ScriptedReply>{answer(QStringLiteral(" \n\t"))} << BarState::error(emptyAnswerError) << 1;
        QTest::newRow("nothing after tools, then an answer")
            << QList<ScriptedReply>{tool, ScriptedReply(), answer(QStringLiteral("Noon."))} << BarState::done() << 3;
        QTest::newRow("nothing after tools, twice")
            << QList<ScriptedReply>{tool, ScriptedReply(), ScriptedReply()} << BarState::error(emptyAnswerError) << 3;
    }

    void emptyReplies()
    {
        QFETCH(QList<ScriptedReply>, replies);
        QFETCH(BarState, finalState);
        QFETCH(int, calls);
        EngineHarness engine;
        engine.tools->define(QStringLiteral("get_datetime"), [](const QString &) { return QStringLiteral("noon"); });
        for (const ScriptedReply &reply : std::as_const(replies))
            engine.service->enqueue(reply);
        engine.ask(QStringLiteral("time?"));
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(engine.viewModel->state(), finalState);
        QCOMPARE(engine.service->streamCount(), calls);
        // Three calls occur just in the rows with a tool, where the third request is the one that
        // carries the reminder.
        if (calls == 3) {
            // The reminder follows the tool results; the empty reply itself is not sent back.
            const QList<ChatMessage> third = engine.service->requests().at(2).messages;
            QCOMPARE(describeMessages(third.mid(third.size() - 2)),
                     (QStringList{QStringLiteral("tool t: noon"),
                                  QStringLiteral("user: Answer my question now, using the tool results above.")}));
        }
    }

    // Crosses two points of interruption with three ways to leave the chat, which makes six rows.
    void switchingChatsWhileAnAnswerRunsLeavesBothIntact_data()
    {
        QTest::addColumn<bool>("duringTool");
        QTest::addColumn<QString>("how");
        for (const bool duringTool : {false, true}) {
            const char *when = duringTool ? "while a tool runs" : "while text streams";
            QTest::addRow("%s, to a saved chat", when) << duringTool << QStringLiteral("switch");
            QTest::addRow("%s, to a new chat", when) << duringTool << QStringLiteral("new");
            // The chat store opens another chat without the view model asking.
            QTest::addRow("%s, opened elsewhere", when) << duringTool << QStringLiteral("elsewhere");
        }
    }

    // Finishes one chat, leaves a second in the middle of its answer, and then checks both as
    // stored. The interrupted work is let go only after the switch, so anything it still writes
    // would show up in one of them.
    void switchingChatsWhileAnAnswerRunsLeavesBothIntact()
    {
        QFETCH(bool, duringTool);
        QFETCH(QString, how);
        EngineHarness engine;
        engine.tools->define(
            QStringLiteral("web_fetch"), [](const QString &) { return QStringLiteral("page"); }, 5s);

        engine.service->enqueue(answer(QStringLiteral("First answer.")));
        engine.ask(QStringLiteral("first question"));
        QVERIFY(engine.waitUntilIdle());
        const QUuid first = engine.activeChatId();

        engine.viewModel->startNewChat(false);
        // Held only now, after the first answer is complete. From here on, the tool of 5 seconds
        // stays asleep until the clock is advanced.
        engine.clock->setHeld(true);
        if (duringTool) {
            engine.service->enqueue(
                ScriptedReply().toolCall(QStringLiteral("f"), QStringLiteral("web_fetch"), QStringLiteral("{}")));
        } else {
            engine.service->enqueue(
                ScriptedReply().text(QStringLiteral("Half an ")).hold().text(QStringLiteral("answer.")));
        }
        // Bait for a wrong extra request: if the stopped question went on after its tool, it would
        // take this reply and raise the stream count.
        engine.service->enqueue(answer(QStringLiteral("never asked for")));
        engine.ask(QStringLiteral("second question"));
        const QUuid second = engine.activeChatId();
        QVERIFY(second != first);
        // The switch has to hit running work, so the test first waits until the tool sleeps or the
        // stream is held after "Half an ".
        if (duringTool)
            QTRY_COMPARE(engine.clock->sleeping(), 1);
        else
            QTRY_COMPARE(engine.service->holdingCount(), 1);

        if (how == QLatin1String("new")) {
            engine.viewModel->startNewChat(false);
            QCOMPARE(engine.viewModel->state(), BarState::empty());
        } else {
            if (how == QLatin1String("switch"))
                engine.viewModel->switchToThread(first);
            else
                engine.threads.loadThread(first);
            // Waited for rather than checked at once, as the other chat may become active only
            // after the call has returned. Its finished answer then sets the state to done.
            QTRY_COMPARE(engine.activeChatId(), first);
            QCOMPARE(engine.viewModel->state(), BarState::done());
        }
        QVERIFY(!engine.viewModel->isStreaming());

        // The text streamed so far stays in its chat, as a stopped answer; what was still under way
        // ends without writing anywhere.
        engine.service->release();
        engine.clock->advance();
        QTest::qWait(50);
        // One call for each question; the queued third reply is untouched.
        QCOMPARE(engine.service->streamCount(), 1 + 1);
        QCOMPARE(roles(*engine.savedChat(first)),
                 (QStringList{QStringLiteral("user: first question"), QStringLiteral("assistant: First answer.")}));
        QStringList secondChat{QStringLiteral("user: second question")};
        if (duringTool) {
            // A call whose tool was cut off gets a result that says "[cancelled]", so the stored
            // chat holds no call without a result.
            secondChat << QStringLiteral("assistant:  call f")
                       << QStringLiteral("assistant: [web_fetch] result f=[cancelled]");
        } else {
            // Also when a chat opened from elsewhere replaced it before the stop.
            secondChat << QStringLiteral("assistant: Half an ");
        }
        QCOMPARE(roles(*engine.savedChat(second)), secondChat);
        // Two entries mean the streaming case, because the tool case has three. The half answer is
        // marked as stopped so that it can be told from a complete one.
        if (secondChat.size() == 2)
            QVERIFY(engine.savedChat(second)->messages.constLast().stopped);
        // The chat now in front is as it was: a new one is empty, and the first has just its
        // question and answer.
        QCOMPARE(engine.threads.activeThread()->messages.size(), how == QLatin1String("new") ? 0 : 2);
    }

    // The answer is on screen while its grounding is checked: whatever comes then, it stays in
    // the chat it was asked in, ahead of what follows there, without the verdict.
    void anAnswerShownDuringItsCheckIsStoredInItsChat_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another question") << QStringLiteral("question");
        QTest::newRow("a switch to a saved chat") << QStringLiteral("switch");
        QTest::newRow("a new chat") << QStringLiteral("new");
        QTest::newRow("a chat opened elsewhere") << QStringLiteral("elsewhere");
    }
    // Brings the engine to the point where the answer is complete and visible but its check cannot
    // run, since the pool is gated. Then the row's event happens, the gate opens, and the late
    // verdict must leave no trace in the file.
    void anAnswerShownDuringItsCheckIsStoredInItsChat()
    {
        QFETCH(QString, how);
        EngineHarness engine;
        engine.service->enqueue(answer(QStringLiteral("Other answer.")));
        engine.ask(QStringLiteral("other question"));
        QVERIFY(engine.waitUntilIdle());
        const QUuid other = engine.activeChatId();
        engine.viewModel->startNewChat(false);

        // The answer is shown and held at its end; only then is the pool gated, since the
        // question's preparation runs there too.
        engine.service->enqueue(answer(QStringLiteral("Shown answer.")).hold());
        engine.ask(QStringLiteral("checked question"));
        const QUuid asked = engine.activeChatId();
        QTRY_COMPARE(engine.viewModel->state(), BarState::loading(QStringLiteral("Shown answer.")));
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        // Blocks the pool from here until gate.open(). Releasing the stream afterwards lets the
        // answer end while the check has to wait.
        PoolGate gate;
        engine.service->release();
        // The stream has ended, so whatever keeps the engine busy after this is no longer the
        // model call.
        QTRY_COMPARE(engine.service->playingCount(), 0);
        QTest::qWait(50);
        QVERIFY(engine.viewModel->isStreaming());  // the check is still waiting

        QStringList expected{QStringLiteral("user: checked question"), QStringLiteral("assistant: Shown answer.")};
        if (how == QLatin1String("question")) {
            engine.service->enqueue(answer(QStringLiteral("Next answer.")));
            // Asked while the check still waits, and in the same chat, so the shown answer has to
            // be stored ahead of this question.
            engine.ask(QStringLiteral("next question"));
            QCOMPARE(engine.activeChatId(), asked);
            expected << QStringLiteral("user: next question") << QStringLiteral("assistant: Next answer.");
        } else if (how == QLatin1String("new")) {
            engine.viewModel->startNewChat(false);
            QVERIFY(engine.activeChatId() != asked);
        } else {
            if (how == QLatin1String("switch"))
                engine.viewModel->switchToThread(other);
            else
                engine.threads.loadThread(other);
            QTRY_COMPARE(engine.activeChatId(), other);
        }
        gate.open();
        QVERIFY(engine.waitUntilIdle());
        QTest::qWait(50);
        if (how == QLatin1String("question")) {
            // The next question was sent with the shown answer before it.
            const QList<ChatMessage> &sent = engine.service->requests().last().messages;
            // The last message is the new question, so the one before it must be the answer whose
            // check was cut short.
            QCOMPARE(sent.at(sent.size() - 2).content, QStringLiteral("Shown answer."));
        }

        QCOMPARE(roles(*engine.savedChat(asked)), expected);
        // Index 1 is the shown answer. It has its model name like any finished answer, but no
        // grounding, though the check could have run to its end once the gate was open.
        const QJsonObject shown = storedMessagesJson(asked).at(1).toObject();
        QCOMPARE(shown.value(QLatin1String("model")).toString(), QStringLiteral("scripted-model"));
        QVERIFY(!shown.contains(QLatin1String("grounding")));
        QCOMPARE(roles(*engine.savedChat(other)),
                 (QStringList{QStringLiteral("user: other question"), QStringLiteral("assistant: Other answer.")}));
        if (how != QLatin1String("question"))
            QVERIFY(!engine.viewModel->isStreaming());
    }

    // However long the chat, the question goes out with its first message, a summary within its
    // budget that says how much it left out, and the last messages.
    void aQuestionInAVeryLongChatSendsABoundedRequest()
    {
        EngineHarness engine;
        ChatThread chat = ChatThread::make();
        for (int i = 0; i < 20000; ++i) {
            // Ten copies of the sentence make 350 to 390 characters a message, more than seven
            // million for the chat. Sending it whole would go far beyond the budget checked below.
            const QString text = QStringLiteral("Message %1 of a long planning chat. ").arg(i).repeated(10);
            // Even numbers are the user and odd ones the assistant, so the chat ends with an
            // assistant message and the new question follows in turn.
            chat.messages.append(
                StoredMessage::make(i % 2 ? StoredMessage::Role::Assistant : StoredMessage::Role::User, text));
        }
        engine.threads.save(chat);
        engine.threads.setActiveThread(chat);
        engine.service->enqueue(answer(QStringLiteral("Here is where we stand.")));
        engine.ask(QStringLiteral("Where do we stand?"));
        QVERIFY(engine.waitUntilIdle());

        const QList<ChatMessage> &sent = engine.service->requests().first().messages;
        qsizetype characters = 0;
        for (const ChatMessage &message : sent.mid(1))  // after the system prompt
            characters += message.content.size();
        // The limit allows for the summary on top of the budget for the messages. On failure the
        // actual size is printed.
        QVERIFY2(characters < HistoryCompaction::maximumCharacters + HistoryCompaction::summaryCharacters,
                 qPrintable(QString::number(characters)));
        // System prompt, first message, summary, and the last twelve messages, where the new
        // question is one of the twelve: 15 in all. The summary is therefore at index 2.
        QCOMPARE(sent.size(), 1 + 1 + 1 + 12);
        const QString summary = sent.at(2).content;
        QVERIFY(summary.startsWith(QStringLiteral("[Earlier conversation summary]\n")));
        QVERIFY(summary.endsWith(QStringLiteral(" earlier messages left out)")));
        QCOMPARE(sent.last().content, QStringLiteral("Where do we stand?"));
        // Shortening applies to the request alone. The stored chat keeps its 20000 messages and
        // gains the question and the answer.
        QCOMPARE(roles(*engine.savedChat(chat.id)).size(), 20000 + 2);
    }

    // Compatible servers end a tool turn with "stop" as well: the calls of the stream still run,
    // and the answer follows from their results.
    void anOpenAIStyleToolTurnEndingWithStopRunsItsTools()
    {
        // Keeps requests to the local server from going through a proxy set up on the machine. The
        // setting holds for the whole process, not just for this test.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        FakeHttpServer server;
        // The call arrives in fragments: the first event brings id and name with empty arguments,
        // the second only arguments, and index 0 ties them together. The last event ends the turn
        // with "stop", so the engine has to go by the calls it collected and not by the finish
        // reason.
        server.enqueue(FakeResponse::stream(
            {QByteArray("data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"id\":\"call_1\","
                        "\"type\":\"function\",\"function\":{\"name\":\"web_fetch\",\"arguments\":\"\"}}]},"
                        "\"finish_reason\":null}]}\n\n"),
             QByteArray(
                 "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":0,\"function\":{"
                 "\"arguments\":\"{\\\"url\\\":\\\"https://example.org\\\"}\"}}]},\"finish_reason\":null}]}\n\n"),
             QByteArray("data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n")}));
        server.enqueue(
            FakeResponse::stream({QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"The page says hello.\"},"
                                             "\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n")}));
        // Uses the real service against the local server in place of the scripted one, so requests
        // are inspected as the HTTP bodies the server received.
        EngineHarness engine(std::make_shared<OpenAICompatibleService>(
            QStringLiteral("sk-test"), server.baseUrl(), QStringLiteral("gpt-test"), QStringLiteral("gpt-test")));
        engine.tools->define(QStringLiteral("web_fetch"), [](const QString &) { return QStringLiteral("hello"); });

        engine.ask(QStringLiteral("What does the page say?"));
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(engine.viewModel->state(), BarState::done());
        QCOMPARE(engine.tools->runs(QStringLiteral("web_fetch")), 1);
        QCOMPARE(
            roles(*engine.savedChat(engine.activeChatId())),
            (QStringList{QStringLiteral("user: What does the page say?"), QStringLiteral("assistant:  call call_1"),
                         QStringLiteral("assistant: [web_fetch] result call_1=hello"),
                         QStringLiteral("assistant: The page says hello.")}));
        // The second request carried the call and its result.
        QCOMPARE(server.requests().size(), 2);
        // Checks the format on the wire: a tool message must name the id of the call it answers,
        // here the one put together from the stream.
        const QJsonArray sent
            = QJsonDocument::fromJson(server.requests().at(1).body).object().value(QLatin1String("messages")).toArray();
        const QJsonObject result = sent.last().toObject();
        QCOMPARE(result.value(QLatin1String("role")).toString(), QStringLiteral("tool"));
        QCOMPARE(result.value(QLatin1String("tool_call_id")).toString(), QStringLiteral("call_1"));
        QCOMPARE(result.value(QLatin1String("content")).toString(), QStringLiteral("hello"));
    }

    // Deleting the chat of a running answer stops it, and nothing brings the chat back.
    void aDeletedChatStaysDeleted()
    {
        EngineHarness engine;
        engine.clock->setHeld(true);
        engine.tools->define(
            QStringLiteral("web_fetch"), [](const QString &) { return QStringLiteral("page"); }, 5s);
        engine.service->enqueue(
            ScriptedReply().toolCall(QStringLiteral("f"), QStringLiteral("web_fetch"), QStringLiteral("{}")));
        engine.ask(QStringLiteral("doomed"));
        const QUuid chat = engine.activeChatId();
        // The tool must be running when the chat is deleted, as its late result is what could
        // write the chat again.
        QTRY_COMPARE(engine.clock->sleeping(), 1);
        engine.threads.deleteThread(chat);
        // Checked without waiting: the deletion itself has to stop the answer before it returns.
        QVERIFY(!engine.viewModel->isStreaming());
        // Lets the tool's 5 seconds pass, so that a result not properly cancelled would be
        // delivered now, after the deletion.
        engine.clock->advance();
        QTest::qWait(50);
        // Both places are checked, the saved chat and the index, since a late save could restore
        // either one.
        QVERIFY(!engine.savedChat(chat));
        QVERIFY(std::none_of(engine.threads.index().cbegin(), engine.threads.index().cend(),
                             [&](const ThreadIndexEntry &entry) { return entry.id == chat; }));
    }

    // A new question stops the answer still running for the previous one.
    void aNewQuestionStopsThePreviousAnswer()
    {
        EngineHarness engine;
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("old")).hold().text(QStringLiteral(" answer")));
        engine.service->enqueue(answer(QStringLiteral("new answer")));
        engine.ask(QStringLiteral("old question"));
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        // Asked while the old stream is held after "old". The text shown so far is stored as the
        // old question's answer, ahead of the new question.
        engine.ask(QStringLiteral("new question"));
        QVERIFY(engine.waitUntilIdle());
        // Frees the rest of the old stream only after the new answer is complete. The piece "
        // answer" must then be added neither to the old message nor to the new one.
        engine.service->release();
        QTest::qWait(50);
        QCOMPARE(roles(*engine.savedChat(engine.activeChatId())),
                 (QStringList{QStringLiteral("user: old question"), QStringLiteral("assistant: old"),
                              QStringLiteral("user: new question"), QStringLiteral("assistant: new answer")}));
        QCOMPARE(engine.viewModel->state(), BarState::done());
    }

    // A notification is due if the application is not active or the panel is in the background.
    // The lengths lie around the limit of 200 characters for the body: 200 still fits, 201 is cut.
    void notification_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("posted");
        QTest::newRow("in front") << true << false << 10 << false;
        QTest::newRow("another application in front") << false << false << 200 << true;
        QTest::newRow("panel hidden while streaming") << true << true << 201 << true;
    }

    void notification()
    {
        QFETCH(bool, active);
        QFETCH(bool, inBackground);
        QFETCH(int, length);
        QFETCH(bool, posted);
        EngineHarness engine;
        engine.applicationActive = active;
        // The emoji is one character but two UTF-16 units. At length 200 the text is 199 letters
        // and the emoji, 201 units, and must still appear whole, so the limit has to count
        // characters rather than QString::size().
        const QString text = QString(length - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600");
        engine.service->enqueue(answer(text));
        engine.ask(QStringLiteral("q"));
        // Set after the question, while the answer is running, as when the user hides the panel
        // during streaming.
        engine.viewModel->setIsInBackground(inBackground);
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(engine.notifications.size(), posted ? 1 : 0);
        // The end of an answer clears the flag, whether or not a notification was posted.
        QVERIFY(!engine.viewModel->isInBackground());
        // Without a notification the list is empty, and first() must not be called on it.
        if (!posted)
            return;
        QCOMPARE(engine.notifications.first().title, QStringLiteral("Velnora"));
        QCOMPARE(engine.notifications.first().responseText, text);
        // At length 201 the 200 letters remain and the emoji gives way to an ellipsis, which comes
        // on top of the 200. The full text is still passed along in responseText.
        QCOMPARE(engine.notifications.first().body,
                 length <= 200 ? text : QString(200, QLatin1Char('a')) + QStringLiteral("\u2026"));
    }
};

// Supplies main() with an application object and runs the slots. As the class with Q_OBJECT is
// defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestAnswerLoop)
#include "tst_answerloop.moc"
