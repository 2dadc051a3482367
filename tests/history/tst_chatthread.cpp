/*
 * Checks that chats, their messages and the chat index survive the way to JSON and back, that
 * malformed input is refused as a whole, and that a chat gets its title from the first question.
 * Most cases start from a message with only the required keys, alter it and wrap it with chatWith,
 * so a failing row points at what it altered. Reading gives an optional that is empty on refusal;
 * writing goes through the toJson overloads. The tests share no state and can run in any order.
 */
#include "anycodable.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "testdata.h"
#include "threadindexentry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

namespace {

// Bytes that do not parse give an empty object without a word. The one caller has already had
// ChatThread read the same bytes.
QJsonObject parse(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// For JSON literals in the data rows. A mistyped literal ends the program, because an empty object
// could go unnoticed: in optionalValuesRoundTrip the grounding key would then be missing on both
// sides and compare equal. Only syntax is checked, so a literal holding an array would still give
// an empty object.
QJsonObject object(const char *json)
{
    QJsonParseError error;
    const QJsonObject result = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json);
    return result;
}

// A message object with only the required keys, then `changes` applied.
QJsonObject minimalMessage(const QJsonObject &changes = {})
{
    QJsonObject message{
        {QStringLiteral("id"), QStringLiteral("0B3A5F2E-1C4D-4E6F-8A9B-0C1D2E3F4A5B")},
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), QStringLiteral("Hello")},
        {QStringLiteral("timestamp"), QStringLiteral("2026-03-01T09:00:00Z")},
    };
    // insert() replaces a key that is already there, so {"role": "tool"} takes the place of
    // "user".
    for (auto it = changes.begin(); it != changes.end(); ++it)
        message.insert(it.key(), it.value());
    return message;
}

// Leaves the key out altogether, which is a different case from a null value; unreadableChats
// tests both for content.
QJsonObject minimalMessageWithout(const QString &key)
{
    QJsonObject message = minimalMessage();
    message.remove(key);
    return message;
}

// Everything around the message is valid and activeKBId is left out, so whether the chat reads
// depends on the message alone until a test edits the chat too.
QJsonObject chatWith(const QJsonObject &message)
{
    return {
        {QStringLiteral("id"), QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7")},
        {QStringLiteral("title"), QStringLiteral("A chat")},
        {QStringLiteral("messages"), QJsonArray{message}},
        {QStringLiteral("createdAt"), QStringLiteral("2026-03-01T09:00:00Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-03-01T09:00:00Z")},
    };
}

// Sets the fields directly, so the title is exactly the one passed in until autoTitle() is called.
ChatThread titledChat(const QString &title, const QList<std::pair<StoredMessage::Role, QString>> &messages)
{
    ChatThread thread = ChatThread::make();
    thread.title = title;
    for (const auto &[role, content] : messages)
        thread.messages.append(StoredMessage::make(role, content));
    return thread;
}

using Messages = QList<std::pair<StoredMessage::Role, QString>>;

}  // namespace

class TestChatThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks through one stored chat with a tool call, its result and a grounded answer, then
    // compares everything written with everything read.
    void sampleFileReadsAndWritesBackUnchanged()
    {
        const QByteArray bytes = TestData::read(QStringLiteral("threads/sample-chat.json"));
        const auto thread = ChatThread::fromBytes(bytes);
        QVERIFY(thread);
        // A failed compare ends the test, which keeps the indexes 1 to 3 below in range.
        QCOMPARE(thread->messages.size(), 4);
        QVERIFY(!thread->isTemporary);
        const StoredMessage &call = thread->messages[1];
        QCOMPARE(call.toolCalls.size(), 1);
        // JSON has a single number type, so the whole number must be recognised as an integer
        // while reading.
        QCOMPARE(call.toolCalls[0].input.value(QStringLiteral("limit")).kind(), AnyCodable::Kind::Integer);
        QCOMPARE(thread->messages[2].toolResults[0].toolCallId, call.toolCalls[0].id);
        const StoredMessage &answer = thread->messages[3];
        QVERIFY(answer.grounding);
        QCOMPARE(answer.grounding->citations[0].line, std::optional<qint64>(3));
        QCOMPARE(answer.model, std::optional<QString>(QStringLiteral("claude-sonnet-4-5")));
        // Objects are compared, not text: key order and spacing may differ, but a key that was
        // dropped or added fails.
        QCOMPARE(toJson(*thread), parse(bytes));
    }

    void minimalMessageTakesDefaults()
    {
        const auto thread = ChatThread::fromJson(chatWith(minimalMessage()));
        QVERIFY(thread);
        const StoredMessage &message = thread->messages.first();
        QVERIFY(message.attachmentNames.isEmpty() && message.toolCalls.isEmpty() && message.toolResults.isEmpty()
                && message.kbSources.isEmpty());
        QCOMPARE(message.inputTokens, qint64(0));
        QCOMPARE(message.outputTokens, qint64(0));
        QVERIFY(!message.model && !message.grounding && !message.followUpSuggestions && !message.contextText);
        QVERIFY(!thread->activeKBId);

        // Lists and token counts are written even when empty or zero, while the four optional
        // values are left out rather than written as null.
        const QJsonObject written = toJson(message);
        // keys() returns the names sorted, so this list has to stay in alphabetical order.
        QCOMPARE(written.keys(),
                 (QStringList{"attachmentNames", "content", "id", "inputTokens", "kbSources", "outputTokens", "role",
                              "timestamp", "toolCalls", "toolResults"}));
        QVERIFY(!toJson(*thread).contains(QStringLiteral("activeKBId")));
    }

    void optionalValuesRoundTrip_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("key");
        // An empty list is not the same as no list: it must be written as [] and not left out like
        // an absent value.
        QTest::newRow("empty follow-ups stay an empty list")
            << QJsonObject{{"followUpSuggestions", QJsonArray()}} << "followUpSuggestions";
        QTest::newRow("context text") << QJsonObject{{"contextText", "selected words"}} << "contextText";
        QTest::newRow("model") << QJsonObject{{"model", "gpt-4o"}} << "model";
        // The citation has no line, and since the whole grounding object is compared, none may
        // appear on writing, not even as null.
        QTest::newRow("citation without line") << object(
            R"({"grounding": {"citations": [{"sourceId": "S", "path": "a.md", "verified": false}], "unverifiedQuotes": ["quote"], "notFound": true}})")
                                               << "grounding";
        QTest::newRow("thinking signature") << object(
            R"({"role": "assistant", "toolCalls": [{"id": "c1", "name": "web_search", "input": {"query": "x"}, "thinkingSignature": "sig=="}]})")
                                            << "toolCalls";
    }
    void optionalValuesRoundTrip()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, key);
        const QJsonObject input = minimalMessage(changes);
        const auto thread = ChatThread::fromJson(chatWith(input));
        QVERIFY(thread);
        // Only the key under test is compared, because the written message also holds defaults
        // such as inputTokens that the input never had.
        QCOMPARE(toJson(thread->messages.first()).value(key), input.value(key));
    }

    // Null counts as absent for optional values and also for toolCalls, which has an empty list as
    // its default. Required keys are stricter: unreadableChats refuses a null content.
    void nullOptionalKeysReadAsAbsent()
    {
        const auto thread = ChatThread::fromJson(chatWith(minimalMessage({{"model", QJsonValue::Null},
                                                                          {"followUpSuggestions", QJsonValue::Null},
                                                                          {"toolCalls", QJsonValue::Null}})));
        QVERIFY(thread);
        QVERIFY(!thread->messages.first().model);
        QVERIFY(!thread->messages.first().followUpSuggestions);
    }

    // Ids are accepted in either case but written in capitals, so reading and saving a chat can
    // change the text of its ids without changing the ids.
    void lowerCaseUuidsReadAndAreWrittenUpperCase()
    {
        QJsonObject chat = chatWith(minimalMessage({{"id", "0b3a5f2e-1c4d-4e6f-8a9b-0c1d2e3f4a5b"}}));
        chat.insert(QStringLiteral("activeKBId"), QStringLiteral("9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d"));
        const auto thread = ChatThread::fromJson(chat);
        QVERIFY(thread);
        const QJsonObject written = toJson(*thread);
        QCOMPARE(written.value("activeKBId").toString(), QStringLiteral("9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D"));
        QCOMPARE(written.value("messages").toArray().first().toObject().value("id").toString(),
                 QStringLiteral("0B3A5F2E-1C4D-4E6F-8A9B-0C1D2E3F4A5B"));
    }

    void unreadableChats_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::newRow("role tool") << minimalMessage({{"role", "tool"}});
        // Role names are matched exactly, including their case.
        QTest::newRow("role in capitals") << minimalMessage({{"role", "User"}});
        QTest::newRow("id not a uuid") << minimalMessage({{"id", "message-1"}});
        // QUuid itself parses the form with braces, so the reader has to refuse it by a check of
        // its own.
        QTest::newRow("id with braces") << minimalMessage({{"id", "{0B3A5F2E-1C4D-4E6F-8A9B-0C1D2E3F4A5B}"}});
        // Times are read in whole seconds only. Writing keeps to this by dropping the fraction, as
        // datesKeepWholeSeconds shows.
        QTest::newRow("fractional second") << minimalMessage({{"timestamp", "2026-03-01T09:00:00.750Z"}});
        QTest::newRow("no content") << minimalMessageWithout("content");
        QTest::newRow("no timestamp") << minimalMessageWithout("timestamp");
        QTest::newRow("no role") << minimalMessageWithout("role");
        QTest::newRow("null content") << minimalMessage({{"content", QJsonValue::Null}});
        QTest::newRow("content a number") << minimalMessage({{"content", 3}});
        QTest::newRow("tokens a fraction") << minimalMessage({{"inputTokens", 2.5}});
        QTest::newRow("tokens a text") << minimalMessage({{"outputTokens", "5"}});
        QTest::newRow("attachment names not texts") << minimalMessage({{"attachmentNames", QJsonArray{1}}});
        // Required keys count inside nested objects too: one incomplete tool result makes the
        // whole chat unreadable.
        QTest::newRow("tool result without isError")
            << minimalMessage(object(R"({"toolResults": [{"toolCallId": "c", "output": "o"}]})"));
        QTest::newRow("tool call input an array")
            << minimalMessage(object(R"({"toolCalls": [{"id": "c", "name": "n", "input": []}]})"));
        QTest::newRow("grounding without notFound")
            << minimalMessage(object(R"({"grounding": {"citations": [], "unverifiedQuotes": []}})"));
        // A citation may go without a line, but a line that is there has to be a whole number.
        QTest::newRow("citation line a fraction") << minimalMessage(object(
            R"({"grounding": {"citations": [{"sourceId": "S", "path": "p", "line": 1.5, "verified": true}], "unverifiedQuotes": [], "notFound": false}})"));
    }
    void unreadableChats()
    {
        QFETCH(QJsonObject, message);
        // One good message beside it changes nothing: the whole chat does not read.
        QJsonObject chat = chatWith(message);
        QJsonArray messages = chat.value("messages").toArray();
        // The good message has an id of its own and stands first, so it is not a duplicate id that
        // makes the chat fail.
        messages.prepend(minimalMessage({{"id", "1C4B6A3F-2D5E-4F70-9BAC-1D2E3F4A5B6C"}}));
        chat.insert("messages", messages);
        QVERIFY(!ChatThread::fromJson(chat));
        // Both ways in must refuse, the parsed object and the raw bytes.
        QVERIFY(!ChatThread::fromBytes(QJsonDocument(chat).toJson()));
    }

    void unreadableChatKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");  // undefined: the key is left out
        QTest::newRow("no title") << "title" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no messages") << "messages" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("messages an object") << "messages" << QJsonValue(QJsonObject());
        QTest::newRow("no updatedAt") << "updatedAt" << QJsonValue(QJsonValue::Undefined);
        // This is the same moment as 09:00:00Z, but only the form ending in Z is read.
        QTest::newRow("createdAt with offset") << "createdAt" << QJsonValue("2026-03-01T10:00:00+01:00");
        // The key may be missing, yet a malformed value is not treated as missing: the chat is
        // refused.
        QTest::newRow("knowledge base id malformed") << "activeKBId" << QJsonValue("kb-1");
    }
    void unreadableChatKeys()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject chat = chatWith(minimalMessage());
        if (value.isUndefined())
            chat.remove(key);
        else
            chat.insert(key, value);
        QVERIFY(!ChatThread::fromJson(chat));
    }

    void unreadableIndexes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The first entry is complete, so a reader that kept the good entries would return one
        // here instead of refusing the list.
        QTest::newRow("entry without messageCount") << QByteArray(
            R"([{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"t","updatedAt":"2026-03-01T09:00:00Z","messageCount":2}, {"id":"1C4B6A3F-2D5E-4F70-9BAC-1D2E3F4A5B6C","title":"t","updatedAt":"2026-03-01T09:00:00Z"}])");
        QTest::newRow("count as text") << QByteArray(
            R"([{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"t","updatedAt":"2026-03-01T09:00:00Z","messageCount":"2"}])");
        QTest::newRow("an object") << QByteArray(R"({"entries":[]})");
        QTest::newRow("cut short") << QByteArray("[{\"id\":\"7C9E6679-74");
    }
    void unreadableIndexes()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!ThreadIndexEntry::listFromBytes(bytes));
    }

    // The unknown key "extra" does not stop the entry from reading, but it is not kept: the exact
    // compare at the end fails if it is written back. The id goes in as lower case and comes out
    // in capitals.
    void indexEntryRoundTrip()
    {
        const QByteArray bytes(
            R"([{"id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","title":"Plans","updatedAt":"2026-03-01T09:00:00Z","messageCount":4,"extra":true}])");
        const auto entries = ThreadIndexEntry::listFromBytes(bytes);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 1);
        QCOMPARE(entries->first().messageCount, qint64(4));
        QCOMPARE(toJson(*entries).first().toObject(),
                 (QJsonObject{{"id", "7C9E6679-7425-40DE-944B-E07FC1F90AE7"},
                              {"title", "Plans"},
                              {"updatedAt", "2026-03-01T09:00:00Z"},
                              {"messageCount", 4}}));
    }

    void toolInputKeepsEveryJsonKind()
    {
        // Holds one value of each kind, with 2 and 2.5 to tell Integer from Double, and a list and
        // an object to show that nested values are converted too.
        const QByteArray input(
            R"({"flag":true,"count":2,"ratio":2.5,"name":"x","nothing":null,"list":[1,"a"],"nested":{"off":false}})");
        const QJsonObject json = QJsonDocument::fromJson(input).object();
        const AnyCodable value = AnyCodable::fromJson(json);
        const AnyCodable::Object object = value.toObject();
        QCOMPARE(object.value("flag").kind(), AnyCodable::Kind::Boolean);
        QCOMPARE(object.value("count").kind(), AnyCodable::Kind::Integer);
        QCOMPARE(object.value("ratio").kind(), AnyCodable::Kind::Double);
        QCOMPARE(object.value("name").kind(), AnyCodable::Kind::Text);
        QCOMPARE(object.value("nothing").kind(), AnyCodable::Kind::Null);
        QCOMPARE(object.value("list").kind(), AnyCodable::Kind::Array);
        QCOMPARE(object.value("list").toArray().at(0).kind(), AnyCodable::Kind::Integer);
        QCOMPARE(object.value("nested").kind(), AnyCodable::Kind::Object);
        QCOMPARE(toJson(value), QJsonValue(json));
        // Equal values do not prove equal text, so the compact form is compared as well.
        QCOMPARE(QJsonDocument(toJson(value).toObject()).toJson(QJsonDocument::Compact),
                 QJsonDocument(json).toJson(QJsonDocument::Compact));
    }

    void largeIntegersStayExact()
    {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold: on the way through one it
        // would become 9007199254740992. 4.0 has no fractional part and so counts as an integer.
        const QJsonObject json = QJsonDocument::fromJson(R"({"big":9007199254740993,"whole":4.0})").object();
        const AnyCodable::Object object = AnyCodable::fromJson(json).toObject();
        QCOMPARE(object.value("big").toInteger(), Q_INT64_C(9007199254740993));
        QCOMPARE(object.value("whole").kind(), AnyCodable::Kind::Integer);
    }

    // JSON has no way to write NaN. The value comes back as null and the rest of the tool call
    // still reads.
    void nonFiniteInputIsWrittenAsNull()
    {
        // Otherwise the whole chat file could never be written again.
        ToolCall call{
            QStringLiteral("c1"), QStringLiteral("calc"), {{QStringLiteral("x"), AnyCodable(std::nan(""))}}, {}};
        const QByteArray bytes = JsonCoding::encode(toJson(call));
        const auto back = ToolCall::fromJson(*JsonCoding::decode(bytes));
        QVERIFY(back);
        QVERIFY(back->input.value("x").isNull());
    }

    // The flag lives in memory only, so a temporary chat that is written and read again comes back
    // as an ordinary one.
    void temporaryIsNeverStored()
    {
        ChatThread thread = titledChat(QStringLiteral("Scratch"), {{StoredMessage::Role::User, QStringLiteral("hi")}});
        thread.isTemporary = true;
        const QJsonObject written = toJson(thread);
        QVERIFY(!written.contains(QStringLiteral("isTemporary")));
        const auto back = ChatThread::fromJson(written);
        QVERIFY(back);
        QVERIFY(!back->isTemporary);
    }

    void datesKeepWholeSeconds()
    {
        ChatThread thread = titledChat(QStringLiteral("t"), {{StoredMessage::Role::User, QStringLiteral("hi")}});
        // At 750 ms rounding and cutting differ: rounding would give 10:00:01, while the expected
        // 10:00:00 shows that the fraction is dropped.
        const QDateTime precise(QDate(2026, 3, 1), QTime(10, 0, 0, 750), QTimeZone::utc());
        thread.updatedAt = precise;
        thread.messages[0].timestamp = precise;
        const auto back = ChatThread::fromBytes(JsonCoding::encode(toJson(thread)));
        QVERIFY(back);
        QCOMPARE(back->updatedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), QTimeZone::utc()));
        QCOMPARE(back->messages[0].timestamp, back->updatedAt);
    }

    void autoTitle_data()
    {
        using R = StoredMessage::Role;
        QTest::addColumn<QString>("title");
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QString>("expected");
        const QString sixty(60, QLatin1Char('a'));
        const QString accented
            = QString(59, QLatin1Char('b')) + QStringLiteral("e\u0301");  // 60 characters, 61 code units
        QTest::newRow("trims spaces and line breaks")
            << "New Chat" << Messages{{R::User, "  plan the trip\n "}} << "plan the trip";
        // Only a chat still called "New Chat" is renamed, so a title that was already set
        // survives.
        QTest::newRow("other titles stay") << "Trip" << Messages{{R::User, "plan the trip"}} << "Trip";
        // The ellipsis comes on top of the 60 characters kept, so the cut title is 61 characters
        // long.
        QTest::newRow("61 characters are cut to 60 and an ellipsis")
            << "New Chat" << Messages{{R::User, sixty + "z"}} << sixty + QChar(0x2026);
        QTest::newRow("exactly 60 stay") << "New Chat" << Messages{{R::User, sixty}} << sixty;
        // Counted in code units this text would be 61 long, and a cut at 60 would take the accent
        // off its letter and add an ellipsis.
        QTest::newRow("a combining accent counts once") << "New Chat" << Messages{{R::User, accented}} << accented;
        // The emoji takes two code units, so the question has 61 characters in 62 units. The title
        // keeps 60 characters, which are 61 units, and then gets the ellipsis.
        QTest::newRow("emoji count once")
            << "New Chat" << Messages{{R::User, QString(61, QLatin1Char('x')).replace(0, 1, "\U0001F600")}}
            << QString(60, QLatin1Char('x')).replace(0, 1, "\U0001F600") + QChar(0x2026);
        // Messages of other roles are passed over, and of the two questions the earlier one gives
        // the title.
        QTest::newRow("first user message, not the first message")
            << "New Chat" << Messages{{R::System, "be brief"}, {R::User, "question"}, {R::User, "later"}} << "question";
        QTest::newRow("no user message keeps New Chat")
            << "New Chat" << Messages{{R::Assistant, "hello"}} << "New Chat";
        // Only the first user message is looked at; when it is empty, the search does not go on to
        // "second".
        QTest::newRow("empty question keeps New Chat")
            << "New Chat" << Messages{{R::User, ""}, {R::User, "second"}} << "New Chat";
        // Unlike an empty question, this one has text before trimming, so it does replace "New
        // Chat", with nothing left after the trim.
        QTest::newRow("only spaces give an empty title") << "New Chat" << Messages{{R::User, "   "}} << "";
    }
    void autoTitle()
    {
        QFETCH(QString, title);
        QFETCH(Messages, messages);
        QFETCH(QString, expected);
        ChatThread thread = titledChat(title, messages);
        thread.autoTitle();
        QCOMPARE(thread.title, expected);
    }
};

// Runs the tests under a QCoreApplication, so they need no display. The moc output has to be
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChatThread)
#include "tst_chatthread.moc"
