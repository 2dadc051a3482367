/*
 * Drives a ThreadStore over real files in the application's data folders and checks that the index
 * in memory, the index file and the chat files agree after each kind of change. Store calls are
 * made on the test's own thread, while file work runs on a shared storage queue and results come
 * back as events. So a test calls settle() before it looks at the disk, and checked() when it
 * needs the outcome of the store's startup check of the index. The tests share the same folders,
 * which init() empties before each one, and fixtures must be written before the store is
 * constructed, since construction reads the index.
 */
#include "apppaths.h"
#include "chatthread.h"
#include "filereplacements.h"
#include "jsoncoding.h"
#include "jsonobjectreader.h"
#include "poolgate.h"
#include "renderwarmup.h"
#include "storagequeue.h"
#include "testdata.h"
#include "threadindexentry.h"
#include "threadstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

namespace {

using Role = StoredMessage::Role;

// A file that is missing or cannot be opened gives the same empty array as an empty file. Tests
// that care about the difference ask QFile::exists() as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, because QFile::open() does not, which lets a test name a path
// such as "sub/inner.txt" directly. A failure ends the whole run: a QVERIFY here would only leave
// this helper, and the test would go on with a fixture that is not there.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

// Every write submitted so far has run, and every result it posted back has arrived.
void settle()
{
    // The order matters: the jobs post their results to this thread as events, so events handled
    // before the queue is drained would miss the results of the last jobs. A failed QVERIFY marks
    // the test as failed but returns only from this helper.
    QVERIFY(storageQueue().drain(30000));
    QCoreApplication::processEvents();
}

// The text must be a date that decodeDate() accepts, since the result is dereferenced without a
// test. It is meant for literals and for text that encodeDate() produced.
QDateTime at(const QString &text)
{
    return *JsonCoding::decodeDate(text);
}

QUuid uuid(const char *text)
{
    return *JsonObjectReader::parseUuid(QString::fromLatin1(text));
}

// Without an id the message keeps the one that make() gave it. Pass one only where the result is
// compared with a fixed file, as sampleChat() does.
StoredMessage message(Role role, const QString &content, const char *id = nullptr,
                      const char *timestamp = "2026-03-01T09:00:00Z")
{
    StoredMessage m = StoredMessage::make(role, content);
    if (id)
        m.id = uuid(id);
    m.timestamp = at(QString::fromLatin1(timestamp));
    return m;
}

// A saved-looking chat with `count` alternating questions and answers.
ChatThread chat(const QString &title, const QString &updatedAt, int count = 2)
{
    ChatThread thread = ChatThread::make();
    thread.title = title;
    thread.createdAt = at(QStringLiteral("2026-01-01T00:00:00Z"));
    thread.updatedAt = at(updatedAt);
    // Even positions are the user's and odd ones the assistant's, so messages[1] is the answer
    // that the load tests overwrite. A count of 0 gives a chat without messages, which the store
    // treats as one that was never worth saving.
    for (int i = 0; i < count; ++i)
        thread.messages.append(message(i % 2 ? Role::Assistant : Role::User, QStringLiteral("message %1").arg(i)));
    return thread;
}

// Chat files as an older version or another program left them: compact, so that any rewrite shows.
void writeChatFile(const ChatThread &thread)
{
    writeFile(AppPaths::threadFile(thread.id), QJsonDocument(toJson(thread)).toJson(QJsonDocument::Compact));
}

// The entries are written in the order given, without sorting, so a test can hand the store an
// index in the wrong order and watch what it does with it.
void writeIndexFile(const QList<ThreadIndexEntry> &entries)
{
    writeFile(AppPaths::threadIndexFile(), QJsonDocument(toJson(entries)).toJson(QJsonDocument::Compact));
}

std::optional<ChatThread> chatOnDisk(const QUuid &id)
{
    return ChatThread::fromBytes(readFile(AppPaths::threadFile(id)));
}

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the content.
QStringList titles(const QList<ThreadIndexEntry> &entries)
{
    QStringList result;
    for (const ThreadIndexEntry &entry : entries)
        result.append(entry.title);
    return result;
}

// Finds the files that the store has renamed because it could not read them. Their names no longer
// end in ".json", so verifyConsistent() does not count them as chats.
QStringList asideFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files, QDir::Name);
}

// The chat of the sample file, as the engine would hand it to the store before its first save.
ChatThread sampleChat()
{
    // Starts from a default chat instead of ChatThread::make(), because ids and dates must equal
    // those in the fixture file. The title is left alone so that the first save has to derive it.
    ChatThread thread;
    thread.id = uuid("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    thread.createdAt = at(QStringLiteral("2026-03-01T09:00:00Z"));
    thread.updatedAt = at(QStringLiteral("2026-03-01T09:00:12Z"));
    thread.messages.append(message(Role::User, QStringLiteral("What did the quarterly report say about revenue?"),
                                   "0B3A5F2E-1C4D-4E6F-8A9B-0C1D2E3F4A5B", "2026-03-01T09:00:00Z"));
    StoredMessage call = message(Role::Assistant, QStringLiteral("Let me look that up."),
                                 "1C4B6A3F-2D5E-4F70-9BAC-1D2E3F4A5B6C", "2026-03-01T09:00:04Z");
    // The call's id "toolu_01" is repeated in the tool result of the next message, which is what
    // ties the two together in the stored file.
    call.toolCalls.append(
        ToolCall{QStringLiteral("toolu_01"),
                 QStringLiteral("read_file"),
                 {{QStringLiteral("path"), AnyCodable("reports/q1.md")}, {QStringLiteral("limit"), AnyCodable(20)}},
                 std::nullopt});
    thread.messages.append(call);
    StoredMessage step = message(Role::Assistant, QStringLiteral("[read_file]"), "2D5C7B40-3E6F-4081-ACBD-2E3F4A5B6C7D",
                                 "2026-03-01T09:00:05Z");
    step.toolResults.append(
        ToolResult{QStringLiteral("toolu_01"), QStringLiteral("Revenue grew 12% over the quarter."), false});
    thread.messages.append(step);
    StoredMessage answer = message(Role::Assistant, QStringLiteral("Revenue grew **12%** over the quarter."),
                                   "3E6D8C51-4F70-4192-BDCE-3F4A5B6C7D8E", "2026-03-01T09:00:12Z");
    // The optional fields are filled in on this one message so that the comparison with the
    // fixture file covers how each of them is written.
    answer.inputTokens = 1200;
    answer.outputTokens = 85;
    answer.model = QStringLiteral("claude-sonnet-4-5");
    answer.kbSources = {QStringLiteral("Reports")};
    answer.followUpSuggestions = QStringList{QStringLiteral("What drove the growth?")};
    answer.grounding = Grounding{
        {Citation{QStringLiteral("9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D"), QStringLiteral("reports/q1.md"), 3, true}},
        {},
        false};
    thread.messages.append(answer);
    return thread;
}

// The index has been checked against the folder and the outcome published.
bool checked(const ThreadStore &store)
{
    // Runs the event loop while it waits, which is needed for the outcome to be delivered to the
    // store. settle() alone is not enough, since the check does not run on the storage queue:
    // changesDuringTheCheckAreKept() settles while the check is still held up. Returns false after
    // 30 seconds.
    return QTest::qWaitFor([&] { return !store.isCheckingIndex(); }, 30000);
}

// The index in memory, the index file and the chat files all tell the same story.
void verifyConsistent(const ThreadStore &store)
{
    // The check comes first because its outcome may queue one more write of the index, and
    // settle() then waits for that write. The other way round, the file could be read before it is
    // up to date.
    QVERIFY(checked(store));
    settle();
    const auto onDisk = ThreadIndexEntry::listFromBytes(readFile(AppPaths::threadIndexFile()));
    // An index file must exist and be readable, even for a store without chats. Tests where
    // nothing should be written therefore check the folder themselves.
    QVERIFY2(onDisk, "the index file does not read");
    // Comparing the sizes first keeps the loop below within range of both lists.
    QCOMPARE(onDisk->size(), store.index().size());
    for (qsizetype i = 0; i < onDisk->size(); ++i) {
        const ThreadIndexEntry &entry = store.index()[i];
        QCOMPARE(onDisk->at(i).id, entry.id);
        QCOMPARE(onDisk->at(i).title, entry.title);
        // Dates are compared in their stored form, so that any precision the file does not keep
        // cannot make equal dates differ.
        QCOMPARE(JsonCoding::encodeDate(onDisk->at(i).updatedAt), JsonCoding::encodeDate(entry.updatedAt));
        QCOMPARE(onDisk->at(i).messageCount, entry.messageCount);
        // Newest first, with equal dates allowed. An index holding a chat dated in the future can
        // break this rule on purpose, so the test for that case does not call this helper.
        if (i > 0)
            QVERIFY(store.index()[i - 1].updatedAt >= entry.updatedAt);
        const auto thread = chatOnDisk(entry.id);
        QVERIFY2(thread, qPrintable(QStringLiteral("no readable file for ") + entry.title));
        QCOMPARE(thread->title, entry.title);
        QCOMPARE(JsonCoding::encodeDate(thread->updatedAt), JsonCoding::encodeDate(entry.updatedAt));
        QCOMPARE(thread->messages.size(), entry.messageCount);
    }
    // Catches files that no entry accounts for: with two chats listed there must be exactly three
    // "*.json" files. Tests that leave unreadable or misnamed files in the folder have to remove
    // them before calling this.
    const QStringList files = QDir(AppPaths::threads()).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(files.size(), store.index().size() + 1);  // one per chat, and the index
}

// Collects what the render warm-up callback receives. The callback runs on pool threads while the
// test reads from its own thread, so each access to the members takes the mutex.
class WarmUpRecorder {
public:
    void record(const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        m_texts.append(text);
        // The flag can only go from true to false: a single call on the application's thread is
        // remembered, whatever the later calls do.
        m_offGuiThread = m_offGuiThread && QThread::currentThread() != QCoreApplication::instance()->thread();
    }
    QStringList texts()
    {
        QMutexLocker lock(&m_mutex);
        // Returns a copy made under the lock, so the caller can compare it while further texts
        // arrive.
        return m_texts;
    }
    bool offGuiThread()
    {
        QMutexLocker lock(&m_mutex);
        return m_offGuiThread;
    }

private:
    QMutex m_mutex;
    QStringList m_texts;
    // Starts as true, so it also reads true when nothing was recorded. The test checks the
    // recorded texts first, which rules that out.
    bool m_offGuiThread = true;
};

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot of the same name without the suffix, and init() runs before each row, so rows do not
// see each other's files.
class TestThreadStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Lets the writes of the previous test finish first. A job still in the queue could
        // otherwise put a file back after the folders were emptied.
        settle();
        QDir(AppPaths::threads()).removeRecursively();
        QDir(AppPaths::attachments()).removeRecursively();
        // One test puts a plain file where this folder belongs. removeRecursively() does not
        // delete a plain file, and mkpath() below would fail with it in the way.
        QFile::remove(AppPaths::attachments());
        QDir().mkpath(AppPaths::threads());
        QDir().mkpath(AppPaths::attachments());
    }

    void writesTheSampleChatFile()
    {
        ThreadStore store;
        ChatThread thread = sampleChat();
        // The chat still has its default title here. The store takes the title from the first
        // question when it saves, as the index shows further down.
        QCOMPARE(thread.title, QStringLiteral("New Chat"));
        store.save(thread);
        settle();
        const QByteArray written = readFile(AppPaths::threadFile(thread.id));
        // Compared as parsed JSON, so indentation and the order of keys do not matter but each
        // value does.
        QCOMPARE(QJsonDocument::fromJson(written), QJsonDocument::fromJson(TestData::read("threads/sample-chat.json")));
        QCOMPARE(store.index().size(), 1);
        // The tool call and the tool step count as messages too: question, call, step and answer
        // make 4.
        QCOMPARE(store.index().first().messageCount, qint64(4));
        QCOMPARE(store.index().first().title, QStringLiteral("What did the quarterly report say about revenue?"));

        // Reading the file back gives the chat that was saved, titled.
        const auto back = chatOnDisk(thread.id);
        QVERIFY(back);
        // save() titled its own copy, not this one. Giving the local chat its title in the same
        // way makes the two comparable field by field.
        thread.autoTitle();
        QCOMPARE(toJson(*back), toJson(thread));
        verifyConsistent(store);
    }

    void indexFollowsEveryChange()
    {
        auto store = std::make_unique<ThreadStore>();
        QVERIFY(!store->activeThread());

        // With no active chat, append starts one; the automatic title reaches the active chat
        // and the files, not the returned copy.
        const ChatThread returned = store->append(message(Role::User, QStringLiteral("  Plan a trip to Kyoto\n")));
        QCOMPARE(returned.title, QStringLiteral("New Chat"));
        QVERIFY(store->activeThread());
        QCOMPARE(store->activeThread()->title, QStringLiteral("Plan a trip to Kyoto"));
        // The id can only be taken after the first append, because that append is what created the
        // chat.
        const QUuid trip = store->activeThread()->id;
        store->append(message(Role::Assistant, QStringLiteral("Spring is lovely there.")));
        verifyConsistent(*store);
        QCOMPARE(store->index().first().messageCount, qint64(2));

        // Makes a fresh chat active, so that the next append does not go on with the trip.
        store->newThread();
        store->append(message(Role::User, QStringLiteral("Draft a cover letter")));
        const QUuid letter = store->activeThread()->id;
        verifyConsistent(*store);
        QCOMPARE(titles(store->index()), (QStringList{"Draft a cover letter", "Plan a trip to Kyoto"}));

        // Saving places a chat by its own date and not by the time of the save, so this one goes
        // to the end although it is saved last.
        ChatThread older = chat(QStringLiteral("Old notes"), QStringLiteral("2025-06-01T08:00:00Z"));
        store->save(older);
        QCOMPARE(titles(store->index()), (QStringList{"Draft a cover letter", "Plan a trip to Kyoto", "Old notes"}));
        verifyConsistent(*store);

        // The title is trimmed and the entry keeps its place, as renaming does not count as an
        // update of the chat.
        store->rename(trip, QStringLiteral("  Kyoto in spring "));
        QCOMPARE(titles(store->index()), (QStringList{"Draft a cover letter", "Kyoto in spring", "Old notes"}));
        verifyConsistent(*store);

        // This is the active chat, so deleting it also leaves the store without one.
        store->deleteThread(letter);
        QVERIFY(!store->activeThread());
        QCOMPARE(titles(store->index()), (QStringList{"Kyoto in spring", "Old notes"}));
        verifyConsistent(*store);

        // A new store reads back the same index.
        const QList<ThreadIndexEntry> before = store->index();
        // The new store is constructed before the old one is destroyed, since the right-hand side
        // is evaluated first. It reads a complete file because verifyConsistent() has just drained
        // the queue.
        store = std::make_unique<ThreadStore>();
        QCOMPARE(titles(store->index()), titles(before));
        QCOMPARE(store->index().first().id, trip);
        verifyConsistent(*store);
    }

    void startupDropsChatsWithoutMessages()
    {
        const ChatThread a = chat("A", "2026-03-02T00:00:00Z");
        // Has the newest date of the three, so it would head the list if it were kept.
        const ChatThread empty = chat("Empty", "2026-03-03T00:00:00Z", 0);
        const ChatThread b = chat("B", "2026-03-01T00:00:00Z", 1);
        for (const ChatThread &thread : {a, empty, b})
            writeChatFile(thread);
        writeIndexFile({ThreadIndexEntry::of(b), ThreadIndexEntry::of(empty), ThreadIndexEntry::of(a)});

        ThreadStore store;
        // Read straight after construction, without waiting: a readable index is loaded, rid of
        // empty chats and sorted in the constructor. The file lists B, Empty, A; the store shows A
        // (2 March) before B (1 March).
        QCOMPARE(titles(store.index()), (QStringList{"A", "B"}));
        settle();
        // The chat without messages loses its file as well as its entry. Otherwise the check
        // against the folder would meet it again at each start.
        QVERIFY(!QFile::exists(AppPaths::threadFile(empty.id)));
        verifyConsistent(store);
    }

    void startupLeavesAGoodIndexAlone()
    {
        // Equal dates keep their file order; the newer chat moves up, and nothing is rewritten.
        const ChatThread x = chat("X", "2026-03-01T00:00:00Z");
        const ChatThread y = chat("Y", "2026-03-01T00:00:00Z");
        const ChatThread z = chat("Z", "2026-03-01T00:00:00Z");
        const ChatThread w = chat("W", "2026-03-05T00:00:00Z");
        for (const ChatThread &thread : {x, y, z, w})
            writeChatFile(thread);
        writeIndexFile(
            {ThreadIndexEntry::of(x), ThreadIndexEntry::of(y), ThreadIndexEntry::of(z), ThreadIndexEntry::of(w)});
        // Taken after the compact fixture was written. If the store wrote the index again, even
        // with the same entries, the new order would change these bytes.
        const QByteArray bytes = readFile(AppPaths::threadIndexFile());

        ThreadStore store;
        // The file order is X, Y, Z, W. W is four days newer and moves to the front, while the
        // three equal dates need a stable sort to stay X, Y, Z.
        QCOMPARE(titles(store.index()), (QStringList{"W", "X", "Y", "Z"}));
        settle();
        QCOMPARE(readFile(AppPaths::threadIndexFile()), bytes);
    }

    void unreadableIndexIsRebuiltFromTheChats_data()
    {
        QTest::addColumn<QByteArray>("index");  // empty: no index file
        QTest::newRow("not JSON") << QByteArray("[{\"id\": \"7C9E");
        // Valid JSON, but its only entry lacks the message count. One incomplete entry makes the
        // whole index unreadable, instead of being skipped or counted as 0.
        QTest::newRow("entry without count") << QByteArray(
            R"([{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"t","updatedAt":"2026-03-01T09:00:00Z"}])");
        QTest::newRow("missing") << QByteArray();
    }
    void unreadableIndexIsRebuiltFromTheChats()
    {
        QFETCH(QByteArray, index);
        const ChatThread a = chat("A", "2026-03-01T00:00:00Z");
        const ChatThread b = chat("B", "2026-03-03T00:00:00Z", 3);
        const ChatThread c = chat("C", "2026-03-02T00:00:00Z", 1);
        // The chat without messages is newer than the others, so a rebuild that listed it would
        // show it first.
        for (const ChatThread &thread : {a, b, c, chat("Never saved", "2026-03-04T00:00:00Z", 0)})
            writeChatFile(thread);
        // The name is a proper chat file name and only the content is cut short, so the rebuild
        // has to open the file to find out that it cannot use it.
        const QString broken = AppPaths::threads() + "/" + JsonObjectReader::uuidText(QUuid::createUuid()) + ".json";
        writeFile(broken, "{\"id\":");
        if (!index.isEmpty())
            writeFile(AppPaths::threadIndexFile(), index);

        auto store = std::make_unique<ThreadStore>();
        QVERIFY(checked(*store));
        // Newest first by the dates inside the chat files: 3, 2 and 1 March. Neither the empty
        // chat nor the broken file is listed.
        QCOMPARE(titles(store->index()), (QStringList{"B", "C", "A"}));
        QCOMPARE(store->index().first().messageCount, qint64(3));
        settle();
        const QStringList aside = asideFiles(AppPaths::threads());
        // With no index file there was nothing to set aside. Otherwise the old file must survive
        // under a new name with its bytes unchanged, so that nothing in it is lost through the
        // rebuild.
        if (index.isEmpty()) {
            QVERIFY(aside.isEmpty());
        } else {
            QCOMPARE(aside.size(), 1);
            QVERIFY(QRegularExpression("^index\\.json\\.unreadable-\\d{8}T\\d{6}Z$").match(aside.first()).hasMatch());
            QCOMPARE(readFile(AppPaths::threads() + "/" + aside.first()), index);
        }
        QCOMPARE(readFile(broken), QByteArray("{\"id\":"));  // an unreadable chat is left where it is

        // The next save adds to the rebuilt index instead of replacing it.
        store->append(message(Role::User, QStringLiteral("Fresh question")));
        QCOMPARE(titles(store->index()), (QStringList{"Fresh question", "B", "C", "A"}));
        settle();
        // Constructed after settle(), so this reads the index that the save wrote and shows that
        // the rebuilt entries reached the disk with it.
        store = std::make_unique<ThreadStore>();
        QCOMPARE(titles(store->index()), (QStringList{"Fresh question", "B", "C", "A"}));
    }

    // A readable index is checked against the folder by file name: a chat whose index entry was
    // never written (a kill between the two writes) is listed again, an entry whose file is gone
    // is dropped, and the index is written once.
    void startupChecksTheIndexAgainstTheFolder()
    {
        const ChatThread listed = chat("Listed", "2026-03-02T00:00:00Z");
        const ChatThread unlisted = chat("Unlisted", "2026-03-03T00:00:00Z", 3);
        // Gets an index entry below but no file, the opposite of the unlisted chat.
        const ChatThread gone = chat("Gone", "2026-03-04T00:00:00Z");
        const ChatThread emptyUnlisted = chat("Empty", "2026-03-05T00:00:00Z", 0);
        for (const ChatThread &thread : {listed, unlisted, emptyUnlisted})
            writeChatFile(thread);
        const QString broken = AppPaths::threadFile(QUuid::createUuid());
        writeFile(broken, "{\"id\":");
        // A complete chat with the newest date, but in a file that is not named after an id. It
        // must not be listed, since the store finds a chat's file through its id.
        ChatThread misnamed = chat("Misnamed", "2026-03-06T00:00:00Z");
        writeFile(AppPaths::threads() + "/copy of chat.json", QJsonDocument(toJson(misnamed)).toJson());
        writeIndexFile({ThreadIndexEntry::of(gone), ThreadIndexEntry::of(listed)});

        ThreadStore store;
        QCOMPARE(titles(store.index()), (QStringList{"Gone", "Listed"}));  // at once, as stored
        // Attached before checked() runs the event loop, through which the outcome arrives. The
        // two corrections, one chat added and one dropped, must be announced by a single signal.
        QSignalSpy changes(&store, &ThreadStore::indexChanged);
        QVERIFY(checked(store));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(titles(store.index()), (QStringList{"Unlisted", "Listed"}));
        QCOMPARE(store.index().first().messageCount, qint64(3));
        settle();
        const auto onDisk = ThreadIndexEntry::listFromBytes(readFile(AppPaths::threadIndexFile()));
        QVERIFY(onDisk);
        QCOMPARE(titles(*onDisk), (QStringList{"Unlisted", "Listed"}));
        // The check passes over a file it cannot read and does not rename it. Only loading that
        // chat sets it aside.
        QCOMPARE(readFile(broken), QByteArray("{\"id\":"));  // left for its load to set aside
        QVERIFY(asideFiles(AppPaths::threads()).isEmpty());

        // A folder that matches its index is read by name only, and the index is left alone.
        const QByteArray bytes = readFile(AppPaths::threadIndexFile());
        // These three files never get an entry, so they would upset the file count in
        // verifyConsistent(). With them gone the folder holds two chats and the index.
        QFile::remove(broken);
        QFile::remove(AppPaths::threadFile(emptyUnlisted.id));
        QFile::remove(AppPaths::threads() + "/copy of chat.json");
        ThreadStore again;
        QVERIFY(checked(again));
        settle();
        QCOMPARE(readFile(AppPaths::threadIndexFile()), bytes);
        verifyConsistent(again);
    }

    // What happens while the folder is read is kept: a chat saved then stays listed, one deleted
    // then stays deleted, and with an unreadable index nothing is written before the rebuild
    // ends, so the index never holds the new chat alone.
    void changesDuringTheCheckAreKept_data()
    {
        QTest::addColumn<bool>("readableIndex");
        QTest::newRow("readable index") << true;
        QTest::newRow("unreadable index") << false;
    }
    void changesDuringTheCheckAreKept()
    {
        QFETCH(bool, readableIndex);
        const ChatThread a = chat("A", "2026-03-01T00:00:00Z");
        const ChatThread b = chat("B", "2026-03-02T00:00:00Z");
        const ChatThread c = chat("C", "2026-03-03T00:00:00Z");
        for (const ChatThread &thread : {a, b, c})
            writeChatFile(thread);
        if (readableIndex)
            writeIndexFile({ThreadIndexEntry::of(a)});
        else
            writeFile(AppPaths::threadIndexFile(), "not an index");

        // Must exist before the store, because the constructor starts the check. While the gate
        // stands, the check cannot finish, which gives the changes below a fixed place in time.
        auto gate = std::make_unique<PoolGate>();
        ThreadStore store;
        QVERIFY(store.isCheckingIndex());
        // A readable index shows its one entry at once. With an unreadable one the list stays
        // empty until the rebuild ends.
        QCOMPARE(store.index().size(), readableIndex ? 1 : 0);
        // The file of B is there and no entry names it yet, so the check may well find it. The
        // store has to remember the deletion and not list B when the outcome arrives.
        store.deleteThread(b.id);
        store.append(message(Role::User, QStringLiteral("Asked while reading")));
        // Returns although the check is held up, since only the storage queue is waited for. What
        // is on disk now is what the store wrote during the check.
        settle();
        const auto during = ThreadIndexEntry::listFromBytes(readFile(AppPaths::threadIndexFile()));
        if (readableIndex)
            QCOMPARE(titles(*during), (QStringList{"Asked while reading", "A"}));
        else
            QVERIFY(!during);  // set aside, and nothing written in its place yet
        gate.reset();
        QVERIFY(checked(store));
        // C comes from the folder, the new chat from memory, and B stays away in both rows.
        QCOMPARE(titles(store.index()), (QStringList{"Asked while reading", "C", "A"}));
        verifyConsistent(store);
    }

    // The seven records of one tool batch reach a long chat in a burst: the storage queue
    // writes its file once for the first and once more for the latest state, not once per
    // record, so quitting during the batch leaves little to drain.
    void aBurstOfAppendsToALongChatWritesItAtMostTwice()
    {
        ChatThread longChat = chat("Long", "2026-03-01T00:00:00Z", 0);
        // 42 characters repeated 480 times give 20,160 per message, and 2,800 messages give about
        // 56.4 million, just over the size checked below. Each message also stays under the
        // 100,000 characters at which loading would archive it.
        const QString paragraph = QStringLiteral("The quarterly figures, once more in full. ").repeated(480);
        for (int i = 0; i < 2800; ++i)
            longChat.messages.append(message(i % 2 ? Role::Assistant : Role::User, paragraph));
        writeChatFile(longChat);
        writeIndexFile({ThreadIndexEntry::of(longChat)});
        // Guards the premise of the test: writing a file this large takes long enough for the
        // appends to pile up behind the first write.
        QVERIFY(QFileInfo(AppPaths::threadFile(longChat.id)).size() > 56'000'000);

        ThreadStore store;
        QVERIFY(checked(store));
        store.loadThread(longChat.id);
        QTRY_VERIFY_WITH_TIMEOUT(store.activeThread(), 60000);
        // Anything the load itself writes must be finished before the counting starts.
        settle();

        const QString name = QFileInfo(AppPaths::threadFile(longChat.id)).fileName();
        // Created only now, so that it counts the writes of the burst and not those of the fixture
        // or the load.
        FileReplacements replacements(AppPaths::threads());
        StoredMessage call = message(Role::Assistant, QString());
        // One message with six calls, then six messages with one result each: the seven records of
        // the batch.
        for (int i = 0; i < 6; ++i)
            call.toolCalls.append(ToolCall{QStringLiteral("call_%1").arg(i), QStringLiteral("web_fetch"), {}, {}});
        store.append(call);
        for (int i = 0; i < 6; ++i) {
            StoredMessage result = message(Role::Assistant, QStringLiteral("[web_fetch]"));
            result.toolResults.append(ToolResult{QStringLiteral("call_%1").arg(i), QStringLiteral("page"), false});
            store.append(result);
        }
        QVERIFY(storageQueue().drain(60000));
        const int writes = replacements.count(name);
        // At least one write must be seen, or the counter has missed the file and the upper limit
        // would prove nothing.
        QVERIFY2(writes >= 1 && writes <= 2, qPrintable(QString::number(writes)));

        const auto onDisk = chatOnDisk(longChat.id);
        QVERIFY(onDisk);
        QCOMPARE(onDisk->messages.size(), 2800 + 7);
        // The last result is on disk, so the second write took the latest state and not the one
        // that was current when it was queued.
        QCOMPARE(onDisk->messages.last().toolResults.first().toolCallId, QStringLiteral("call_5"));
        verifyConsistent(store);
    }

    // A chat dated in the future, as a clock set back leaves it, sorts as the time it was read,
    // so the chat used next comes above it. Its stored date is kept.
    void aChatFromTheFutureSortsAsWhenItWasRead()
    {
        // Built from the real clock, because the store compares stored dates with the present.
        // Fixed dates would stop being in the future one day.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ChatThread future = chat("Future", JsonCoding::encodeDate(now.addYears(5)));
        ChatThread today = chat("Today", JsonCoding::encodeDate(now.addSecs(-3600)));
        ChatThread yesterday = chat("Yesterday", JsonCoding::encodeDate(now.addDays(-1)));
        for (const ChatThread &thread : {future, today, yesterday})
            writeChatFile(thread);
        writeIndexFile({ThreadIndexEntry::of(future), ThreadIndexEntry::of(today), ThreadIndexEntry::of(yesterday)});

        ThreadStore store;
        QVERIFY(checked(store));
        // Reading it counts as now, which is still later than an hour ago, so the future chat
        // starts at the top.
        QCOMPARE(titles(store.index()), (QStringList{"Future", "Today", "Yesterday"}));
        store.setActiveThread(yesterday);
        // The append dates the chat later than the moment the future chat was read, so it moves
        // above it. Sorted by stored dates it would stay below for five years.
        store.append(message(Role::User, QStringLiteral("back to this")));
        QCOMPARE(titles(store.index()), (QStringList{"Yesterday", "Future", "Today"}));
        // The chat still carries its date five years ahead. Saving it again must not take that
        // date at face value and lift it back to the top.
        store.save(future);  // saved again as it was read, say with another knowledge base
        QCOMPARE(titles(store.index()), (QStringList{"Yesterday", "Future", "Today"}));
        settle();
        const auto onDisk = ThreadIndexEntry::listFromBytes(readFile(AppPaths::threadIndexFile()));
        QCOMPARE(titles(*onDisk), titles(store.index()));
        // Only the sorting treats the date as the time of reading; the file keeps the original.
        // That is why verifyConsistent(), which wants descending dates, is not used here.
        QCOMPARE(JsonCoding::encodeDate(onDisk->at(1).updatedAt), JsonCoding::encodeDate(future.updatedAt));
    }

    void savingTemporaryOrEmptyChatsWritesNothing()
    {
        ThreadStore store;
        ChatThread temporary = chat("Scratch", "2026-03-01T00:00:00Z");
        temporary.isTemporary = true;

        store.save(temporary);  // not active: nothing at all
        QVERIFY(!store.activeThread());

        store.setActiveThread(temporary);
        temporary.messages.append(message(Role::User, QStringLiteral("one more")));
        // As the chat is active now, the save replaces the copy in memory: the two messages of the
        // fixture and the one added here make 3. Nothing goes to disk.
        store.save(temporary);
        QCOMPARE(store.activeThread()->messages.size(), 3);
        store.append(message(Role::Assistant, QStringLiteral("and an answer")));
        QCOMPARE(store.activeThread()->messages.size(), 4);
        QVERIFY(store.activeThread()->isTemporary);

        store.save(chat("Nothing yet", "2026-03-01T00:00:00Z", 0));
        settle();
        QVERIFY(store.index().isEmpty());
        // Lists all files and not only chats, so an index file written for an empty list would
        // fail here too.
        QCOMPARE(QDir(AppPaths::threads()).entryList(QDir::Files), QStringList());
    }

    void savingAnotherChatLeavesTheActiveOne()
    {
        ThreadStore store;
        store.append(message(Role::User, QStringLiteral("Active question")));
        const QUuid active = store.activeThread()->id;
        const ChatThread other = chat("Elsewhere", "2020-01-01T00:00:00Z");
        store.save(other);
        // Saving updates the active chat only when the ids match; it never switches to the chat
        // that was saved.
        QCOMPARE(store.activeThread()->id, active);
        QCOMPARE(titles(store.index()), (QStringList{"Active question", "Elsewhere"}));  // an older chat goes after
        verifyConsistent(store);
    }

    void saveKeepsTheIndexInStableOrder_data()
    {
        QTest::addColumn<QString>("saved");  // the chat saved, or "D" for a new one
        QTest::addColumn<QString>("updatedAt");
        QTest::addColumn<QStringList>("expected");
        const QString t1 = "2026-03-01T00:00:00Z";
        QTest::newRow("same date keeps the place") << "B" << t1 << QStringList{"A", "B", "C"};
        QTest::newRow("last of equals stays last") << "C" << t1 << QStringList{"A", "B", "C"};
        // B and C have the same date as D. A chat that is new to the index goes before its equals,
        // whereas one already listed keeps its place among them, as the first two rows show.
        QTest::newRow("new chat goes before its equals") << "D" << t1 << QStringList{"A", "D", "B", "C"};
        QTest::newRow("first drops to its equals, in front") << "A" << t1 << QStringList{"A", "B", "C"};
        QTest::newRow("newer moves to the top") << "C"
                                                << "2026-03-09T00:00:00Z" << QStringList{"C", "A", "B"};
        // 1 February is before both others, so A goes from first to last.
        QTest::newRow("older moves to the end") << "A"
                                                << "2026-02-01T00:00:00Z" << QStringList{"B", "C", "A"};
        QTest::newRow("new and oldest goes last") << "D"
                                                  << "2026-01-01T00:00:00Z" << QStringList{"A", "B", "C", "D"};
    }
    void saveKeepsTheIndexInStableOrder()
    {
        QFETCH(QString, saved);
        QFETCH(QString, updatedAt);
        QFETCH(QStringList, expected);
        QMap<QString, ChatThread> chats{{"A", chat("A", "2026-03-02T00:00:00Z")},
                                        {"B", chat("B", "2026-03-01T00:00:00Z")},
                                        {"C", chat("C", "2026-03-01T00:00:00Z")},
                                        {"D", chat("D", "2026-03-05T00:00:00Z")}};
        // D gets no file and no entry, which makes its save the first one. The others need their
        // files, or the check at startup would drop their entries.
        for (const char *name : {"A", "B", "C"})
            writeChatFile(chats[name]);
        writeIndexFile(
            {ThreadIndexEntry::of(chats["A"]), ThreadIndexEntry::of(chats["B"]), ThreadIndexEntry::of(chats["C"])});
        ThreadStore store;
        // The copy keeps its id, so saving A, B or C replaces an entry instead of adding a second
        // one. Only the date differs between rows.
        ChatThread thread = chats[saved];
        thread.updatedAt = at(updatedAt);
        store.save(thread);
        QCOMPARE(titles(store.index()), expected);
        verifyConsistent(store);
    }

    void rename_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << "  Trip plans \n"
                                 << "Trip plans";
        QTest::newRow("only spaces change nothing") << " \t\n "
                                                    << "Older";
        QTest::newRow("empty changes nothing") << ""
                                               << "Older";
    }
    void rename()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const ChatThread newer = chat("Newer", "2026-03-02T00:00:00Z");
        const ChatThread older = chat("Older", "2026-03-01T00:00:00Z");
        writeChatFile(newer);
        writeChatFile(older);
        writeIndexFile({ThreadIndexEntry::of(newer), ThreadIndexEntry::of(older)});
        ThreadStore store;
        // Makes the renamed chat the active one, so that the title has to change in three places:
        // the index, the active chat and the file.
        store.setActiveThread(older);
        const QByteArray fileBefore = readFile(AppPaths::threadFile(older.id));

        store.rename(older.id, title);
        settle();
        QCOMPARE(titles(store.index()), (QStringList{"Newer", expected}));
        QCOMPARE(store.activeThread()->title, expected);
        const auto onDisk = chatOnDisk(older.id);
        QCOMPARE(onDisk->title, expected);
        // Renaming leaves the date alone. With a new date the older chat would move above "Newer"
        // and the order checked above would not hold.
        QCOMPARE(onDisk->updatedAt, older.updatedAt);
        QCOMPARE(store.index().last().updatedAt, older.updatedAt);
        // An expected title equal to the old one marks the rows that must do nothing. The fixture
        // is compact, so any rewrite would show in the bytes.
        if (expected == older.title)
            QCOMPARE(readFile(AppPaths::threadFile(older.id)), fileBefore);
        else
            verifyConsistent(store);
    }

    void renameKeepsWhatWasSavedJustBefore()
    {
        ThreadStore store;
        store.append(message(Role::User, QStringLiteral("First")));
        const QUuid id = store.activeThread()->id;
        // Puts the chat with one message on disk. A rename that started from this file, and not
        // from the save still queued, would lose "Second".
        settle();
        // No waiting between these: the rename must not write back the file as it was before.
        store.append(message(Role::Assistant, QStringLiteral("Second")));
        store.rename(id, QStringLiteral("Renamed"));
        store.append(message(Role::User, QStringLiteral("Third")));
        settle();
        const auto onDisk = chatOnDisk(id);
        // All three messages and the new title are there, so neither the rename nor the append
        // after it undid what the other had done.
        QCOMPARE(onDisk->messages.size(), 3);
        QCOMPARE(onDisk->title, QStringLiteral("Renamed"));
        QCOMPARE(store.activeThread()->title, QStringLiteral("Renamed"));
        verifyConsistent(store);
    }

    void renamingATemporaryChatChangesNothing()
    {
        ThreadStore store;
        ChatThread temporary = chat("Scratch", "2026-03-01T00:00:00Z");
        temporary.isTemporary = true;
        store.setActiveThread(temporary);
        store.rename(temporary.id, QStringLiteral("Kept?"));
        settle();
        QCOMPARE(store.activeThread()->title, QStringLiteral("Scratch"));
        QVERIFY(!QFile::exists(AppPaths::threadFile(temporary.id)));
        // No index file either: the rename of a chat that is not listed does not cause a write.
        QVERIFY(!QFile::exists(AppPaths::threadIndexFile()));
    }

    void deleteRemovesTheChatAndOnlyItsOwnAttachments()
    {
        const QString root = AppPaths::root();
        const QString attachments = AppPaths::attachments();
        writeFile(attachments + "/photo.png", "png");
        writeFile(attachments + "/other-chat.png", "png");
        writeFile(attachments + "/sub/inner.txt", "inner");
        writeFile(root + "/outside.txt", "outside");
        // A link inside the folder that points out of it. Deleting through it would hit a file
        // that is not an attachment.
        QVERIFY(QFile::link(root + "/outside.txt", attachments + "/link.txt"));

        ChatThread doomed = chat("Doomed", "2026-03-02T00:00:00Z");
        // Only the first name is a plain file directly in the attachments folder. The others climb
        // out of it, go into a subfolder, name a link, or stand for a folder or nothing, and must
        // be passed over.
        doomed.messages[0].attachmentNames
            = {"photo.png", "../outside.txt", "sub/inner.txt", "link.txt", "..", ".", ""};
        const ChatThread kept = chat("Kept", "2026-03-01T00:00:00Z");
        writeChatFile(doomed);
        writeChatFile(kept);
        writeIndexFile({ThreadIndexEntry::of(doomed), ThreadIndexEntry::of(kept)});

        ThreadStore store;
        store.setActiveThread(kept);
        store.deleteThread(doomed.id);
        QCOMPARE(store.activeThread()->id, kept.id);  // another chat stays active
        settle();
        QVERIFY(!QFile::exists(attachments + "/photo.png"));
        // No message of the deleted chat names this file, so it has to stay.
        QVERIFY(QFile::exists(attachments + "/other-chat.png"));
        QCOMPARE(readFile(attachments + "/sub/inner.txt"), QByteArray("inner"));
        QCOMPARE(readFile(root + "/outside.txt"), QByteArray("outside"));
        QVERIFY(QFileInfo(attachments + "/link.txt").isSymLink());
        QVERIFY(!QFile::exists(AppPaths::threadFile(doomed.id)));
        QCOMPARE(titles(store.index()), QStringList{"Kept"});
        verifyConsistent(store);

        store.deleteThread(kept.id);
        QVERIFY(!store.activeThread());
        settle();
        QVERIFY(store.index().isEmpty());
    }

    void deleteRewritesTheIndexEvenWithoutAFile()
    {
        const ChatThread kept = chat("Kept", "2026-03-01T00:00:00Z");
        writeChatFile(kept);
        // An entry whose chat was never written to a file. Deleting it has no file to remove, but
        // the entry must still go.
        ThreadIndexEntry ghost = ThreadIndexEntry::of(chat("Ghost", "2026-03-02T00:00:00Z"));
        writeIndexFile({ghost, ThreadIndexEntry::of(kept)});
        ThreadStore store;
        store.deleteThread(ghost.id);
        QCOMPARE(titles(store.index()), QStringList{"Kept"});
        verifyConsistent(store);

        // Takes the index file away behind the store's back. Deleting an id that nobody knows must
        // still write the index, as verifyConsistent() fails without a readable one.
        QVERIFY(QFile::remove(AppPaths::threadIndexFile()));
        store.deleteThread(QUuid::createUuid());
        verifyConsistent(store);
    }

    void loadRepairsToolOutput_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<QString>("expected");
        // 62 letters between the brackets put the closing one at offset 63, the last place where
        // it still ends a label. With 63 letters it is at offset 64 and the text is left as it is.
        const QString label62 = "[" + QString(62, 'a') + "]";
        // Each "e" with its combining accent is two code units but one character. The closing
        // bracket is at code unit 125 and character 63, so the label is recognised only if
        // characters are counted.
        const QString accented62 = "[" + QString("e\u0301").repeated(62) + "]";
        QTest::newRow("label and output") << "[read_file]\nThe file says hello." << true << "[read_file]";
        QTest::newRow("] at offset 63") << label62 + "\nX" << true << label62;
        QTest::newRow("] at offset 64") << "[" + QString(63, 'a') + "]\nX" << true << "[" + QString(63, 'a') + "]\nX";
        QTest::newRow("accents count once") << accented62 + "\nX" << true << accented62;
        // At least two characters must follow the label for a cut. A lone line break stays, and a
        // line break with one letter goes.
        QTest::newRow("one character after") << "[read_file]\n" << true << "[read_file]\n";
        QTest::newRow("two characters after") << "[read_file]\nX" << true << "[read_file]";
        QTest::newRow("no tool result") << "[read_file]\nbody" << false << "[read_file]\nbody";
        QTest::newRow("no opening bracket") << "read_file]\nbody" << true << "read_file]\nbody";
        QTest::newRow("label already alone") << "[read_file]" << true << "[read_file]";
        // 100,012 or so characters would be over the archive limit, but the cut to the label comes
        // first and leaves 11. The test then finds the attachments folder empty.
        QTest::newRow("oversized tool output is cut, not archived")
            << "[read_file]\n" + QString(100001, 'x') << true << "[read_file]";
    }
    void loadRepairsToolOutput()
    {
        QFETCH(QString, content);
        QFETCH(bool, hasResult);
        QFETCH(QString, expected);
        ChatThread thread = chat("Legacy", "2026-03-01T00:00:00Z");
        thread.messages[1].content = content;
        if (hasResult)
            thread.messages[1].toolResults.append(ToolResult{"call-1", "The file says hello.", false});
        writeChatFile(thread);
        // Kept to tell later whether the load wrote the file again.
        const QByteArray before = readFile(AppPaths::threadFile(thread.id));

        ThreadStore store;
        store.loadThread(thread.id);
        QVERIFY(!store.activeThread());  // nothing happens before the background load is done
        settle();
        QVERIFY(store.activeThread());
        QCOMPARE(store.activeThread()->messages[1].content, expected);
        // Only the repeated text is cut from the message; the tool result that holds the output
        // stays.
        QCOMPARE(store.activeThread()->messages[1].toolResults.size(), hasResult ? 1 : 0);
        const QByteArray after = readFile(AppPaths::threadFile(thread.id));
        QCOMPARE(after != before, expected != content);  // rewritten only when repaired
        QCOMPARE(ChatThread::fromBytes(after)->messages[1].content, expected);
        QVERIFY(QDir(AppPaths::attachments()).isEmpty());
    }

    void loadArchivesOversizedMessages_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("archived");
        QTest::newRow("exactly 100,000") << QString(100000, 'a') << false;
        // One character over the limit. The limit itself, 100,000, still counts as normal size.
        QTest::newRow("100,001") << QString(99999, 'a') + "bc" << true;
        // The accent is a code unit of its own but not a character of its own, so this text is
        // exactly at the limit and must stay whole.
        QTest::newRow("100,001 code units, 100,000 characters") << QString(99999, 'a') + "e\u0301" << false;
    }
    void loadArchivesOversizedMessages()
    {
        QFETCH(QString, content);
        QFETCH(bool, archived);
        ChatThread thread = chat("Legacy", "2026-03-01T00:00:00Z");
        thread.messages[1].content = content;
        writeChatFile(thread);
        const QByteArray before = readFile(AppPaths::threadFile(thread.id));

        ThreadStore store;
        store.loadThread(thread.id);
        settle();
        QVERIFY(store.activeThread());
        const StoredMessage &loaded = store.activeThread()->messages[1];
        // The archive is named after the message and not the chat, so two oversized messages in
        // one chat do not overwrite each other.
        const QString name = JsonObjectReader::uuidText(loaded.id) + "-original.txt";
        const QString archive = AppPaths::attachments() + "/" + name;
        if (!archived) {
            QCOMPARE(loaded.content, content);
            QVERIFY(!QFile::exists(archive));
            QCOMPARE(readFile(AppPaths::threadFile(thread.id)), before);
            return;
        }
        // The archive holds the complete text. The message keeps its first 8,000 characters and a
        // note with the name of the file.
        QCOMPARE(readFile(archive), content.toUtf8());
        QCOMPARE(loaded.content, QString(8000, 'a') + "\n\n\u2026 (legacy oversized message archived to " + name + ")");
        QCOMPARE(chatOnDisk(thread.id)->messages[1].content, loaded.content);
        // The neighbouring message is untouched, as the size is judged for each message by itself.
        QCOMPARE(store.activeThread()->messages[0].content, thread.messages[0].content);
    }

    void oversizedMessageStaysWholeWhenItsArchiveFails()
    {
        ChatThread thread = chat("Legacy", "2026-03-01T00:00:00Z");
        thread.messages[1].content = QString(100001, 'q');
        writeChatFile(thread);
        const QByteArray before = readFile(AppPaths::threadFile(thread.id));
        // A plain file where the attachments folder belongs: the archive cannot be written.
        QVERIFY(QDir(AppPaths::attachments()).removeRecursively());
        writeFile(AppPaths::attachments(), "in the way");

        ThreadStore store;
        store.loadThread(thread.id);
        settle();
        QVERIFY(store.activeThread());
        // The text may only be shortened once its archive is written. Here that write fails, so
        // both the chat in memory and the file keep all 100,001 characters.
        QCOMPARE(store.activeThread()->messages[1].content, thread.messages[1].content);
        QCOMPARE(readFile(AppPaths::threadFile(thread.id)), before);
    }

    void unreadableChatIsSetAsideAndNeverOverwritten()
    {
        const ChatThread shown = chat("Shown", "2026-03-02T00:00:00Z");
        const ChatThread broken = chat("Broken", "2026-03-01T00:00:00Z");
        writeChatFile(shown);
        writeIndexFile({ThreadIndexEntry::of(shown), ThreadIndexEntry::of(broken)});
        const QByteArray garbage(R"({"id":"not a chat","messages":[)");
        writeFile(AppPaths::threadFile(broken.id), garbage);

        ThreadStore store;
        store.setActiveThread(shown);
        store.loadThread(broken.id);
        settle();
        // A load that fails leaves the active chat as it was.
        QCOMPARE(store.activeThread()->id, shown.id);
        const QStringList aside = asideFiles(AppPaths::threads());
        QCOMPARE(aside.size(), 1);
        // The dot in the file name is escaped because the name becomes part of a regular
        // expression.
        const QString expectedName = "^" + QFileInfo(AppPaths::threadFile(broken.id)).fileName().replace(".", "\\.")
            + "\\.unreadable-\\d{8}T\\d{6}Z$";
        QVERIFY(QRegularExpression(expectedName).match(aside.first()).hasMatch());
        QCOMPARE(readFile(AppPaths::threads() + "/" + aside.first()), garbage);

        // A rename still renames the entry, and writes no chat file in its place.
        store.rename(broken.id, QStringLiteral("Broken, renamed"));
        // The file has been moved away by now, so this load finds nothing: it sets nothing more
        // aside and does not change the active chat.
        store.loadThread(broken.id);
        settle();
        QCOMPARE(titles(store.index()), (QStringList{"Shown", "Broken, renamed"}));
        QVERIFY(!QFile::exists(AppPaths::threadFile(broken.id)));
        QCOMPARE(asideFiles(AppPaths::threads()), aside);
        QCOMPARE(store.activeThread()->id, shown.id);
    }

    void loadOfAMissingChatKeepsTheActiveOne()
    {
        ThreadStore store;
        const ChatThread active = store.newThread();
        store.loadThread(QUuid::createUuid());
        settle();
        QCOMPARE(store.activeThread()->id, active.id);
    }

    void theChatPickedLastWins()
    {
        // 2,000 messages against one, so the two loads take very different times and the outcome
        // cannot rest on both being equally quick.
        const ChatThread big = chat("Big", "2026-03-01T00:00:00Z", 2000);
        const ChatThread small = chat("Small", "2026-03-02T00:00:00Z", 1);
        writeChatFile(big);
        writeChatFile(small);
        ThreadStore store;
        QSignalSpy changes(&store, &ThreadStore::activeThreadChanged);

        store.loadThread(big.id);
        store.loadThread(small.id);
        settle();
        QCOMPARE(store.activeThread()->id, small.id);
        // One signal in all: the result of the first load is dropped when it arrives, because a
        // later request has replaced it.
        QCOMPARE(changes.size(), 1);  // the earlier pick never shows

        // The same in the other order, now with the slow chat picked last.
        store.loadThread(small.id);
        store.loadThread(big.id);
        settle();
        QCOMPARE(store.activeThread()->id, big.id);
        QCOMPARE(store.activeThread()->messages.size(), 2000);
    }

    // Whatever the user did after picking a chat wins over the pick's load, still on its way.
    void aLaterRequestMakesAPendingLoadStale_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("the chat deleted") << "delete";
        QTest::newRow("a new chat") << "new";
        QTest::newRow("a chat assigned") << "assign";
    }
    void aLaterRequestMakesAPendingLoadStale()
    {
        QFETCH(QString, request);
        const ChatThread picked = chat("Picked", "2026-03-01T00:00:00Z", 2);
        writeChatFile(picked);
        writeIndexFile({ThreadIndexEntry::of(picked)});
        ThreadStore store;
        // Serves the "assign" row as it is; the "new" row replaces it with the chat that the store
        // returns.
        ChatThread assigned = ChatThread::make();

        store.loadThread(picked.id);
        if (request == QLatin1String("delete"))
            store.deleteThread(picked.id);
        else if (request == QLatin1String("new"))
            assigned = store.newThread();
        else
            store.setActiveThread(assigned);
        settle();
        // Deleting the picked chat leaves no active chat, and the load must not bring it back. In
        // the other rows the chat made or assigned afterwards stays.
        QCOMPARE(store.activeThread().has_value(), request != QLatin1String("delete"));
        if (store.activeThread())
            QCOMPARE(store.activeThread()->id, assigned.id);

        // The next message starts or continues that chat, never the picked one.
        store.append(message(Role::User, QStringLiteral("next")));
        settle();
        QVERIFY(store.activeThread()->id != picked.id);
        // Passing over a stale load does not harm the file of the picked chat; only the deletion
        // removes it.
        QCOMPARE(QFileInfo::exists(AppPaths::threadFile(picked.id)), request != QLatin1String("delete"));
        if (request == QLatin1String("delete"))
            QCOMPARE(titles(store.index()), QStringList{QStringLiteral("next")});
        verifyConsistent(store);
    }

    // Picking the chat already on screen and writing on at once: the load has read the file as
    // it was before the new message, and must not put that older chat back.
    void aSaveOfTheChatBeingLoadedKeepsItsMessages()
    {
        const ChatThread picked = chat("Picked", "2026-03-01T00:00:00Z", 2);
        writeChatFile(picked);
        writeIndexFile({ThreadIndexEntry::of(picked)});
        ThreadStore store;
        store.setActiveThread(picked);
        QSemaphore held;
        // Blocks the queue, so the load and then the save line up behind this job in the order
        // they are submitted. The lambda refers to the local semaphore, which must therefore
        // outlive the job; settle() below sees to that.
        storageQueue().submit([&held] { held.acquire(); });  // the load reads before the save writes
        store.loadThread(picked.id);
        store.append(message(Role::User, QStringLiteral("written on at once")));
        // Only now can the load run, and it reads a file with two messages while the store already
        // holds three.
        held.release();
        settle();
        QCOMPARE(store.activeThread()->messages.size(), 3);
        store.append(message(Role::Assistant, QStringLiteral("and answered")));
        settle();
        // The two original messages and both appended ones. Had the load put the older chat back,
        // the second append would have saved a chat without the first.
        QCOMPARE(chatOnDisk(picked.id)->messages.size(), 4);
        verifyConsistent(store);
    }

    void loadSeesTheSaveJustBeforeIt()
    {
        ThreadStore store;
        ChatThread thread = chat("Growing", "2026-03-01T00:00:00Z", 1);
        store.save(thread);
        settle();
        thread.messages.append(message(Role::Assistant, QStringLiteral("answer")));
        store.save(thread);
        // Follows the save without waiting. The load is queued behind it and so reads the file
        // with two messages, not the one from before.
        store.loadThread(thread.id);
        settle();
        QCOMPARE(store.activeThread()->messages.size(), 2);
    }

    void loadWarmsTheRenderCacheOffTheGuiThread()
    {
        ChatThread thread = sampleChat();
        // An assistant message without text, added to show that empty content is not sent to the
        // warm-up.
        thread.messages.append(message(Role::Assistant, QString()));
        writeChatFile(thread);
        ThreadStore store;
        store.loadThread(thread.id);
        settle();  // nothing is registered yet: loading works without a renderer
        // The warm-up runs on the global thread pool, which settle() does not wait for.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(store.activeThread());

        // Shared with the callback, so the recorder lives as long as either the test or the
        // registered function still holds it.
        auto recorder = std::make_shared<WarmUpRecorder>();
        setRenderWarmUp([recorder](const QString &markdown) { recorder->record(markdown); });
        store.loadThread(thread.id);
        settle();
        QThreadPool::globalInstance()->waitForDone();
        // The callback is global and would stay in place for later tests. It is cleared after the
        // pool is idle, when no warm-up can still be calling it.
        setRenderWarmUp(nullptr);
        // Only text without tool calls or results, and not empty, whatever the role.
        QCOMPARE(recorder->texts(), (QStringList{thread.messages[0].content, thread.messages[3].content}));
        QVERIFY(recorder->offGuiThread());
    }
};

// Supplies a main() with a QCoreApplication and no GUI, which is enough for the events that
// settle() and checked() depend on. The moc file is included below because a class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestThreadStore)
#include "tst_threadstore.moc"
