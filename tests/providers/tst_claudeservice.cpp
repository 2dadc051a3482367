/*
 * Checks how the Claude client builds the "system" field and how it copes with an incomplete tool
 * block. systemField() calls the body builder directly, one table row per text, with no server
 * involved. The other two tests run a whole client against a fake server: the reply is queued
 * first, readAll() drives the stream to its end, and then either the recorded request or the
 * rendered events are compared.
 */
#include "clauderequestbody.h"
#include "claudeservice.h"
#include "fakehttpserver.h"
#include "requestcheck.h"
#include "streamconsumer.h"
#include "transcripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QtTest>

using Transcripts::Chunking;

class TestClaudeService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A proxy from the environment must never catch loopback traffic.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void systemField_data()
    {
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QByteArray>("expected");
        // In the raw literal the \n stays a backslash and an n, which is how JSON writes the line
        // feed of the input.
        QTest::newRow("no marker: one untrimmed string")
            << QStringLiteral("  Plan carefully.\n") << QByteArray(R"("  Plan carefully.\n")");
        // Both parts lose the white space next to the marker, and only the part before it carries
        // cache_control: that one is the same for every question.
        QTest::newRow("fixed and per-question parts")
            << QStringLiteral("Fixed.\n\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\n\nToday.")
            << QByteArray(
                   R"([{"cache_control":{"type":"ephemeral"},"text":"Fixed.","type":"text"},{"text":"Today.","type":"text"}])");
        QTest::newRow("only white space before the marker")
            << QStringLiteral(" \n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\nToday.")
            << QByteArray(R"([{"text":"Today.","type":"text"}])");
        // A marker with nothing around it still selects the array form, here with no blocks, and
        // not an empty string.
        QTest::newRow("only white space around the marker")
            << QStringLiteral("\n__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__\t ") << QByteArray("[]");
        QTest::newRow("a later marker stays in the per-question part")
            << QStringLiteral("A__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__B __SYSTEM_PROMPT_DYNAMIC_BOUNDARY__")
            << QByteArray(
                   R"([{"cache_control":{"type":"ephemeral"},"text":"A","type":"text"},{"text":"B __SYSTEM_PROMPT_DYNAMIC_BOUNDARY__","type":"text"}])");
        QTest::newRow("the marker is case-sensitive") << QStringLiteral("A __system_prompt_dynamic_boundary__ B")
                                                      << QByteArray(R"("A __system_prompt_dynamic_boundary__ B")");
    }
    void systemField()
    {
        QFETCH(QString, systemText);
        QFETCH(QByteArray, expected);
        const QJsonValue value = ClaudeRequestBody::system(systemText);
        // A QJsonDocument holds an array or an object at its top, not a bare string, so the value
        // is wrapped in an array and the expected text gets the same brackets. QJsonObject writes
        // its keys sorted, hence cache_control, text, type in the rows.
        const QByteArray actual = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(actual, "[" + expected + "]");
    }

    void emptySystemMessagesSendNoSystemField()
    {
        FakeHttpServer server;
        server.enqueue(Transcripts::response(QStringLiteral("providers/claude/plain-text"), Chunking::Whole));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());
        readAll(service.stream({ChatMessage::system(QString()), ChatMessage::user(QStringLiteral("Hi"))}, {}));
        QVERIFY(!sentBody(server.requests().value(0)).contains(QLatin1String("system")));
    }

    void toolBlockWithoutIdGetsAGeneratedId()
    {
        // The block start carries no "id", and the same index is stopped twice.
        const QByteArray transcript = "data: "
                                      "{\"type\":\"content_block_start\",\"index\":0,\"content_block\":{"
                                      "\"type\":\"tool_use\",\"name\":\"get_time\"}}\n\n"
                                      "data: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
                                      "data: {\"type\":\"content_block_stop\",\"index\":0}\n\n";
        FakeHttpServer server;
        server.enqueue(FakeResponse::stream({transcript}));
        ClaudeService service(QStringLiteral("sk-test"), QStringLiteral("claude-test"), QStringLiteral("claude-test"),
                              std::nullopt, server.baseUrl());
        const ConsumedStream got = readAll(service.stream({ChatMessage::user(QStringLiteral("Hi"))}, {}));
        // One call only: the second stop finds no open tool block. No input deltas: empty input.
        QCOMPARE(got.events.size(), 1);
        // The anchors make the whole line count: an upper-case UUID without braces, then the name,
        // then an empty input with no signature after it.
        static const QRegularExpression call(
            QStringLiteral(R"(^tool "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}" "get_time" ""$)"));
        QVERIFY2(call.match(got.events.first()).hasMatch(), qPrintable(got.events.first()));
        QCOMPARE(got.ending, QStringLiteral("end"));
    }
};

QTEST_GUILESS_MAIN(TestClaudeService)
#include "tst_claudeservice.moc"
