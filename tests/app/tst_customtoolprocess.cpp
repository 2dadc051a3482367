/*
 * Runs the application as a process of its own and judges it from outside, by the requests a fake
 * HTTP server records and the messages the program stores. initTestCase installs the responder and
 * writes the settings and the tool file before it starts the program, so all of it is there at the
 * first read. The test types a question with xdotool, waits for the stored answer, then sorts the
 * recorded requests into model turns and shop calls. cleanupTestCase compares the tool file with
 * the bytes kept in m_tools, which initTestCase must have filled.
 */
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

using namespace DesktopProbe;

namespace {

const QString kQuestion = QStringLiteral("Where is order A-7?");
const QString kAnswer = QStringLiteral("Order A-7 has shipped.");

// GenericDataLocation carries no application name, unlike AppDataLocation, so the folder is
// appended here and the path does not depend on what the test executable is called.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velnora");
}

// Two tools at the fake server: one the model may call, one switched off.
QByteArray toolsFile(const QString &base)
{
    // Only id, name, URL and the enabled flag vary. The shared path "order.status" picks "shipped"
    // out of the shop's reply, which the test later expects as the tool message.
    const auto tool = [&](const char *id, const char *name, const QString &url, bool enabled) {
        return QJsonObject{
            {"id", QString::fromLatin1(id)},
            {"name", QString::fromLatin1(name)},
            {"description", QStringLiteral("Looks up an order in the shop.")},
            {"method", "GET"},
            {"urlTemplate", url},
            {"headers",
             QJsonArray{QJsonObject{
                 {"id", "0B7E3C52-8D4E-4F0A-9C61-2F1D0E5A7B11"}, {"name", "Accept"}, {"value", "application/json"}}}},
            {"parameters",
             QJsonArray{QJsonObject{{"id", "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5E"},
                                    {"name", "order"},
                                    {"type", "string"},
                                    {"description", "The order number."},
                                    {"required", true}}}},
            {"timeoutSeconds", 20},
            {"responseJsonPath", "order.status"},
            {"enabled", enabled}};
    };
    // The {order} placeholder bears the name of the declared parameter, so the argument "A-7"
    // gives /shop/orders/A-7. The second tool's URL also lies under /shop/, so a stray call to it
    // would raise the shop count and fail the test.
    const QJsonArray tools{
        tool("9D1C2B3A-4E5F-4A6B-8C7D-0E1F2A3B4C5D", "lookup_order", base + "/shop/orders/{order}", true),
        tool("3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6A", "file_note", base + "/shop/notes", false)};
    return QJsonDocument(tools).toJson();
}

QJsonArray messagesOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
}

// Looks through all messages, not just the last, because the second turn repeats the question and
// then adds the tool call and its result. A body that is not JSON yields an empty array and so
// false.
bool asksTheQuestion(const RecordedRequest &request)
{
    for (const QJsonValue &message : messagesOf(request)) {
        if (message.toObject().value(QStringLiteral("content")).toString() == kQuestion)
            return request.path() == QStringLiteral("/api/chat");
    }
    return false;
}

// The content of the tool message the request carries; empty when it has none.
QString toolResult(const RecordedRequest &request)
{
    for (const QJsonValue &message : messagesOf(request)) {
        if (message.toObject().value(QStringLiteral("role")).toString() == QStringLiteral("tool"))
            return message.toObject().value(QStringLiteral("content")).toString();
    }
    return {};
}

// A request without tools gives an empty list, so a check that a name is absent means something
// only beside one that another name is present.
QStringList offeredTools(const RecordedRequest &request)
{
    QStringList names;
    for (const QJsonValue &tool :
         QJsonDocument::fromJson(request.body).object().value(QStringLiteral("tools")).toArray())
        names << tool.toObject().value(QStringLiteral("function")).toObject().value(QStringLiteral("name")).toString();
    return names;
}

QByteArray ollamaLine(const QJsonObject &message)
{
    // With "done" already true, this one line is a whole reply. The newline added below ends the
    // record, as newline-delimited JSON needs.
    const QJsonObject line{{"model", "llama3.2"}, {"message", message}, {"done", true}, {"done_reason", "stop"}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

FakeResponse ollamaReply(const QJsonObject &message)
{
    return FakeResponse::stream({ollamaLine(message)}, 0, "application/x-ndjson");
}

}  // namespace

// The real program with a tool of the user's own in its data folder: the model, played by a fake
// local model server, calls it, and the tool's request reaches the fake shop on the same server.
class TestCustomToolProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The question's first turn calls the tool; the turn with its result answers. Anything
        // else the program asks after an answer is told there is nothing to suggest.
        m_server.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() == QStringLiteral("/shop/orders/A-7"))
                return FakeResponse::reply(200, R"({"order":{"status":"shipped","lines":3}})");
            if (request.path() != QStringLiteral("/api/chat"))
                return std::nullopt;
            const QJsonObject assistant{{"role", "assistant"}, {"content", ""}};
            if (!asksTheQuestion(request))
                return ollamaReply(QJsonObject{{"role", "assistant"}, {"content", "[]"}});
            // The first turn carries no tool message and gets the call; the second carries
            // "shipped" and gets kAnswer. An empty tool result would look like a first turn and
            // bring the same call again.
            if (toolResult(request).isEmpty()) {
                QJsonObject call = assistant;
                call.insert("tool_calls",
                            QJsonArray{QJsonObject{{"function",
                                                    QJsonObject{{"name", "lookup_order"},
                                                                {"arguments", QJsonObject{{"order", "A-7"}}}}}}});
                return ollamaReply(call);
            }
            return ollamaReply(QJsonObject{{"role", "assistant"}, {"content", kAnswer}});
        });
        QVERIFY(writeReturningUserSettings());
        QVERIFY(writeLocalModelSettings(m_server.baseUrl()));
        QVERIFY(QDir().mkpath(dataFolder()));
        m_tools = toolsFile(m_server.baseUrl());
        TestFiles::write(dataFolder() + QStringLiteral("/custom_tools.json"), m_tools);
        QVERIFY(m_app.start());
    }

    void theModelCallsTheUsersTool()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        // The keys go to whatever window has the focus, so typing must wait until the panel is up.
        QVERIFY(waitUntil([] { return panelShown(); }, 10000));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), kQuestion}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        // The responder gives kAnswer only to a turn with a tool result, so once it is stored both
        // turns and the shop call have been recorded. On failure the stored messages are printed.
        QVERIFY2(waitUntil([] { return storedMessages().contains(QStringLiteral("assistant: ") + kAnswer); }, 20000),
                 qPrintable(storedMessages().join(QLatin1Char('\n'))));

        QList<RecordedRequest> turns;
        QList<RecordedRequest> shop;
        for (const RecordedRequest &request : m_server.requests()) {
            if (asksTheQuestion(request))
                turns << request;
            else if (request.path().startsWith(QStringLiteral("/shop/")))
                shop << request;
        }
        QCOMPARE(turns.size(), 2);
        QVERIFY(offeredTools(turns.first()).contains(QStringLiteral("lookup_order")));
        QVERIFY(!offeredTools(turns.first()).contains(QStringLiteral("file_note")));
        QCOMPARE(shop.size(), 1);
        QCOMPARE(shop.first().target, QByteArray("/shop/orders/A-7"));
        QCOMPARE(shop.first().header("Accept"), QByteArray("application/json"));
        QCOMPARE(toolResult(turns.at(1)), QStringLiteral("shipped"));
    }

    // The program keeps the file as the user wrote it.
    void cleanupTestCase()
    {
        // Stopped before the read, so the program can no longer write to the file being compared.
        m_app.stop();
        QCOMPARE(TestFiles::read(dataFolder() + QStringLiteral("/custom_tools.json")), m_tools);
    }

private:
    // Declared before m_app and therefore destroyed after it.
    FakeHttpServer m_server;
    AppProcess m_app;
    QByteArray m_tools;
};

QTEST_GUILESS_MAIN(TestCustomToolProcess)
#include "tst_customtoolprocess.moc"
