// Appending one message to a chat of 500 messages while the index lists 5,000 chats.
// "Manual time" is what the GUI thread spends in append(); the storage_ms counter is the time the
// storage queue then needs to encode and write the chat file and the index. The iteration count
// is fixed: timed by the GUI-thread share alone, the runner would wait on thousands of writes.
#include "apppaths.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "storagequeue.h"
#include "threadindexentry.h"
#include "threadstore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

StoredMessage sampleMessage(int i)
{
    const bool question = i % 2 == 0;
    StoredMessage message
        = StoredMessage::make(question ? StoredMessage::Role::User : StoredMessage::Role::Assistant,
                              QStringLiteral("Paragraph %1 with **bold** text and a [link](https://example.org). ")
                                  .arg(i)
                                  .repeated(question ? 2 : 8));
    if (!question && i % 10 == 1) {
        message.toolCalls.append(
            ToolCall{QStringLiteral("call_%1").arg(i),
                     QStringLiteral("read_file"),
                     {{QStringLiteral("path"), AnyCodable("notes/plan.md")}, {QStringLiteral("limit"), AnyCodable(40)}},
                     std::nullopt});
    }
    if (!question) {
        message.inputTokens = 1000 + i;
        message.outputTokens = 200;
        message.model = QStringLiteral("claude-sonnet-4-5");
    }
    return message;
}

struct Fixture {
    Fixture()
    {
        ChatThread big = ChatThread::make();
        big.title = QStringLiteral("A long conversation");
        for (int i = 0; i < 500; ++i)
            big.messages.append(sampleMessage(i));
        chat = big;

        QList<ThreadIndexEntry> index;
        index.append(ThreadIndexEntry::of(big));
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 1; i < 5000; ++i)
            index.append({QUuid::createUuid(), QStringLiteral("Chat number %1").arg(i), start.addSecs(-60 * i), 12});
        JsonWriter::writeFileNow(AppPaths::threadFile(big.id), JsonCoding::encode(toJson(big)));
        JsonWriter::writeFileNow(AppPaths::threadIndexFile(), JsonCoding::encode(toJson(index)));
        store = std::make_unique<ThreadStore>();
    }

    ChatThread chat;
    std::unique_ptr<ThreadStore> store;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void appendToLargeChat(benchmark::State &state)
{
    Fixture &f = fixture();
    double storageSeconds = 0;
    for (auto _ : state) {
        f.store->setActiveThread(f.chat);  // back to 500 messages each time
        const StoredMessage message = sampleMessage(501);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(f.store->append(message));
        const auto appended = Clock::now();
        storageQueue().drain(60000);
        const auto written = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(appended - start).count());
        storageSeconds += std::chrono::duration<double>(written - appended).count();
    }
    state.counters["storage_ms"] = benchmark::Counter(storageSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["index_entries"] = double(f.store->index().size());
    state.counters["messages"] = double(f.store->activeThread()->messages.size());
}

}  // namespace

BENCHMARK(appendToLargeChat)
    ->Name("append/chat_500_messages/index_5000_chats")
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // A private data folder: the benchmark never touches the user's chats.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    storageQueue().drain(60000);
    return 0;
}
