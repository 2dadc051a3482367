#include "apppaths.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "memorystore.h"
#include "storagequeue.h"
#include "threadindexentry.h"
#include "threadstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>
#include <cstdio>

namespace {

const char *writerArgument = "--write-until-killed";

// The child: a burst of chat and memory writes that never ends on its own. It reports progress
// on stdout so the parent knows writes are under way before it kills it.
int writeUntilKilled()
{
    ThreadStore threads;
    MemoryStore memories;
    for (qint64 round = 0;; ++round) {
        QCoreApplication::processEvents();  // the index check of the start ends meanwhile
        if (round % 15 == 0)
            threads.newThread();
        threads.append(StoredMessage::make(round % 2 ? StoredMessage::Role::Assistant : StoredMessage::Role::User,
                                           QStringLiteral("message %1 ").arg(round).repeated(40)));
        if (round % 7 == 3)
            threads.rename(threads.activeThread()->id, QStringLiteral("Renamed in round %1").arg(round));
        if (round % 11 == 5 && threads.index().size() > 3)
            threads.deleteThread(threads.index().last().id);
        memories.add(QStringLiteral("memory %1").arg(round), MemoryCategory::Fact);
        if (memories.memories().size() > 40)
            memories.remove(memories.memories().last().id);
        if (round % 25 == 0) {
            storageQueue().drain();  // keep the queue short, so kills land among many writes
            std::printf("written %lld\n", static_cast<long long>(round));
            std::fflush(stdout);
        }
    }
}

const char *churnArgument = "--create-append-delete";

QString expectedContent(const QUuid &chat, qsizetype position)
{
    return QStringLiteral("%1 message %2 ").arg(chat.toString(QUuid::WithoutBraces)).arg(position).repeated(6);
}

// Opens a saved chat through the store and waits until it is the active one.
bool open(ThreadStore &threads, const QUuid &id)
{
    threads.loadThread(id);
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (threads.activeThread() && threads.activeThread()->id == id)
            return true;
    }
    return false;
}

// The child of the churn test: starts chats, appends to new and earlier ones and deletes old
// ones, never ending on its own. Each time every write so far is done it reports the chats and
// how many of their messages are stored; it says which chat it deletes before deleting it.
int createAppendDelete()
{
    ThreadStore threads;
    QList<QUuid> mine;
    auto say = [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    say(QStringLiteral("ready"));
    for (qint64 round = 0;; ++round) {
        QCoreApplication::processEvents();  // the index check of the start ends meanwhile
        if (round % 9 == 0) {
            if (round % 27 == 0 && !threads.index().isEmpty())
                open(threads, threads.index().at(round % threads.index().size()).id);
            else
                threads.newThread();
        }
        const qsizetype position = threads.activeThread() ? threads.activeThread()->messages.size() : 0;
        const QUuid chat = threads.activeThread() ? threads.activeThread()->id : QUuid();
        StoredMessage message
            = StoredMessage::make(position % 2 ? StoredMessage::Role::Assistant : StoredMessage::Role::User, QString());
        if (!chat.isNull()) {
            message.content = expectedContent(chat, position);
            threads.append(message);
        } else {
            threads.append(message);  // starts a chat: its id is known only now
            const QUuid started = threads.activeThread()->id;
            ChatThread fixed = *threads.activeThread();
            fixed.messages.last().content = expectedContent(started, 0);
            threads.save(fixed);
        }
        if (!mine.contains(threads.activeThread()->id))
            mine.append(threads.activeThread()->id);
        if (round % 13 == 7 && threads.index().size() > 12) {
            const QUuid doomed = threads.index().last().id;
            say(QStringLiteral("deleting %1").arg(doomed.toString(QUuid::WithoutBraces)));
            threads.deleteThread(doomed);
            mine.removeAll(doomed);
        }
        if (round % 5 == 4) {
            storageQueue().drain(30000);
            for (const ThreadIndexEntry &entry : threads.index())
                say(QStringLiteral("stored %1 %2")
                        .arg(entry.id.toString(QUuid::WithoutBraces))
                        .arg(entry.messageCount));
        }
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The chats the threads folder holds, by the names the store gives their files.
QSet<QUuid> chatFilesOnDisk()
{
    QSet<QUuid> ids;
    for (const QString &name : QDir(AppPaths::threads()).entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const QUuid id(QStringView(name).chopped(5));
        if (!id.isNull())
            ids.insert(id);
    }
    return ids;
}

QSet<QUuid> listed(const ThreadStore &store)
{
    QSet<QUuid> ids;
    for (const ThreadIndexEntry &entry : store.index())
        ids.insert(entry.id);
    return ids;
}

bool waitForIndexCheck(ThreadStore &store)
{
    return QTest::qWaitFor([&] { return !store.isCheckingIndex(); }, 30000);
}

}  // namespace

class TestKilledWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFileReadsAfterAKill_data()
    {
        QTest::addColumn<int>("reports");  // progress lines to wait for before the kill
        for (int reports : {1, 2, 3, 5, 8})
            QTest::addRow("after %d reports", reports) << reports;
    }
    void everyFileReadsAfterAKill()
    {
        QFETCH(int, reports);
        // Each round picks up the files the previous kill left, so reading them back after a
        // kill is tested too.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(writerArgument)});
        QVERIFY(child.waitForStarted());
        int seen = 0;
        QByteArray output;
        while (seen < reports) {
            QVERIFY2(child.waitForReadyRead(30000), "the writer stopped reporting");
            output += child.readAllStandardOutput();
            seen = output.count("written ");
        }
        child.kill();  // SIGKILL: no chance to finish a write
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QDir folder(AppPaths::threads());
        const QStringList chats = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
        QVERIFY(chats.contains(QStringLiteral("index.json")));
        for (const QString &name : chats) {
            const QByteArray bytes = readFile(folder.filePath(name));
            if (name == QLatin1String("index.json"))
                QVERIFY2(ThreadIndexEntry::listFromBytes(bytes), "the index does not read");
            else
                QVERIFY2(ChatThread::fromBytes(bytes), qPrintable(name + QStringLiteral(" does not read")));
        }
        QVERIFY(Memory::listFromBytes(readFile(AppPaths::memoriesFile())));

        // The index was always written after the chats it lists, and once checked against the
        // folder it lists every chat there.
        ThreadStore store;
        QVERIFY(!store.index().isEmpty());
        QVERIFY(waitForIndexCheck(store));
        QCOMPARE(listed(store), chatFilesOnDisk());
        for (const ThreadIndexEntry &entry : store.index()) {
            const auto thread = ChatThread::fromBytes(readFile(AppPaths::threadFile(entry.id)));
            QVERIFY2(thread, "an indexed chat has no readable file");
            QVERIFY(thread->messages.size() >= entry.messageCount);
        }
        MemoryStore memories;
        QVERIFY(!memories.memories().isEmpty());
        // Nothing had to be set aside.
        QVERIFY(folder.entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).isEmpty());
        QVERIFY(QDir(AppPaths::root()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).isEmpty());
    }

    // A writer that starts, grows and deletes chats is killed at random moments, again and
    // again, each time picking up what the last one left: after every restart each chat file is
    // listed, each listed chat opens, and no message reported stored is missing.
    void churnKilledAtRandomMoments()
    {
        storageQueue().drain();
        QDir(AppPaths::threads()).removeRecursively();
        const quint32 seed = QRandomGenerator::system()->generate();
        QRandomGenerator random(seed);
        qInfo("kill moments from seed %u", seed);
        QHash<QUuid, qint64> stored;  // messages reported on disk, per chat
        QSet<QUuid> deleting;
        for (int kill = 1; kill <= 40; ++kill) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(churnArgument)});
            QVERIFY(child.waitForStarted());
            QByteArray output;
            while (!output.contains("ready\n")) {
                QVERIFY2(child.waitForReadyRead(30000), "the writer did not start");
                output += child.readAllStandardOutput();
            }
            QTest::qWait(int(random.bounded(5, 400)));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            output += child.readAllStandardOutput();
            // Only whole lines count: the kill can cut the last one.
            for (const QByteArray &line : output.left(output.lastIndexOf('\n')).split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words.first() == "stored")
                    stored[QUuid(words.at(1))] = words.at(2).toLongLong();
                else if (words.size() == 2 && words.first() == "deleting")
                    deleting.insert(QUuid(words.at(1)));
            }

            const QSet<QUuid> onDisk = chatFilesOnDisk();
            ThreadStore store;
            QVERIFY(waitForIndexCheck(store));
            const QString round = QStringLiteral("after kill %1 (seed %2)").arg(kill).arg(seed);
            const QSet<QUuid> inIndex = listed(store);
            for (const QUuid &id : onDisk)
                QVERIFY2(inIndex.contains(id), qPrintable(round + QStringLiteral(": a chat file is not listed")));
            for (const ThreadIndexEntry &entry : store.index()) {
                const auto chat = ChatThread::fromBytes(readFile(AppPaths::threadFile(entry.id)));
                QVERIFY2(chat, qPrintable(round + QStringLiteral(": a listed chat does not open")));
                QVERIFY(chat->messages.size() >= entry.messageCount);  // the file is written first
            }
            for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
                if (deleting.contains(it.key()))
                    continue;
                QVERIFY2(inIndex.contains(it.key()), qPrintable(round + QStringLiteral(": a stored chat is gone")));
                const auto chat = ChatThread::fromBytes(readFile(AppPaths::threadFile(it.key())));
                QVERIFY(chat);
                QVERIFY2(chat->messages.size() >= it.value(), qPrintable(round + QStringLiteral(": messages lost")));
                for (qsizetype i = 0; i < it.value(); ++i)
                    QCOMPARE(chat->messages.at(i).content, expectedContent(it.key(), i));
            }
            QVERIFY(QDir(AppPaths::threads()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).isEmpty());
            // One listed chat opens through the store as well.
            if (!store.index().isEmpty())
                QVERIFY(open(store, store.index().at(kill % store.index().size()).id));
            QVERIFY(storageQueue().drain(30000));
        }
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], writerArgument) == 0) {
        QCoreApplication app(argc, argv);
        return writeUntilKilled();
    }
    if (argc > 1 && qstrcmp(argv[1], churnArgument) == 0) {
        QCoreApplication app(argc, argv);
        return createAppendDelete();
    }
    QCoreApplication app(argc, argv);
    TestKilledWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedwriter.moc"
