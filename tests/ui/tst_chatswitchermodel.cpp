#include "apppaths.h"
#include "chatsearchservice.h"
#include "chatswitchermodel.h"
#include "storagequeue.h"
#include "threadstore.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// Saves `count` chats titled "Row 0", "Row 1", … (newest first), each with one question holding
// "needle", and waits until their files are written.
QList<ChatThread> storeRows(ThreadStore &threads, int count)
{
    QList<ChatThread> chats;
    const QDateTime newest = QDateTime::currentDateTimeUtc();
    for (int i = count - 1; i >= 0; --i) {
        ChatThread chat = ChatThread::make();
        chat.title = QStringLiteral("Row %1").arg(i);
        chat.updatedAt = newest.addSecs(-60 * i);
        chat.createdAt = chat.updatedAt;
        chat.messages.append(
            StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Find the needle %1").arg(i)));
        threads.save(chat);
        chats.prepend(chat);
    }
    storageQueue().drain();
    return chats;
}

// Sets the query and waits for the search it starts; one that finds its worker idle may be done
// before the query's change returns.
bool searchFor(ChatSwitcherModel &model, const QString &query)
{
    QSignalSpy finished(&model, &ChatSwitcherModel::searchFinished);
    model.setQuery(query);
    return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000);
}

// Gives the model its store and waits for the first search, of the empty query.
bool open(ChatSwitcherModel &model, ThreadStore &threads)
{
    QSignalSpy finished(&model, &ChatSwitcherModel::searchFinished);
    model.setThreadStore(&threads);
    return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000);
}

QString textOf(const ChatSwitcherModel &model, int row, ChatSwitcherModel::Role role)
{
    return model.data(model.index(row), role).toString();
}

}  // namespace

class TestChatSwitcherModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_threads = std::make_unique<ThreadStore>();
        m_threads->loadIndex();
        const QList<ThreadIndexEntry> stored = m_threads->index();
        for (const ThreadIndexEntry &entry : stored)
            m_threads->deleteThread(entry.id);
        QVERIFY(storageQueue().drain());
    }

    // 34 points a row without a snippet, 50 with one, 12 of padding; never under 64 or over 340.
    void theListTakesTheHeightOfItsRows_data()
    {
        QTest::addColumn<int>("chats");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("height");
        QTest::newRow("no match") << 3 << "zzz" << 64;
        QTest::newRow("one title match") << 1 << "row" << 64;
        QTest::newRow("two title matches") << 2 << "row" << 80;
        QTest::newRow("three with snippets") << 3 << "needle" << 162;
        QTest::newRow("ten with snippets") << 10 << "needle" << 340;
    }

    void theListTakesTheHeightOfItsRows()
    {
        QFETCH(int, chats);
        QFETCH(QString, query);
        QFETCH(int, height);
        storeRows(*m_threads, chats);
        ChatSwitcherModel model;
        QVERIFY(open(model, *m_threads));
        QVERIFY(searchFor(model, query));
        QCOMPARE(model.listHeight(), height);
    }

    // Fifty rows of more matches, the highlight stopping at both ends; hints only without a query.
    void fiftyRowsAtMost()
    {
        storeRows(*m_threads, 60);
        ChatSwitcherModel model;
        QVERIFY(open(model, *m_threads));
        QCOMPARE(model.matches().size(), 60);
        QCOMPARE(model.rowCount(), 50);
        QCOMPARE(textOf(model, 8, ChatSwitcherModel::HintRole), QStringLiteral("Ctrl+9"));
        QCOMPARE(textOf(model, 9, ChatSwitcherModel::HintRole), QString());
        model.moveSelection(100);
        QCOMPARE(model.selected(), 49);
        model.moveSelection(-100);
        QCOMPARE(model.selected(), 0);

        model.moveSelection(3);
        QVERIFY(searchFor(model, QStringLiteral("needle")));
        QCOMPARE(model.selected(), 0);  // back on the first row
        QCOMPARE(textOf(model, 0, ChatSwitcherModel::HintRole), QString());
        QCOMPARE(textOf(model, 0, ChatSwitcherModel::SnippetRole), QStringLiteral("Find the needle 0"));
    }

    // Only the newest query's result is taken; those typed before it never show.
    void anOlderQueryIsDropped()
    {
        storeRows(*m_threads, 20);
        ChatSearchService service(AppPaths::threads());
        // The worker is busy while three queries come.
        service.search(QString(), {}, [] {
            QThread::msleep(300);
            return false;
        });
        ChatSwitcherModel model;
        model.setService(&service);
        QSignalSpy finished(&model, &ChatSwitcherModel::searchFinished);
        model.setThreadStore(m_threads.get());
        model.setQuery(QStringLiteral("needle"));
        model.setQuery(QStringLiteral("row 7"));
        QTRY_COMPARE(finished.size(), 1);
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(textOf(model, 0, ChatSwitcherModel::TitleRole), QStringLiteral("Row 7"));
    }

    // Titles and dates follow the live index: a deleted chat reads "Chat" and has no date.
    void rowsFollowTheIndex()
    {
        const QList<ChatThread> chats = storeRows(*m_threads, 2);
        ChatSwitcherModel model;
        QSignalSpy opened(&model, &ChatSwitcherModel::openRequested);
        QVERIFY(open(model, *m_threads));
        m_threads->rename(chats.at(0).id, QStringLiteral("Renamed"));
        QCOMPARE(textOf(model, 0, ChatSwitcherModel::TitleRole), QStringLiteral("Renamed"));
        m_threads->deleteThread(chats.at(1).id);
        QCOMPARE(textOf(model, 1, ChatSwitcherModel::TitleRole), QStringLiteral("Chat"));
        QCOMPARE(textOf(model, 1, ChatSwitcherModel::DateRole), QString());
        QVERIFY(!textOf(model, 0, ChatSwitcherModel::DateRole).isEmpty());

        // A click opens its row's chat whatever is highlighted; Return without a match does nothing.
        model.open(1);
        QCOMPARE(opened.takeFirst().at(0).toString(), chats.at(1).id.toString(QUuid::WithoutBraces));
        QVERIFY(searchFor(model, QStringLiteral("zzz")));
        model.openSelected();
        QVERIFY(opened.isEmpty());
        QCOMPARE(model.emptyText(), QStringLiteral("No chat matches"));
    }

    void cleanupTestCase()
    {
        m_threads.reset();
        QVERIFY(storageQueue().drain());
    }

private:
    std::unique_ptr<ThreadStore> m_threads;
};

QTEST_GUILESS_MAIN(TestChatSwitcherModel)
#include "tst_chatswitchermodel.moc"
