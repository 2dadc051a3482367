/*
 * Turns short lists of stored chat records into the messages of a request and compares them,
 * rendered as one line of text per message, with the lines expected. The records pass through
 * ChatHistory::build together with the id of the current question, its attachments and a replay
 * mode that decides how tool calls appear. The cases centre on which tool results are matched to
 * which calls, and on what remains of a batch whose results are missing or blank. The cutting of
 * long text is tested by itself first, then through the builder.
 */
#include "chathistory.h"
#include "describemessages.h"
#include "historyelision.h"
#include "storedrecords.h"

#include <QtTest>

using namespace StoredRecords;
using ChatHistory::ToolReplay;

namespace {

// Gives the attachment a new id on each call. The rendered lines show just the number of images,
// so neither the id nor the name has to be predictable.
FileAttachment image(const QString &name)
{
    return FileAttachment{QUuid::createUuid(), name,
                          FileAttachment::Image{QStringLiteral("AAAA"), QStringLiteral("image/png")}};
}

// Renders the built messages as text so that a test can state a whole history as a list of lines.
// By default there is no current question and nothing attached; note that build() takes the mode
// last, while this helper takes it second.
QStringList replay(const QList<StoredMessage> &messages, ToolReplay how, const QUuid &current = {},
                   const QList<FileAttachment> &attachments = {})
{
    return describeMessages(ChatHistory::build(messages, current, attachments, how));
}

// A question answered with two tools, as the answer loop stores it.
QList<StoredMessage> twoToolExchange()
{
    // The positions matter to callers that insert records: 0 is the question, 1 the calls, 2 and 3
    // the results of a and b, and 4 the final answer.
    return {question(QStringLiteral("weather and time?")),
            toolCalls({{QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{\"query\":\"weather\"}")},
                       {QStringLiteral("b"), QStringLiteral("get_datetime"), QStringLiteral("{}")}},
                      QStringLiteral("Let me look.")),
            toolResult(QStringLiteral("web_search"), QStringLiteral("a"), QStringLiteral("sunny")),
            toolResult(QStringLiteral("get_datetime"), QStringLiteral("b"), QStringLiteral("noon")),
            answer(QStringLiteral("Sunny at noon."))};
}

}  // namespace

class TestChatHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void elision_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString note = QStringLiteral("\n\n[Prior content elided \u2014 %1 chars omitted from history.]");
        // Text of exactly the limit comes back unchanged. One more character is cut and replaced
        // by the note, and 40000 characters leave 40000 - 32768 = 7232 to report.
        QTest::newRow("at the limit") << QString(32768, QLatin1Char('a')) << QString(32768, QLatin1Char('a'));
        QTest::newRow("one over") << QString(32769, QLatin1Char('a')) << QString(32768, QLatin1Char('a')) + note.arg(1);
        QTest::newRow("far over") << QString(40000, QLatin1Char('a'))
                                  << QString(32768, QLatin1Char('a')) + note.arg(7232);
        // Accented letters of two code units each count as one character.
        const QString accented = QStringLiteral("e\u0301");
        // This text is 65536 code units long yet stays whole, which a limit counted with
        // QString::size() would not allow. In the next row the cut removes one whole letter with
        // its accent, so the note reports 1 and not 2.
        QTest::newRow("accented at the limit") << accented.repeated(32768) << accented.repeated(32768);
        QTest::newRow("accented one over") << accented.repeated(32769) << accented.repeated(32768) + note.arg(1);
    }

    void elision()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HistoryElision::elide(text), expected);
    }

    // Covers three forms of a question: one with old attachment names, one with a context and one
    // whose context is a null string. The null one must come out as the bare question, without the
    // "Context:" and "Query:" wrapping.
    void questionsCarryTheirContextAndOnlyTheNewestItsImages()
    {
        StoredMessage earlier = question(QStringLiteral("first"));
        earlier.attachmentNames = {QStringLiteral("old.png")};
        StoredMessage withContext = question(QStringLiteral("what is this?"));
        withContext.contextText = QStringLiteral("selected text");
        StoredMessage emptyContext = question(QStringLiteral("and now?"));
        emptyContext.contextText = QString();
        // The image goes to the question whose id is passed as current. The first question has the
        // name of an old attachment stored, but is replayed as text without an image.
        const QStringList lines = replay({earlier, answer(QStringLiteral("one")), withContext, emptyContext},
                                         ToolReplay::Flattened, emptyContext.id, {image(QStringLiteral("new.png"))});
        QCOMPARE(lines,
                 (QStringList{
                     QStringLiteral("user: first"),
                     QStringLiteral("assistant: one"),
                     QStringLiteral("user: Context:\nselected text\n\nQuery: what is this?"),
                     QStringLiteral("user+1 images: and now?"),
                 }));
    }

    void toolExchanges_data()
    {
        // The mode travels through the table as an int and is cast back in toolExchanges(), so the
        // enum needs no meta-type of its own.
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("expected");
        // Structured replay keeps the calls in one assistant message, rendered as
        // id:name:arguments with the accompanying text last, and follows it with one tool message
        // per result, tied to its call by the id.
        QTest::newRow("structured") << int(ToolReplay::Structured)
                                    << QStringList{
                                           QStringLiteral("user: weather and time?"),
                                           QStringLiteral("assistant calls a:web_search:{\"query\":\"weather\"} "
                                                          "b:get_datetime:{}: Let me look."),
                                           QStringLiteral("tool a: sunny"),
                                           QStringLiteral("tool b: noon"),
                                           QStringLiteral("assistant: Sunny at noon."),
                                       };
        // Flattened replay folds the same records into one plain assistant message: the text, then
        // each output on a new line. The final answer stays a message of its own.
        QTest::newRow("flattened") << int(ToolReplay::Flattened)
                                   << QStringList{
                                          QStringLiteral("user: weather and time?"),
                                          QStringLiteral("assistant: Let me look.\nsunny\nnoon"),
                                          QStringLiteral("assistant: Sunny at noon."),
                                      };
    }

    // The results of a call record come from the result records after it; those records are
    // never replayed as answers of their own.
    void toolExchanges()
    {
        QFETCH(int, how);
        QFETCH(QStringList, expected);
        QCOMPARE(replay(twoToolExchange(), ToolReplay(how)), expected);
    }

    // A note stored while the tools ran ("/todo ...") stands between the calls and their results;
    // the exchange is still replayed whole, the note after it.
    void aNoteAmongTheResultsKeepsTheExchange()
    {
        QList<StoredMessage> messages = twoToolExchange();
        // Index 3 lies between the two results, so the search for b's result has to continue past
        // the note. The note then moves behind both tool messages, which keeps them directly after
        // their calls.
        messages.insert(3, answer(QStringLiteral("Added: \"milk\"")));
        QCOMPARE(replay(messages, ToolReplay::Structured),
                 (QStringList{
                     QStringLiteral("user: weather and time?"),
                     QStringLiteral("assistant calls a:web_search:{\"query\":\"weather\"} b:get_datetime:{}: Let me "
                                    "look."),
                     QStringLiteral("tool a: sunny"),
                     QStringLiteral("tool b: noon"),
                     QStringLiteral("assistant: Added: \"milk\""),
                     QStringLiteral("assistant: Sunny at noon."),
                 }));
        // The results of one batch are never taken past the next question.
        messages = twoToolExchange();
        // Index 2 puts the question ahead of both results, so neither call finds one before it.
        // The calls are dropped, but the text that came with them survives as an ordinary answer.
        messages.insert(2, question(QStringLiteral("never mind")));
        QCOMPARE(replay(messages, ToolReplay::Structured).mid(0, 3),
                 (QStringList{QStringLiteral("user: weather and time?"), QStringLiteral("assistant: Let me look."),
                              QStringLiteral("user: never mind")}));
    }

    void resultsHeldByTheCallRecordItselfCountToo()
    {
        StoredMessage record = toolCalls(
            {{QStringLiteral("a"), QStringLiteral("calculate"), QStringLiteral("{\"expression\":\"1+1\"}")}});
        // The result sits inside the call record and no result record follows. Its id must equal
        // the call's id, "a", for the two to be paired.
        record.toolResults.append(ToolResult{QStringLiteral("a"), QStringLiteral("2"), false});
        QCOMPARE(replay({question(QStringLiteral("sum")), record}, ToolReplay::Structured),
                 (QStringList{QStringLiteral("user: sum"),
                              QStringLiteral("assistant calls a:calculate:{\"expression\":\"1+1\"}: "),
                              QStringLiteral("tool a: 2")}));
    }

    // A batch that never got its results (the app was killed while a tool ran) would make the
    // whole chat unsendable to a provider that checks the pairing.
    void callsWithoutResultsAreNotReplayed()
    {
        // The first batch has a result for b alone, so a is dropped and b is replayed with its
        // page. The second batch has none, which leaves just its text, "Searching.".
        const QList<StoredMessage> messages{
            question(QStringLiteral("q")),
            toolCalls({{QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{}")},
                       {QStringLiteral("b"), QStringLiteral("web_fetch"), QStringLiteral("{}")}}),
            toolResult(QStringLiteral("web_fetch"), QStringLiteral("b"), QStringLiteral("page")),
            question(QStringLiteral("again")),
            toolCalls({{QStringLiteral("c"), QStringLiteral("web_search"), QStringLiteral("{}")}},
                      QStringLiteral("Searching.")),
            question(QStringLiteral("third")),
        };
        QCOMPARE(replay(messages, ToolReplay::Structured),
                 (QStringList{QStringLiteral("user: q"), QStringLiteral("assistant calls b:web_fetch:{}: "),
                              QStringLiteral("tool b: page"), QStringLiteral("user: again"),
                              QStringLiteral("assistant: Searching."), QStringLiteral("user: third")}));
    }

    // Both the text and the output of this exchange are whitespace, so flattening leaves nothing
    // to send and the message is omitted. The empty answer after it is an ordinary record and is
    // still replayed.
    void blankFlattenedExchangesAreLeftOut()
    {
        const QList<StoredMessage> messages{
            question(QStringLiteral("q")),
            toolCalls({{QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{}")}},
                      QStringLiteral(" \n")),
            toolResult(QStringLiteral("web_search"), QStringLiteral("a"), QStringLiteral("\n")),
            answer(QString()),
        };
        QCOMPARE(replay(messages, ToolReplay::Flattened),
                 (QStringList{QStringLiteral("user: q"), QStringLiteral("assistant: ")}));
    }

    void longToolOutputsAreElided()
    {
        // Five characters over the limit, so that the note has a known count to report.
        const QString output(HistoryElision::limit + 5, QLatin1Char('x'));
        // Calls build() directly, because the checks below need the content of a single message
        // and not the rendered lines.
        const QList<ChatMessage> messages = ChatHistory::build(
            {question(QStringLiteral("q")),
             toolCalls({{QStringLiteral("a"), QStringLiteral("kb_read_file"), QStringLiteral("{}")}}),
             toolResult(QStringLiteral("kb_read_file"), QStringLiteral("a"), output)},
            {}, {}, ToolReplay::Structured);
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(2).content, HistoryElision::elide(output));
        // The comparison above would also hold if elide() returned its input unchanged; this check
        // proves that text was really cut.
        QVERIFY(messages.at(2).content.endsWith(QStringLiteral("5 chars omitted from history.]")));
    }
};

// Nothing here needs a window system, so the test runs on a plain QCoreApplication. The .moc file
// is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestChatHistory)
#include "tst_chathistory.moc"
