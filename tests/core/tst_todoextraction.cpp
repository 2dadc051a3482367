/*
 * Checks how to-do suggestions are drawn from an assistant's answer, first the two text steps
 * alone and then the whole extractTodos coroutine. The text steps strip typed blocks from the
 * answer and parse the model's reply into a short list. The coroutine tests give extractTodos a
 * scripted service that records the request and plays back a prepared reply, so both the messages
 * sent and the resulting list can be compared. A short answer, a failed stream or a useless reply
 * all end in an empty list.
 */
#include "serviceerror.h"
#include "testdata.h"
#include "todoextraction.h"

#include <QTimer>
#include <QtTest>

#include <memory>

// To-do suggestions from a scripted model client.
namespace {

// Plays its events back a moment after the request, then ends or fails; records what it was
// asked.
class ScriptedService : public AIService {
public:
    // Both events and fails must be set before stream() is called, which copies them for the
    // reply.
    QList<AIServiceEvent> events;
    bool fails = false;
    int calls = 0;
    QList<ChatMessage> messages;
    QList<AIToolDefinition> tools;

    QString modelName() const override
    {
        return QStringLiteral("scripted");
    }

    // Returns the receiving end at once and sends from a timer callback, so nothing arrives until
    // the caller runs the event loop, as with a real reply.
    EventStream stream(const QList<ChatMessage> &sent, const QList<AIToolDefinition> &offered) override
    {
        ++calls;
        messages = sent;
        tools = offered;
        auto [sink, receiver] = channel::make<AIServiceEvent>();
        // The shared pointer keeps the sink alive after this method returns and lets the lambda
        // that holds it be copied.
        auto producer = std::make_shared<EventSink>(std::move(sink));
        // The events and the flag are captured by value, so the callback doesn't touch this object
        // and later changes to it don't alter a reply under way.
        QTimer::singleShot(0, [producer, events = events, fails = fails] {
            for (const AIServiceEvent &event : events)
                producer->send(event);
            // The failure comes after the events, so the reader has already received the text when
            // the stream breaks.
            if (fails)
                producer->fail(ServiceError::badResponse(503));
            else
                producer->finish();
        });
        // A structured binding is not moved implicitly on return, hence the explicit move.
        return std::move(receiver);
    }
};

// Each text becomes a delta of its own, which lets a test split the reply at any point. The usage
// and end events follow even when the stream is to fail.
std::shared_ptr<ScriptedService> replying(const QStringList &texts, bool fails = false)
{
    auto service = std::make_shared<ScriptedService>();
    for (const QString &text : texts)
        service->events.append(AIServiceEvents::TextDelta{text});
    service->events.append(AIServiceEvents::UsageUpdate{120, 9});
    service->events.append(AIServiceEvents::TurnComplete{});
    service->fails = fails;
    return service;
}

// Well over 40 characters, so that extractTodos does ask the model.
const QString kLongAnswer
    = QStringLiteral("You should: 1) email Anna about the contract 2) reboot the router tonight.");

}  // namespace

class TestTodoExtraction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stripsTypedBlocks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // The line breaks inside the block go with it, while those on either side stay and leave
        // an empty line.
        QTest::newRow("a draft") << "Here:\n<draft>Dear Anna,\nsee you.</draft>\nDone."
                                 << "Here:\n\nDone.";
        QTest::newRow("attributes in the opening tag") << "a<reply to=\"Anna\" tone='warm'>text</reply>b"
                                                       << "ab";
        QTest::newRow("every kind, several times")
            << "<note>1</note>x<summary>2</summary>y<draft>3</draft>z<reply>4</reply><note>5</note>"
            << "xyz";
        // Matching up to the last closing tag would swallow "keep" as well.
        QTest::newRow("a block ends at its first closing tag") << "<note>a</note>keep</note>"
                                                               << "keep</note>";
        QTest::newRow("capitals are not our tags") << "<Draft>x</Draft>"
                                                   << "<Draft>x</Draft>";
        QTest::newRow("a longer tag name is not ours") << "<drafts>x</drafts>"
                                                       << "<drafts>x</drafts>";
        QTest::newRow("an unclosed block stays") << "<draft>never closed"
                                                 << "<draft>never closed";
    }

    void stripsTypedBlocks()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(TodoExtraction::stripTypedBlocks(answer), expected);
    }

    void parsesReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("clean JSON") << R"(["Email Anna", "Reboot the router"])"
                                    << QStringList{"Email Anna", "Reboot the router"};
        QTest::newRow("none") << "[]" << QStringList();
        QTest::newRow("fenced JSON") << "```json\n[\"Renew passport before July\"]\n```"
                                     << QStringList{"Renew passport before July"};
        QTest::newRow("a fence without a language") << "  ```\n[\"A\"]```  " << QStringList{"A"};
        // The array is cut out of the surrounding prose, its entries are trimmed, and entries left
        // empty are dropped.
        QTest::newRow("prose around the array, blanks dropped")
            << "Sure! Here you go:\n[\"Email Anna\", \"  \", \" Call Bob \"]\nHope that helps."
            << QStringList{"Email Anna", "Call Bob"};
        QTest::newRow("at most five") << R"(["1", "2", "3", "4", "5", "6", "7"])"
                                      << QStringList{"1", "2", "3", "4", "5"};
        // Blanks are dropped before the limit applies: of the six texts that remain, 1 to 5 are
        // kept and 6 is cut.
        QTest::newRow("blanks do not count towards five")
            << R"(["", "1", "2", " ", "3", "4", "5", "6"])" << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("numbers") << "[1, 2]" << QStringList();
        // One entry that isn't a string rejects the whole array, including the good text beside
        // it.
        QTest::newRow("a string and a null") << R"(["Email Anna", null])" << QStringList();
        QTest::newRow("one word") << "None" << QStringList();
        // The reply as a whole is an object, yet the array inside it is found and used.
        QTest::newRow("an object around an array") << R"({"todos": ["Email Anna"]})" << QStringList{"Email Anna"};
        QTest::newRow("brackets the wrong way round") << "] nothing [" << QStringList();
        // The parser doesn't go on to try the second pair of brackets, so "x" is not returned.
        QTest::newRow("prose with brackets inside") << "[1] see [\"x\"]" << QStringList();
    }

    void parsesReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, expected);
        QCOMPARE(TodoExtraction::parseSuggestedTodos(reply), expected);
    }

    void asksTheModelOnce()
    {
        // The split falls inside a string, so parsing can work only once the deltas are joined.
        const auto service = replying({"Sure: [\"Email ", "Anna\", \"Reboot the router\"]"});
        const QString answer = QStringLiteral("<draft>Hi Anna</draft>  ") + kLongAnswer + "\n";
        // waitFor runs the event loop until the coroutine ends, which is also what lets the
        // service's timer fire.
        const QStringList todos = QCoro::waitFor(extractTodos(QStringLiteral("What now?"), answer, service));

        QCOMPARE(todos, (QStringList{"Email Anna", "Reboot the router"}));
        QCOMPARE(service->calls, 1);
        QVERIFY(service->tools.isEmpty());
        QCOMPARE(service->messages.size(), 2);
        const ChatMessage &system = service->messages.at(0);
        QCOMPARE(system.role, ChatMessage::Role::System);
        QCOMPARE(system.content,
                 QString::fromUtf8(TestData::read(QStringLiteral("todos/extraction-instructions.txt"))));
        // Pins the length in lines too, so a cut made in both the code and the fixture would still
        // be noticed.
        QCOMPARE(system.content.count(QLatin1Char('\n')), 32);
        const ChatMessage &user = service->messages.at(1);
        QCOMPARE(user.role, ChatMessage::Role::User);
        // Just the typed block is removed. The two spaces behind it and the final line feed are
        // sent as they are, which gives three spaces after the colon and three line feeds before
        // the closing sentence.
        QCOMPARE(user.content,
                 "User asked: What now?\n\nAssistant replied:   " + kLongAnswer
                     + "\n\n\nReturn the actionable to-dos as a JSON array (or [] if none).");
        QVERIFY(user.imageAttachments.isEmpty());
        QVERIFY(!user.toolCalls && !system.toolCalls);
    }

    void shortAnswersAreNotSent_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("calls");
        const QString forty(40, QLatin1Char('x'));
        // The limit itself is included: 40 characters are sent, 39 are not.
        QTest::newRow("40 characters") << forty << 1;
        QTest::newRow("39 characters") << forty.left(39) << 0;
        QTest::newRow("39 after trimming") << "\n  " + forty.left(39) + " \n\t" << 0;
        // "é" written as e plus a combining accent: 39 characters in 78 code units.
        QString accents;
        for (int i = 0; i < 39; ++i)
            accents += QStringLiteral("e\u0301");
        // Length is counted in characters as a reader sees them. Counting code units would give 78
        // and send the answer.
        QTest::newRow("39 characters with combining marks") << accents << 0;
        // Each block holds 40 characters, but the length is measured after stripping, when just a
        // line feed is left.
        QTest::newRow("only typed blocks") << "<draft>" + forty + "</draft>\n<note tag=\"x\">" + forty + "</note>" << 0;
        QTest::newRow("a capital Draft is not removed") << "<Draft>" + forty + "</Draft>" << 1;
    }

    void shortAnswersAreNotSent()
    {
        QFETCH(QString, answer);
        QFETCH(int, calls);
        const auto service = replying({R"(["Do it"])"});
        const QStringList todos = QCoro::waitFor(extractTodos(QStringLiteral("q"), answer, service));
        QCOMPARE(service->calls, calls);
        // The expected number of calls also picks the expected list: with no call there is no
        // reply to take "Do it" from.
        QCOMPARE(todos, calls ? QStringList{"Do it"} : QStringList());
    }

    void aFailedStreamSuggestsNothing()
    {
        // The reply is a complete, valid array that arrives before the failure, and it is still
        // thrown away.
        const auto service = replying({R"(["Email Anna"])"}, true);
        QCOMPARE(QCoro::waitFor(extractTodos(QStringLiteral("q"), kLongAnswer, service)), QStringList());
        QCOMPARE(service->calls, 1);
    }

    void garbageSuggestsNothing()
    {
        // The stream ends normally here; it is the text without any array that gives the empty
        // list.
        const auto service = replying({"I could not find ", "any to-dos."});
        QCOMPARE(QCoro::waitFor(extractTodos(QStringLiteral("q"), kLongAnswer, service)), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTodoExtraction)
#include "tst_todoextraction.moc"
