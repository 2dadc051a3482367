// Start-up with an unreadable chat index over 200 MB of chats, and a burst of appends to a 56 MB
// chat. A timing program rather than a repeated benchmark: each case is one long run.
//
// Start-up: how long constructing the store takes on the GUI thread (what delays the panel),
// against the same with a readable index; then, until the rebuilt list has arrived in the chat
// list models, the longest gap between the ticks of a 1 ms timer on the GUI thread (its longest
// turn).
// Burst: one tool batch of 7 appends to a 56 MB chat: the GUI thread's time in append(), how
// often the file was written and how long the storage queue took to drain, against the same
// seven states written one by one as every append did before.
#include "apppaths.h"
#include "chatthread.h"
#include "filereplacements.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "recentthreadsmodel.h"
#include "storagequeue.h"
#include "threadindexentry.h"
#include "threadlistmodel.h"
#include "threadstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

ChatThread makeChat(int messages, const QString &paragraph, const QDateTime &updatedAt)
{
    ChatThread chat = ChatThread::make();
    chat.title = QStringLiteral("A chat of %1 messages").arg(messages);
    chat.updatedAt = updatedAt;
    for (int i = 0; i < messages; ++i)
        chat.messages.append(
            StoredMessage::make(i % 2 ? StoredMessage::Role::Assistant : StoredMessage::Role::User, paragraph));
    return chat;
}

qint64 folderBytes()
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(AppPaths::threads()).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

struct StartUp {
    double constructMs = 0;
    double fillMs = 0;
    double longestTurnMs = 0;
    double publishMs = 0;
    qsizetype listed = 0;
};

StartUp startUp()
{
    StartUp result;
    QElapsedTimer clock;
    clock.start();
    auto store = std::make_unique<ThreadStore>();
    result.constructMs = ms(clock.nsecsElapsed());
    // The turn that publishes the checked index: from its change to the end of the check,
    // through every view of it connected in between.
    QElapsedTimer publishing;
    QObject::connect(store.get(), &ThreadStore::indexChanged, [&publishing] { publishing.start(); });
    QObject::connect(store.get(), &ThreadStore::indexChecked, [&] {
        if (publishing.isValid())
            result.publishMs = ms(publishing.nsecsElapsed());
    });
    // The lists the panel shows the index in, taking the rebuilt list on the GUI thread.
    ThreadListModel list;
    list.setThreadStore(store.get());
    RecentThreadsModel recent;
    recent.setThreadStore(store.get());

    QElapsedTimer tick;
    tick.start();
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { longest = std::max(longest, tick.nsecsElapsed()), tick.restart(); });
    QEventLoop loop;
    QObject::connect(store.get(), &ThreadStore::indexChecked, &loop, &QEventLoop::quit);
    timer.start();
    tick.restart();
    if (store->isCheckingIndex())
        loop.exec();
    // The turns right after the list arrived, where its views would take it.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    result.fillMs = ms(clock.nsecsElapsed()) - 50;
    result.longestTurnMs = ms(longest);
    result.listed = store->index().size();
    storageQueue().drain(60000);
    return result;
}

void burst()
{
    const QString paragraph = QStringLiteral("The quarterly figures, once more in full. ").repeated(480);
    ChatThread chat = makeChat(2800, paragraph, QDateTime::currentDateTimeUtc().addDays(-1));
    JsonWriter::writeFileNow(AppPaths::threadFile(chat.id), JsonCoding::encode(toJson(chat)));
    JsonWriter::writeFileNow(AppPaths::threadIndexFile(),
                             JsonCoding::encode(toJson(QList{ThreadIndexEntry::of(chat)})));
    const QString name = QFileInfo(AppPaths::threadFile(chat.id)).fileName();
    std::printf("long chat: %.1f MB\n", double(QFileInfo(AppPaths::threadFile(chat.id)).size()) / 1e6);

    ThreadStore store;
    store.setActiveThread(chat);
    FileReplacements replacements(AppPaths::threads());

    QList<ChatThread> states;
    QElapsedTimer clock;
    qint64 guiNs = 0;
    for (int i = 0; i < 7; ++i) {
        StoredMessage record = StoredMessage::make(StoredMessage::Role::Assistant, QStringLiteral("[web_fetch]"));
        record.toolResults.append(ToolResult{QStringLiteral("call_%1").arg(i), QStringLiteral("page"), false});
        clock.start();
        store.append(record);
        guiNs += clock.nsecsElapsed();
        states.append(*store.activeThread());
    }
    clock.start();
    storageQueue().drain(120000);
    const double drainMs = ms(clock.nsecsElapsed());
    std::printf("burst of 7 appends: GUI thread %.1f ms, file written %d times, drained in %.0f ms\n", ms(guiNs),
                replacements.count(name), drainMs);

    // The same seven states, each written whole in turn.
    const int before = replacements.count(name);
    clock.start();
    for (const ChatThread &state : std::as_const(states))
        writeJSONAsync(state, AppPaths::threadFile(state.id));
    storageQueue().drain(120000);
    std::printf("the same 7 states written one by one: file written %d times, drained in %.0f ms\n",
                replacements.count(name) - before, ms(clock.nsecsElapsed()));
}

}  // namespace

int main(int argc, char **argv)
{
    // A private data folder: the benchmark never touches the user's chats.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);

    // 400 chats of half a megabyte each.
    const QString paragraph = QStringLiteral("Notes from the planning meeting, in some detail. ").repeated(400);
    QList<ThreadIndexEntry> index;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < 400; ++i) {
        const ChatThread chat = makeChat(26, paragraph, start.addSecs(60 * i));
        JsonWriter::writeFileNow(AppPaths::threadFile(chat.id), JsonCoding::encode(toJson(chat)));
        index.append(ThreadIndexEntry::of(chat));
    }
    std::printf("chats: %lld in %.1f MB\n", static_cast<long long>(index.size()), double(folderBytes()) / 1e6);

    JsonWriter::writeFileNow(AppPaths::threadIndexFile(), JsonCoding::encode(toJson(index)));
    const StartUp readable = startUp();
    std::printf("readable index:   store made in %.2f ms, list complete after %.0f ms, longest GUI turn %.2f ms, "
                "%lld listed\n",
                readable.constructMs, readable.fillMs, readable.longestTurnMs, static_cast<long long>(readable.listed));

    JsonWriter::writeFileNow(AppPaths::threadIndexFile(), "[{\"id\": \"7C9E");
    const StartUp rebuilt = startUp();
    std::printf("unreadable index: store made in %.2f ms, list complete after %.0f ms, longest GUI turn %.2f ms, "
                "%lld listed, published in %.2f ms\n",
                rebuilt.constructMs, rebuilt.fillMs, rebuilt.longestTurnMs, static_cast<long long>(rebuilt.listed),
                rebuilt.publishMs);

    QDir(AppPaths::threads()).removeRecursively();
    burst();
    return 0;
}
