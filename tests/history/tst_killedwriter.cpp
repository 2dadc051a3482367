#include "apppaths.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "memorystore.h"
#include "storagequeue.h"
#include "threadindexentry.h"
#include "threadstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

        // The index was always written after the chats it lists.
        ThreadStore store;
        QVERIFY(!store.index().isEmpty());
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
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], writerArgument) == 0) {
        QCoreApplication app(argc, argv);
        return writeUntilKilled();
    }
    QCoreApplication app(argc, argv);
    TestKilledWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedwriter.moc"
