// The stream readers and every provider's stream parser on arbitrary bodies, fed whole and in
// chunks cut where the input's own bytes say, as a slow or fragmenting network would deliver them.
#include "claudestreamparser.h"
#include "geministreamparser.h"
#include "linesplitter.h"
#include "ndjsonreader.h"
#include "ollamastreamparser.h"
#include "openaistreamparser.h"
#include "ssereader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Chunk lengths of 1 to 64 bytes from a small generator seeded by the input, so a run repeats.
QList<QByteArrayView> chunksOf(const QByteArray &bytes)
{
    quint32 state = 2166136261u;
    for (const char c : bytes)
        state = (state ^ uchar(c)) * 16777619u;
    QList<QByteArrayView> chunks;
    for (qsizetype at = 0; at < bytes.size();) {
        state = state * 1103515245u + 12345u;
        const qsizetype length = qMin<qsizetype>(1 + (state >> 16) % 64, bytes.size() - at);
        chunks.append(QByteArrayView(bytes.constData() + at, length));
        at += length;
    }
    return chunks;
}

// The lines as the splitter must give them: LF, CR and CR LF each end one.
QList<QByteArray> expectedLines(const QByteArray &bytes, QByteArray &rest)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.append(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    rest = line;
    return lines;
}

QList<QByteArray> splitLines(const QList<QByteArrayView> &chunks, std::optional<QByteArray> &last)
{
    LineSplitter splitter;
    QList<QByteArray> lines;
    for (const QByteArrayView chunk : chunks)
        lines += splitter.feed(chunk);
    last = splitter.finish();
    if (splitter.hasPartialLine() || splitter.finish())
        fail("the splitter keeps text after finish");
    return lines;
}

void checkSplitter(const QByteArray &body, const QList<QByteArrayView> &chunks)
{
    QByteArray rest;
    const QList<QByteArray> expected = expectedLines(body, rest);
    std::optional<QByteArray> last;
    if (splitLines(chunks, last) != expected)
        fail("the lines depend on the chunk boundaries");
    if (last.value_or(QByteArray()) != rest || (last && last->isEmpty()))
        fail("the last line without a break is lost or made up");
}

void checkSse(const QByteArray &body, const QList<QByteArrayView> &chunks)
{
    SseReader whole;
    QList<QByteArray> once = whole.feed(body);
    if (auto last = whole.finish())
        once.append(*last);
    SseReader pieces;
    QList<QByteArray> split;
    for (const QByteArrayView chunk : chunks)
        split += pieces.feed(chunk);
    if (auto last = pieces.finish())
        split.append(*last);
    if (once != split)
        fail("SSE payloads depend on the chunk boundaries");
}

void checkNdjson(const QByteArray &body, const QList<QByteArrayView> &chunks)
{
    NdjsonReader whole;
    QList<QJsonObject> once = whole.feed(body);
    if (auto last = whole.finish())
        once.append(*last);
    NdjsonReader pieces;
    QList<QJsonObject> split;
    for (const QByteArrayView chunk : chunks)
        split += pieces.feed(chunk);
    if (auto last = pieces.finish())
        split.append(*last);
    if (once != split || whole.malformedLines() != pieces.malformedLines())
        fail("NDJSON objects depend on the chunk boundaries");
}

// Drives a parser as the streaming request does: a 2xx status, each line until the parser ends
// the stream, the last line only when the parser calls it whole, then the end of the body.
void drive(ResponseHandler &handler, const QList<QByteArrayView> &chunks)
{
    auto state = std::make_shared<channel::State<AIServiceEvent>>();
    EventSink sink(state);
    handler.started(200);
    LineSplitter lines;
    for (const QByteArrayView chunk : chunks) {
        for (const QByteArray &line : lines.feed(chunk)) {
            handler.line(line, sink);
            if (sink.isEnded())
                return;
        }
    }
    if (lines.hasPartialLine() && !handler.isCompleteLastLine(lines.partialLine()))
        return;
    if (auto last = lines.finish())
        handler.line(*last, sink);
    if (!sink.isEnded())
        handler.finished(sink);
    sink.finish();
}

void refuse(ResponseHandler &handler, const QByteArray &body)
{
    for (const int status : {0, 400, 404, 429, 500})
        (void)handler.refused(status, handler.readsRefusalBody() ? body : QByteArray());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArrayView> chunks = chunksOf(body);
    checkSplitter(body, chunks);
    checkSse(body, chunks);
    checkNdjson(body, chunks);

    const std::function<std::unique_ptr<ResponseHandler>()> parsers[] = {
        [] { return std::make_unique<ClaudeStreamParser>(); },
        [] { return std::make_unique<OpenAIStreamParser>(QStringLiteral("gpt-test")); },
        [] { return std::make_unique<GeminiStreamParser>(QStringLiteral("gemini-test")); },
        [] { return std::make_unique<OllamaStreamParser>(QStringLiteral("llama-test")); },
    };
    for (const auto &make : parsers) {
        drive(*make(), chunks);
        refuse(*make(), body);
    }
    return 0;
}
