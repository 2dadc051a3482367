// Reading a streamed answer: SSE lines -> JSON -> events through the channel to a consumer,
// against plain reads of the same bytes as the floor. Compare bytes_per_second of
// BM_SseToChannel with BM_SplitOnNewline as a ratio when judging a change; absolute numbers
// depend on the machine.
//
// Runs standalone: ./bench_sse [--benchmark_filter=...]

#include "aiservice.h"
#include "channel.h"
#include "jsonpayload.h"
#include "ssereader.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

namespace {

constexpr qsizetype chunkSize = 4096;

// A recorded Anthropic stream (text, a tool call, usage), repeated to about 4 MB.
const QByteArray &transcript()
{
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(VELNORA_STREAMS_DIR "/anthropic-text-and-tool.sse"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        const QByteArray one = file.readAll();
        return one.repeated(4 * 1024 * 1024 / one.size());
    }();
    return bytes;
}

template <typename Chunk>
void forEachChunk(const QByteArray &bytes, Chunk &&chunk)
{
    for (qsizetype at = 0; at < bytes.size(); at += chunkSize)
        chunk(QByteArrayView(bytes).sliced(at, std::min(chunkSize, bytes.size() - at)));
}

// What a client makes of the common events; tool-call assembly is left out.
std::optional<AIServiceEvent> toEvent(const QJsonObject &payload)
{
    const QString type = payload.value(QLatin1String("type")).toString();
    if (type == QLatin1String("content_block_delta")) {
        const QJsonObject delta = payload.value(QLatin1String("delta")).toObject();
        if (delta.value(QLatin1String("type")).toString() == QLatin1String("text_delta"))
            return AIServiceEvents::TextDelta{delta.value(QLatin1String("text")).toString()};
    } else if (type == QLatin1String("message_delta")) {
        const QJsonObject usage = payload.value(QLatin1String("usage")).toObject();
        return AIServiceEvents::UsageUpdate{0, usage.value(QLatin1String("output_tokens")).toInteger()};
    } else if (type == QLatin1String("message_stop")) {
        return AIServiceEvents::TurnComplete{};
    }
    return std::nullopt;
}

QCoro::Task<qint64> consume(EventStream &events)
{
    qint64 count = 0;
    while (co_await events.next())
        ++count;
    co_return count;
}

void reportBytes(benchmark::State &state)
{
    state.SetBytesProcessed(qint64(state.iterations()) * transcript().size());
}

// Floor: copy each chunk out, as reading the reply does.
void BM_CopyChunks(benchmark::State &state)
{
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (auto _ : state) {
        forEachChunk(transcript(), [&](QByteArrayView chunk) {
            std::memcpy(buffer.data(), chunk.data(), chunk.size());
            benchmark::DoNotOptimize(buffer.data());
        });
        benchmark::ClobberMemory();
    }
    reportBytes(state);
}
BENCHMARK(BM_CopyChunks);

// Floor: find the line feeds, nothing else.
void BM_SplitOnNewline(benchmark::State &state)
{
    qint64 lines = 0;
    for (auto _ : state) {
        lines = 0;
        forEachChunk(transcript(), [&](QByteArrayView chunk) {
            const char *at = chunk.data();
            const char *const end = at + chunk.size();
            while ((at = static_cast<const char *>(std::memchr(at, '\n', end - at)))) {
                ++lines;
                ++at;
            }
        });
        benchmark::DoNotOptimize(lines);
    }
    reportBytes(state);
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SplitOnNewline);

void BM_SseReader(benchmark::State &state)
{
    qint64 payloads = 0;
    for (auto _ : state) {
        SseReader reader;
        payloads = 0;
        forEachChunk(transcript(), [&](QByteArrayView chunk) { payloads += reader.feed(chunk).size(); });
        benchmark::DoNotOptimize(payloads);
    }
    reportBytes(state);
    state.counters["payloads"] = benchmark::Counter(double(payloads), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SseReader);

// The whole path of a streamed answer on one thread: read, parse, send, and the consumer
// resumed from the event loop once per chunk, as readyRead would.
void BM_SseToChannel(benchmark::State &state)
{
    qint64 sent = 0;
    for (auto _ : state) {
        auto [sink, stream] = channel::make<AIServiceEvent>();
        QCoro::Task<qint64> consumer = consume(stream);
        SseReader reader;
        sent = 0;
        forEachChunk(transcript(), [&](QByteArrayView chunk) {
            for (const QByteArray &payload : reader.feed(chunk)) {
                if (auto object = parseJsonObject(payload)) {
                    if (auto event = toEvent(*object))
                        sent += sink.send(std::move(*event));
                }
            }
            QCoreApplication::processEvents();
        });
        sink.finish();
        const qint64 received = QCoro::waitFor(consumer);
        if (received != sent)
            state.SkipWithError("events lost on the way");
    }
    reportBytes(state);
    state.counters["events"] = benchmark::Counter(double(sent), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SseToChannel);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
