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
        QTest::newRow("14 long messages") << sizes(14, 5000) << false;
        QList<int> exactly = sizes(15, 1000);
        exactly[0] = 2000;  // 16,000 in all
        QTest::newRow("15 messages, 16000 characters") << exactly << false;
        QList<int> over = exactly;
        over[0] = 2001;
        QTest::newRow("15 messages, 16001 characters") << over << true;
        QTest::newRow("40 short messages") << sizes(40, 10) << false;
    }

    void whenItApplies()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(bool, compacted);
        QList<ChatMessage> messages{ChatMessage::system(QStringLiteral("prompt"))};
        messages.append(conversation(lengths));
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
        QList<ChatMessage> messages = conversation(sizes(18, 2000));
        messages[1] = ChatMessage::assistant(QString(300, QLatin1Char('a')));
        messages[2] = ChatMessage::user(QString(301, QLatin1Char('b')));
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

    // Cutting by position alone would start the kept part with tool messages whose call was
    // summarised away, which providers refuse.
    void neverSplitsAToolExchange()
    {
        QList<ChatMessage> messages = conversation(sizes(20, 1000));
        const qsizetype cut = messages.size() - HistoryCompaction::keptTail;  // 8
        messages[cut - 2] = ChatMessage::assistant(
            QString(),
            QList<AIToolCall>{{QStringLiteral("a"), QStringLiteral("web_search"), QStringLiteral("{}"), std::nullopt},
                              {QStringLiteral("b"), QStringLiteral("web_fetch"), QStringLiteral("{}"), std::nullopt}});
        messages[cut - 1] = ChatMessage::tool(QStringLiteral("a"), QStringLiteral("hits"));
        messages[cut] = ChatMessage::tool(QStringLiteral("b"), QStringLiteral("page"));

        const QList<ChatMessage> result = HistoryCompaction::compact(messages);
        QCOMPARE(describeMessages(result.mid(2)), describeMessages(messages.mid(cut - 2)));
        QVERIFY(!result.at(1).content.contains(QStringLiteral("hits")));
    }
};

QTEST_GUILESS_MAIN(TestHistoryCompaction)
#include "tst_historycompaction.moc"
