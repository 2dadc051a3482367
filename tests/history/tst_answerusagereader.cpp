/*
 * Tests the reader that takes time, token counts and model from a stored chat, by holding it to
 * what ChatThread decodes from the same bytes and by feeding it small altered chats. Messages come
 * from answerObject, become JSON bytes in chatWith and go to AnswerUsageReader::fromBytes. Three
 * outcomes must stay apart: a list of answers, an empty list for a chat with nothing to price, and
 * no value for bytes that do not read as a chat.
 */
#include "answerusagereader.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "testdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject answerObject(const QJsonObject &changes = {}, const QStringList &without = {})
{
    QJsonObject message{
        {u"id"_s, u"0B3A5F2E-1C4D-4E6F-8A9B-0C1D2E3F4A5B"_s},
        {u"role"_s, u"assistant"_s},
        {u"content"_s, u"An answer."_s},
        {u"timestamp"_s, u"2026-03-01T09:00:00Z"_s},
        {u"inputTokens"_s, 1200},
        {u"outputTokens"_s, 300},
        {u"model"_s, u"gpt-4o"_s},
    };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        message.insert(it.key(), it.value());
    // Removal comes after the changes, so a key named in both ends up missing.
    for (const QString &key : without)
        message.remove(key);
    return message;
}

QByteArray chatWith(const QJsonArray &messages)
{
    return QJsonDocument(QJsonObject{{u"id"_s, u"7C9E6679-7425-40DE-944B-E07FC1F90AE7"_s},
                                     {u"title"_s, u"A chat"_s},
                                     {u"messages"_s, messages},
                                     {u"createdAt"_s, u"2026-03-01T09:00:00Z"_s},
                                     {u"updatedAt"_s, u"2026-03-01T09:00:00Z"_s}})
        .toJson();
}

}  // namespace

class TestAnswerUsageReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a chat's cost is made of, read both ways: the same answers with tokens, in order.
    void agreesWithTheFullDecoder()
    {
        ChatThread chat = *ChatThread::fromBytes(TestData::read(u"threads/sample-chat.json"_s));
        StoredMessage priced = StoredMessage::make(StoredMessage::Role::Assistant, u"Priced."_s);
        priced.inputTokens = 10;
        priced.model = u"o3"_s;
        // The copy keeps the 10 input tokens, so this answer counts 10 in and 4 out, with no
        // model.
        StoredMessage estimated = priced;
        estimated.model.reset();
        estimated.outputTokens = 4;
        StoredMessage asked = StoredMessage::make(StoredMessage::Role::User, u"Asked."_s);
        // Tokens on a question must not count: only the role keeps these 99 out.
        asked.inputTokens = 99;
        chat.messages << priced << asked << estimated;
        const QByteArray bytes = JsonCoding::encode(toJson(chat));

        QList<AnswerUsage> expected;
        const std::optional<ChatThread> decoded = ChatThread::fromBytes(bytes);
        QVERIFY(decoded);
        for (const StoredMessage &message : decoded->messages) {
            if (message.role == StoredMessage::Role::Assistant && (message.inputTokens > 0 || message.outputTokens > 0))
                expected.append(
                    {message.timestamp.toSecsSinceEpoch(), message.inputTokens, message.outputTokens, message.model});
        }
        // The two answers added above must be there; without this check two empty lists would
        // compare equal.
        QVERIFY(expected.size() >= 2);
        QCOMPARE(AnswerUsageReader::fromBytes(bytes), expected);
    }

    void readsOnlyWhatPricesAnAnswer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("answers");  // -1: not a chat
        QTest::newRow("an answer") << chatWith({answerObject()}) << 1;
        // Zero and a missing count both mean no tokens, so the answer is left out while the chat
        // still reads: 0, not -1.
        QTest::newRow("no tokens") << chatWith({answerObject({{u"inputTokens"_s, 0}}, {u"outputTokens"_s})}) << 0;
        QTest::newRow("a question with tokens") << chatWith({answerObject({{u"role"_s, u"user"_s}})}) << 0;
        QTest::newRow("no model") << chatWith({answerObject({}, {u"model"_s})}) << 1;
        QTest::newRow("a null model") << chatWith({answerObject({{u"model"_s, QJsonValue()}})}) << 1;
        QTest::newRow("fields it does not need may be missing")
            << chatWith({answerObject({}, {u"id"_s, u"content"_s})}) << 1;
        QTest::newRow("an unknown role") << chatWith({answerObject({{u"role"_s, u"tool"_s}})}) << -1;
        QTest::newRow("tokens as text") << chatWith({answerObject({{u"inputTokens"_s, u"12"_s}})}) << -1;
        QTest::newRow("fractional tokens") << chatWith({answerObject({{u"outputTokens"_s, 2.5}})}) << -1;
        QTest::newRow("a model that is no text") << chatWith({answerObject({{u"model"_s, 4}})}) << -1;
        QTest::newRow("a time of another form")
            << chatWith({answerObject({{u"timestamp"_s, u"2026-03-01 09:00"_s}})}) << -1;
        QTest::newRow("an answer without time") << chatWith({answerObject({}, {u"timestamp"_s})}) << -1;
        // The good answer in front must not come back as a partial result.
        QTest::newRow("a message that is no object") << chatWith({answerObject(), 5}) << -1;
        QTest::newRow("no messages") << QByteArray("{\"id\": \"x\"}") << -1;
        // QJsonObject writes its keys sorted, so updatedAt comes last and the cut falls inside its
        // text, after the complete messages list. The chat must be refused all the same.
        QTest::newRow("cut off") << chatWith({answerObject()}).chopped(10) << -1;
        QTest::newRow("a list") << QByteArray("[]") << -1;
    }
    void readsOnlyWhatPricesAnAnswer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, answers);
        const auto read = AnswerUsageReader::fromBytes(bytes);
        // A failed compare leaves the test here, so past this line a value is present exactly when
        // the row expects 0 or more.
        QCOMPARE(read.has_value(), answers >= 0);
        if (read)
            QCOMPARE(read->size(), answers);
    }

    void aMissingFileDoesNotRead()
    {
        QVERIFY(!AnswerUsageReader::read(u"/nonexistent/velnora/chat.json"_s));
    }
};

QTEST_GUILESS_MAIN(TestAnswerUsageReader)
#include "tst_answerusagereader.moc"
