/*
 * Checks the list model behind a chat transcript: which row each stored message becomes, which
 * live row follows the bar's state, and which change signals it sends. A test makes a chat active
 * in the harness's store, or queues a scripted reply and asks a question, then reads the rows back
 * through the item-model roles. Replies are queued before the question that uses them. Signal
 * spies are made only after the setup, so that its own signals don't enter the counts.
 */
#include "chattranscriptmodel.h"
#include "engineharness.h"
#include "serviceerror.h"
#include "uitestsetup.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

StoredMessage message(StoredMessage::Role role, const QString &content)
{
    return StoredMessage::make(role, content);
}

// An assistant message without text whose single call makes it a "toolActivity" row. The call has
// no arguments, and rowsByMessageKind expects its summary to end in a dash.
StoredMessage toolCallMessage()
{
    StoredMessage stored = message(StoredMessage::Role::Assistant, QString());
    ToolCall call;
    call.id = QStringLiteral("call-1");
    call.name = QStringLiteral("web_search");
    stored.toolCalls.append(call);
    return stored;
}

// The result has the User role and the id "call-1" of the call in toolCallMessage(). It must come
// out as a "hidden" row, not as a question.
StoredMessage toolResultMessage()
{
    StoredMessage stored = message(StoredMessage::Role::User, QString());
    ToolResult result;
    result.toolCallId = QStringLiteral("call-1");
    result.output = QStringLiteral("results");
    stored.toolResults.append(result);
    return stored;
}

// Each call starts from a new ChatThread, so two chats made here count as different chats to the
// model. A test of changes within one chat has to edit and pass on the same object.
ChatThread chatWith(const QList<StoredMessage> &messages)
{
    ChatThread chat = ChatThread::make();
    chat.messages = messages;
    return chat;
}

// The kinds of all rows in order, a live row included; comparing the whole list checks the row
// count as well.
QStringList kinds(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row, 0).data(ChatTranscriptModel::KindRole).toString());
    return list;
}

// One flag for each row, so that a comparison also catches actions shown on a row that should have
// none.
QList<bool> actionFlags(const QAbstractItemModel &model)
{
    QList<bool> list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row, 0).data(ChatTranscriptModel::ShowActionsRole).toBool());
    return list;
}

// Every change the model announced, by kind.
struct ChangeLog {
    // The spies record from here on: make the log once the model has its chat, or the signals of
    // the setup are counted too.
    explicit ChangeLog(QAbstractItemModel &model)
        : resets(&model, &QAbstractItemModel::modelReset),
          inserts(&model, &QAbstractItemModel::rowsInserted),
          removes(&model, &QAbstractItemModel::rowsRemoved),
          changes(&model, &QAbstractItemModel::dataChanged)
    {}

    // Forgets what was recorded but stays connected, so a test can look at its next phase alone.
    void clear()
    {
        resets.clear();
        inserts.clear();
        removes.clear();
        changes.clear();
    }
    // The rows that dataChanged named, first to last of each signal.
    QList<int> changedRows() const
    {
        QList<int> rows;
        for (const QList<QVariant> &args : changes) {
            const auto first = args.at(0).toModelIndex();
            const auto last = args.at(1).toModelIndex();
            // Both ends belong to the range: a signal for rows 1 to 3 adds 1, 2, 3. Repeats are
            // kept, so two signals for row 1 give 1, 1.
            for (int row = first.row(); row <= last.row(); ++row)
                rows.append(row);
        }
        return rows;
    }

    QSignalSpy resets;
    QSignalSpy inserts;
    QSignalSpy removes;
    QSignalSpy changes;
};

}  // namespace

// There are no fields to share: a test that needs a harness and a model makes its own as locals.
// The harness comes first, so the model is destroyed before the store and view model it was given.
class TestChatTranscriptModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, ahead of all the tests, so the setup is in place before the first
    // harness is made.
    void initTestCase()
    {
        prepareUiTests();
    }

    // Stops the turn before its first text, checks the rows, then lets it run to the end and
    // checks which signals the rest of it caused.
    void aStreamedAnswerChangesOnlyTheLiveRow()
    {
        EngineHarness engine;
        ChatTranscriptModel model;
        // Checks the model's consistency whenever it signals a change, and reports a breach as a
        // failure of the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThreadStore(&engine.threads);
        model.setViewModel(engine.viewModel.get());
        engine.threads.setActiveThread(ChatThread::make());
        ChangeLog log(model);

        // hold() comes before the texts, so the reply waits with nothing streamed and the dots can
        // be seen.
        engine.service->enqueue(ScriptedReply()
                                    .hold()
                                    .text(QStringLiteral("Hel"))
                                    .text(QStringLiteral("lo"))
                                    .text(QStringLiteral(" there"))
                                    .turnComplete());
        engine.ask(QStringLiteral("Hi?"));
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        // The question is stored (one row) and the dots wait after it.
        QCOMPARE(kinds(model), (QStringList{QStringLiteral("message"), QStringLiteral("thinking")}));
        // The question and the dots came in as separate inserts.
        QCOMPARE(log.inserts.size(), 2);
        QCOMPARE(model.showsEmptyState(), false);
        log.clear();

        QSignalSpy live(&model, &ChatTranscriptModel::liveTextChanged);
        engine.service->release();
        QVERIFY(engine.waitUntilIdle());

        // The three deltas changed the live text, not the rows: the live row changed only its
        // kind (the dots turning into text, and back as the turn ended), and the answer came in
        // as one row.
        QCOMPARE(log.resets.size(), 0);
        // The parentheses make a list of that many ones: two signals must give 1, 1, and none an
        // empty list. A signal that spans several rows or names another row fails.
        QCOMPARE(log.changedRows(), QList<int>(log.changes.size(), 1));
        QVERIFY(log.changes.size() <= 2);
        // At least one signal for each of the three texts; more are allowed.
        QCOMPARE(live.size() >= 3, true);
        QCOMPARE(log.inserts.size(), 1);
        // The live row goes as the stored answer comes, so there are two rows again.
        QCOMPARE(log.removes.size(), 1);
        QCOMPARE(kinds(model), (QStringList{QStringLiteral("message"), QStringLiteral("message")}));
        QCOMPARE(model.index(1, 0).data(ChatTranscriptModel::TextRole).toString(), QStringLiteral("Hello there"));
        QCOMPARE(model.index(1, 0).data(ChatTranscriptModel::MessageRoleRole).toString(), QStringLiteral("assistant"));
        QCOMPARE(actionFlags(model), (QList<bool>{false, true}));
        QCOMPARE(model.messageCount(), 2);
    }

    void liveRowFollowsTheState_data()
    {
        QTest::addColumn<BarState>("state");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading without text") << BarState::loading() << QStringLiteral("thinking") << QString();
        // A streaming row carries no text of its own: the transcript's liveText holds it.
        QTest::newRow("streamed text") << BarState::loading(QStringLiteral("An answer")) << QStringLiteral("streaming")
                                       << QString();
        // A tool's label arrives as loading text, just as an answer does, so both give the same
        // kind.
        QTest::newRow("tool label") << BarState::loading(QStringLiteral("Searching the web"))
                                    << QStringLiteral("streaming") << QString();
        QTest::newRow("error") << BarState::error(QStringLiteral("The server refused")) << QStringLiteral("error")
                               << QStringLiteral("The server refused");
        // This state and the two after it have no live row, which shows as an empty kind name.
        QTest::newRow("done") << BarState::done() << QString() << QString();
        QTest::newRow("empty") << BarState::empty() << QString() << QString();
        QTest::newRow("with context") << BarState::withContext(QStringLiteral("ctx")) << QString() << QString();
    }

    // LiveRow::from() works from the state alone, so neither a model nor a harness is needed.
    void liveRowFollowsTheState()
    {
        QFETCH(BarState, state);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const LiveRow row = LiveRow::from(state);
        QCOMPARE(LiveRow::kindName(row.kind), kind);
        QCOMPARE(row.text, text);
    }

    // The model gets no view model here, so no live row is added and the five messages give
    // exactly five rows.
    void rowsByMessageKind()
    {
        EngineHarness engine;
        ChatTranscriptModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThreadStore(&engine.threads);
        StoredMessage question = message(StoredMessage::Role::User, QStringLiteral("<b>not bold</b>"));
        question.attachmentNames = {QStringLiteral("notes.txt")};
        question.contextText = QStringLiteral("picked text");
        engine.threads.setActiveThread(chatWith({question, toolCallMessage(), toolResultMessage(),
                                                 message(StoredMessage::Role::Assistant, QStringLiteral("Answer")),
                                                 message(StoredMessage::Role::System, QStringLiteral("Skill on"))}));

        QCOMPARE(kinds(model),
                 (QStringList{QStringLiteral("message"), QStringLiteral("toolActivity"), QStringLiteral("hidden"),
                              QStringLiteral("message"), QStringLiteral("message")}));
        const QModelIndex first = model.index(0, 0);
        // Text is handed on as written; the views show it as plain text.
        QCOMPARE(first.data(ChatTranscriptModel::TextRole).toString(), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(first.data(ChatTranscriptModel::AttachmentNamesRole).toStringList(),
                 QStringList{QStringLiteral("notes.txt")});
        QCOMPARE(first.data(ChatTranscriptModel::ContextTextRole).toString(), QStringLiteral("picked text"));
        QCOMPARE(model.index(1, 0).data(ChatTranscriptModel::ToolSummariesRole).toStringList(),
                 QStringList{QStringLiteral("Searched web: \u2014")});
        // The details keep the tool's name as the call has it, while the summary words it for the
        // reader.
        QCOMPARE(model.index(1, 0).data(ChatTranscriptModel::ToolDetailsRole).toStringList(),
                 QStringList{QStringLiteral("web_search")});
        QCOMPARE(model.index(4, 0).data(ChatTranscriptModel::MessageRoleRole).toString(), QStringLiteral("system"));
        // The hidden row counts too.
        QCOMPARE(model.messageCount(), 5);
    }

    // The action row belongs to the last stored answer, and only while the bar is done.
    void actionsOnTheLastAnswerOnly_data()
    {
        QTest::addColumn<QList<StoredMessage>>("messages");
        QTest::addColumn<int>("reached");  // BarState::Kind
        // The row that shows the actions, or -1 for none.
        QTest::addColumn<int>("actionRow");
        const StoredMessage q = message(StoredMessage::Role::User, QStringLiteral("q"));
        const StoredMessage a = message(StoredMessage::Role::Assistant, QStringLiteral("a"));
        const StoredMessage a2 = message(StoredMessage::Role::Assistant, QStringLiteral("a2"));
        const int done = int(BarState::Kind::Done);
        // Only a2 in row 3 has actions; the earlier answer in row 1 has none.
        QTest::newRow("answer last, done") << QList<StoredMessage>{q, a, q, a2} << done << 3;
        QTest::newRow("answer last, loading") << QList<StoredMessage>{q, a} << int(BarState::Kind::Loading) << -1;
        QTest::newRow("answer last, error") << QList<StoredMessage>{q, a} << int(BarState::Kind::Error) << -1;
        QTest::newRow("question last, done") << QList<StoredMessage>{q, a, q} << done << -1;
        // A tool call has the assistant's role too, but doesn't count as an answer.
        QTest::newRow("tool row last, done") << QList<StoredMessage>{q, toolCallMessage()} << done << -1;
    }

    // Opens the stored chat, brings the bar to the wanted state and compares the flags of all
    // rows.
    void actionsOnTheLastAnswerOnly()
    {
        QFETCH(QList<StoredMessage>, messages);
        QFETCH(int, reached);
        QFETCH(int, actionRow);

        EngineHarness engine;
        ChatTranscriptModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThreadStore(&engine.threads);
        model.setViewModel(engine.viewModel.get());
        const ChatThread chat = chatWith(messages);
        // switchToThread() gets only an id, so the chat has to be in the store first.
        engine.threads.save(chat);
        engine.viewModel->switchToThread(chat.id);
        QTRY_COMPARE(model.threadId(), chat.id.toString(QUuid::WithoutBraces));
        switch (BarState::Kind(reached)) {
        case BarState::Kind::Loading:
            // The hold is never released, so the bar is still loading when the flags are read.
            engine.service->enqueue(ScriptedReply().hold());
            engine.ask(QStringLiteral("again"));
            break;
        case BarState::Kind::Error:
            engine.service->enqueue(ScriptedReply().fail(ServiceError::badResponse(400)));
            engine.ask(QStringLiteral("again"));
            QVERIFY(engine.waitUntilIdle());
            break;
        // Done needs no request: opening the chat has to lead there, which the next check
        // confirms.
        default:
            break;
        }
        QCOMPARE(int(engine.viewModel->state().kind()), reached);
        // Sized by the model, as asking again adds rows to those of the test data. For "answer
        // last, done" the list is false, false, false, true.
        QList<bool> expected(model.rowCount(), false);
        if (actionRow >= 0)
            expected[actionRow] = true;
        QCOMPARE(actionFlags(model), expected);
    }

    // Sets the same chat active again after each edit. The log is never cleared, so each count
    // covers all the steps up to that point.
    void theSameChatChangesOnlyWhatDiffers()
    {
        EngineHarness engine;
        ChatTranscriptModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThreadStore(&engine.threads);
        const StoredMessage q = message(StoredMessage::Role::User, QStringLiteral("q"));
        const StoredMessage a = message(StoredMessage::Role::Assistant, QStringLiteral("a"));
        ChatThread chat = chatWith({q, a});
        engine.threads.setActiveThread(chat);
        ChangeLog log(model);
        QSignalSpy counts(&model, &ChatTranscriptModel::messageCountChanged);

        // Follow-ups stored with the answer, a new title: nothing that a row shows.
        chat.messages[1].followUpSuggestions = QStringList{QStringLiteral("More?")};
        chat.title = QStringLiteral("Renamed");
        engine.threads.setActiveThread(chat);
        QCOMPARE(log.changes.size(), 0);

        // The answer's text changes: that row alone.
        chat.messages[1].content = QStringLiteral("a, corrected");
        engine.threads.setActiveThread(chat);
        qDebug() << log.changedRows() << log.changes.size();
        QCOMPARE(log.changedRows(), QList<int>{1});

        // Two messages more: one insert of two rows.
        chat.messages.append(message(StoredMessage::Role::User, QStringLiteral("q2")));
        chat.messages.append(message(StoredMessage::Role::Assistant, QStringLiteral("a2")));
        engine.threads.setActiveThread(chat);
        QCOMPARE(log.inserts.size(), 1);
        // The arguments of rowsInserted are parent, first and last: the new rows are 2 and 3.
        QCOMPARE(log.inserts.at(0).at(1).toInt(), 2);
        QCOMPARE(log.inserts.at(0).at(2).toInt(), 3);

        // Messages taken away: removed, never a reset.
        chat.messages.remove(2, 2);
        engine.threads.setActiveThread(chat);
        QCOMPARE(log.removes.size(), 1);
        QCOMPARE(log.resets.size(), 0);
        // From 2 to 4 messages and back to 2; the edits of title and text didn't signal a count.
        QCOMPARE(counts.size(), 2);
        QCOMPARE(model.rowCount(), 2);
    }

    // A chat with another id replaces the rows in one reset, where an edit of the same chat gives
    // single changes.
    void anotherChatResetsTheList()
    {
        EngineHarness engine;
        ChatTranscriptModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThreadStore(&engine.threads);
        engine.threads.setActiveThread(chatWith({message(StoredMessage::Role::User, QStringLiteral("one"))}));
        QSignalSpy ids(&model, &ChatTranscriptModel::threadIdChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        const ChatThread other = chatWith({message(StoredMessage::Role::User, QStringLiteral("two")),
                                           message(StoredMessage::Role::Assistant, QStringLiteral("three"))});
        engine.threads.setActiveThread(other);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(model.threadId(), other.id.toString(QUuid::WithoutBraces));
        QCOMPARE(model.rowCount(), 2);

        // Without an active chat the rows and the id are gone and the empty state shows.
        engine.threads.setActiveThread(std::nullopt);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.threadId().isEmpty());
        QVERIFY(model.showsEmptyState());
    }

    // The question stays as a row and the error follows it as the live row. Its text must not be
    // empty, but the wording is left open.
    void aRefusedRequestEndsInTheErrorRow()
    {
        EngineHarness engine;
        ChatTranscriptModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThreadStore(&engine.threads);
        model.setViewModel(engine.viewModel.get());
        engine.service->enqueue(ScriptedReply().fail(ServiceError::badResponse(400)));
        engine.ask(QStringLiteral("Will this work?"));
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(kinds(model), (QStringList{QStringLiteral("message"), QStringLiteral("error")}));
        QVERIFY(!model.index(1, 0).data(ChatTranscriptModel::TextRole).toString().isEmpty());
        QVERIFY(model.liveText().isEmpty());
    }
};

// Runs with an event loop, which the waits need, but without a GUI: the model is read directly and
// no view is made.
QTEST_GUILESS_MAIN(TestChatTranscriptModel)
#include "tst_chattranscriptmodel.moc"
