/*
 * Checks how HistoryCompaction::compact shortens a conversation: when it leaves the list alone,
 * what the summary message says, how large the summary may grow and where the kept tail may begin.
 * The helpers build messages that carry their position in their text, so a test can tell which
 * ones survived. A test passes a list to compact and reads the result by position: a system
 * message if there was one, the first message, the summary, then the tail. The tests share no
 * state and can run in any order.
 */
#include "describemessages.h"
#include "historycompaction.h"

#include <QtTest>

namespace {

// Conversation messages alternating user and assistant, named by position: "m0", "m1", ... each
// padded with "." to its length (0 keeps the bare name).
QList<ChatMessage> conversation(const QList<int> &lengths)
{
    QList<ChatMessage> messages;
    for (qsizetype at = 0; at < lengths.size(); ++at) {
        QString text = QStringLiteral("m%1").arg(at);
        // The name itself is not cut: a length shorter than the name would make the difference
        // negative, and the max turns that into no padding. Length 40 at position 7 gives "m7" and
        // 38 dots.
        text += QString(std::max<qsizetype>(0, lengths.at(at) - text.size()), QLatin1Char('.'));
        messages.append(at % 2 == 0 ? ChatMessage::user(text) : ChatMessage::assistant(text));
    }
    return messages;
}

QList<int> sizes(int count, int each)
{
    return QList<int>(count, each);
}

}  // namespace

class TestHistoryCompaction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whenItApplies_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<bool>("compacted");
        // 70,000 characters, yet the list stays whole because 14 messages are too few. The system
        // message that whenItApplies puts in front does not count as a fifteenth.
        QTest::newRow("14 long messages") << sizes(14, 5000) << false;
        QList<int> exactly = sizes(15, 1000);
        // The limit itself still passes uncompacted; one character more, in the next row, tips it.
        // The six characters of the system prompt are not counted, or this row would already be
        // over.
        exactly[0] = 2000;  // 16,000 in all
        QTest::newRow("15 messages, 16000 characters") << exactly << false;
        QList<int> over = exactly;
        over[0] = 2001;
        QTest::newRow("15 messages, 16001 characters") << over << true;
        // Enough messages but 400 characters in all: count and size must both be exceeded.
        QTest::newRow("40 short messages") << sizes(40, 10) << false;
    }

    void whenItApplies()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(bool, compacted);
        QList<ChatMessage> messages{ChatMessage::system(QStringLiteral("prompt"))};
        messages.append(conversation(lengths));
        // In the compacted row 16 messages go in, the system message included. m1 and m2 become
        // one summary, so 15 come out.
        const QList<ChatMessage> result = HistoryCompaction::compact(messages);
        if (!compacted) {
            QCOMPARE(describeMessages(result), describeMessages(messages));
            return;
        }
        // The system message, the first message, the summary, the last twelve.
        QCOMPARE(result.size(), 1 + 1 + 1 + 12);
        QCOMPARE(result.at(0).role, ChatMessage::Role::System);
        QCOMPARE(result.at(1).content, messages.at(1).content);
        QCOMPARE(result.at(2).role, ChatMessage::Role::User);
        QVERIFY(result.at(2).content.startsWith(QStringLiteral("[Earlier conversation summary]\n")));
        QCOMPARE(describeMessages(result.mid(3)), describeMessages(messages.mid(messages.size() - 12)));
    }

    void summaryLines()
    {
        // There is no system message here, so the summary sits at index 1. Of 18 messages m0 stays
        // and the last twelve start at m6, which leaves m1 to m5 to summarise.
        QList<ChatMessage> messages = conversation(sizes(18, 2000));
        // 300 characters is the longest text a line takes whole; the 301 of the next message lose
        // one and gain an ellipsis.
        messages[1] = ChatMessage::assistant(QString(300, QLatin1Char('a')));
        messages[2] = ChatMessage::user(QString(301, QLatin1Char('b')));
        // White space alone yields no line, so the expected text goes straight from the user's
        // line to the tool result, which is labelled as the assistant's.
        messages[3] = ChatMessage::assistant(QStringLiteral(" \n "));
        messages[4] = ChatMessage::tool(QStringLiteral("t"), QStringLiteral("result"));
        const QList<ChatMessage> result = HistoryCompaction::compact(messages);
        QCOMPARE(result.at(1).content,
                 QStringLiteral("[Earlier conversation summary]\n") + QStringLiteral("Assistant: ")
                     + QString(300, QLatin1Char('a')) + QLatin1Char('\n') + QStringLiteral("User: ")
                     + QString(300, QLatin1Char('b')) + QStringLiteral("\u2026\n")
                     + QStringLiteral("Assistant: result\n") + QStringLiteral("Assistant: m5")
                     + QString(298, QLatin1Char('.')) + QStringLiteral("\u2026"));
    }

    // A long chat: the summary keeps the newest lines that fit its budget and counts the rest, so
    // the request stays bounded however many messages came before.
    void summaryOfALongChatStaysWithinItsBudget_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("each");
        // Texts of 400 characters are cut to 300 in their lines, while the 40 of the next row go
        // in whole, so the budget is tried with both kinds. The last row has a middle of 57
        // messages, still too much for it.
        QTest::newRow("20,000 messages of 400 characters") << 20000 << 400;
        QTest::newRow("20,000 short messages") << 20000 << 40;
        QTest::newRow("70 messages of 400 characters") << 70 << 400;
    }
    void summaryOfALongChatStaysWithinItsBudget()
    {
        QFETCH(int, count);
        QFETCH(int, each);
        QList<ChatMessage> messages{ChatMessage::system(QStringLiteral("prompt"))};
        messages.append(conversation(sizes(count, each)));
        const QList<ChatMessage> result = HistoryCompaction::compact(messages);
        QCOMPARE(result.size(), 1 + 1 + 1 + 12);
        QCOMPARE(describeMessages(result.mid(3)), describeMessages(messages.mid(messages.size() - 12)));

        const QStringList lines = result.at(2).content.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("[Earlier conversation summary]"));
        // Takes off the heading and the closing line with the count, as the budget covers the
        // lines between them. The texts hold no line breaks, so one line stands for one message.
        const QStringList kept = lines.mid(1, lines.size() - 2);
        QVERIFY(kept.join(QLatin1Char('\n')).size() <= HistoryCompaction::summaryCharacters);
        // The kept lines are the newest of the middle, in order, up to the last before the tail.
        const qsizetype middle = count - 1 - 12;
        const qsizetype leftOut = middle - kept.size();
        QVERIFY(leftOut > 0);
        QCOMPARE(lines.last(), HistoryCompaction::leftOutLine(leftOut));
        // m0 is kept outside the summary, so the middle starts at m1 and the oldest kept line is
        // number 1 + leftOut. The dot ends the number: "m12." does not match "m120.".
        QVERIFY(kept.first().contains(QStringLiteral("m%1.").arg(1 + leftOut)));
        // Of 70 messages the tail is m58 to m69, so the newest summarised one is m57.
        QVERIFY(kept.last().contains(QStringLiteral("m%1.").arg(count - 13)));
        // Another line would not have fitted.
        QVERIFY(kept.join(QLatin1Char('\n')).size() + 1 + kept.first().size() > HistoryCompaction::summaryCharacters);

        // The whole request: the kept messages and a summary within its budget.
        qsizetype characters = 0;
        // Skips the system message. The heading and the count line lie outside the summary's
        // budget and fit in the room the kept messages leave under the maximum.
        for (const ChatMessage &message : result.mid(1))
            characters += message.content.size();
        QVERIFY2(characters < HistoryCompaction::maximumCharacters + HistoryCompaction::summaryCharacters,
                 qPrintable(QString::number(characters)));
    }

    void shortSummaryHasNoLeftOutLine()
    {
        QList<ChatMessage> messages = conversation(sizes(20, 1000));
        // A blank message in the middle, which is m1 to m7 here, leaves six messages with a line
        // of their own.
        messages[3] = ChatMessage::assistant(QString());
        const QString summary = HistoryCompaction::compact(messages).at(1).content;
        QVERIFY(!summary.contains(QStringLiteral("left out")));
        // Six lines under a heading need six line breaks, so the summary ends without one. A count
        // line would add a seventh.
        QCOMPARE(summary.count(QLatin1Char('\n')), 20 - 1 - 12 - 1);  // a line per non-blank message
    }

    // Cutting by position alone would start the kept part with tool messages whose call was
    // summarised away, which providers refuse.
    void neverSplitsAToolExchange()
    {
        QList<ChatMessage> messages = conversation(sizes(20, 1000));
        const qsizetype cut = messages.size() - HistoryCompaction::keptTail;  // 8
        // The call sits at 6 and its two results at 7 and 8. A tail starting at 8 would open with
        // the result for "b" while its call and the result for "a" went into the summary.
        messages[cut - 2] = ChatMessage::assistant(
            QString(),
            QList<AIToolCall>{{QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{}"), std::nullopt},
                              {QStringLiteral("b"), QStringLiteral("web_fetch"), QStringLiteral("{}"), std::nullopt}});
        messages[cut - 1] = ChatMessage::tool(QStringLiteral("a"), QStringLiteral("hits"));
        messages[cut] = ChatMessage::tool(QStringLiteral("b"), QStringLiteral("page"));

        const QList<ChatMessage> result = HistoryCompaction::compact(messages);
        // The tail grows backwards to the message with the calls, so 14 messages are kept instead
        // of twelve. The summary covers m1 to m5, and the first tool result must not show up there
        // as well.
        QCOMPARE(describeMessages(result.mid(2)), describeMessages(messages.mid(cut - 2)));
        QVERIFY(!result.at(1).content.contains(QStringLiteral("hits")));
    }
};

QTEST_GUILESS_MAIN(TestHistoryCompaction)
#include "tst_historycompaction.moc"
