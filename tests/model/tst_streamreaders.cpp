/*
 * Checks that the stream readers give the same result however a byte stream is cut into chunks.
 * Small helpers feed a list of chunks to a fresh LineSplitter, SseReader or NdjsonReader, call
 * finish() once for what is left over and return what was collected. Table tests fix the result
 * for short inputs; transcript tests do so for recorded streams and then compare each cutting with
 * the uncut read. SSE payloads come out as raw bytes, and parseJsonObject() decides separately
 * whether one is an object.
 */
#include "jsonpayload.h"
#include "linesplitter.h"
#include "ndjsonreader.h"
#include "rechunk.h"
#include "ssereader.h"
#include "testdata.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Every way of cutting a transcript that the tables below try.
QList<std::pair<QByteArray, QList<QByteArray>>> cuttings(const QByteArray &bytes)
{
    // Each entry pairs a label for row names and failure messages with the chunks: one bytewise,
    // seven fixed and five random cuttings, 13 in all.
    QList<std::pair<QByteArray, QList<QByteArray>>> all;
    all.append({"bytewise", Rechunk::bytewise(bytes)});
    // A cut after every second byte turns "a\r\nb\r\n" into "a\r", "\nb" and "\r\n", so a CR LF
    // pair falls into two chunks. Small sizes can also cut through multi-byte characters.
    for (int size : {2, 3, 5, 7, 16, 61, 4096})
        all.append({"fixed " + QByteArray::number(size), Rechunk::fixed(bytes, size)});
    for (quint32 seed : {1u, 2u, 3u, 17u, 2024u})
        all.append({"random " + QByteArray::number(seed), Rechunk::random(bytes, seed, 40)});
    return all;
}

QList<QByteArray> splitLines(const QList<QByteArray> &chunks)
{
    LineSplitter splitter;
    QList<QByteArray> lines;
    for (const QByteArray &chunk : chunks)
        lines += splitter.feed(chunk);
    // A last line without a break comes out here. With nothing pending the optional is empty, so
    // "a\nb\n" gives two lines and no third, empty one.
    if (auto last = splitter.finish())
        lines.append(*last);
    return lines;
}

QList<QByteArray> ssePayloads(const QList<QByteArray> &chunks)
{
    SseReader reader;
    QList<QByteArray> payloads;
    for (const QByteArray &chunk : chunks)
        payloads += reader.feed(chunk);
    if (auto last = reader.finish())
        payloads.append(*last);
    return payloads;
}

struct NdjsonResult {
    QList<QJsonObject> objects;
    int malformed = 0;
};

NdjsonResult ndjsonObjects(const QList<QByteArray> &chunks)
{
    NdjsonReader reader;
    NdjsonResult result;
    for (const QByteArray &chunk : chunks)
        result.objects += reader.feed(chunk);
    if (auto last = reader.finish())
        result.objects.append(*last);
    // Read the count only after finish(), because a cut last line is judged there: in
    // "{"a":1}\n{"b":" the second line has no break and becomes malformed only at the end.
    result.malformed = reader.malformedLines();
    return result;
}

}  // namespace

class TestStreamReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineBreaks_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("lf") << QByteArray("a\nb\n") << L{"a", "b"};
        QTest::newRow("cr lf is one break") << QByteArray("a\r\nb\r\n") << L{"a", "b"};
        QTest::newRow("lone cr") << QByteArray("a\rb\r") << L{"a", "b"};
        // The first CR ends "a", CR LF together end an empty line, and "b" comes from finish().
        QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << L{"a", "", "b"};
        // Only the order CR LF makes a pair. Here the LF ends "a" and the CR ends an empty line.
        QTest::newRow("lf cr is two breaks") << QByteArray("a\n\rb\n") << L{"a", "", "b"};
        QTest::newRow("blank lines kept") << QByteArray("\n\nx\n") << L{"", "", "x"};
        QTest::newRow("last line without break") << QByteArray("a\nlast") << L{"a", "last"};
        QTest::newRow("only a break") << QByteArray("\r\n") << L{""};
        QTest::newRow("nothing") << QByteArray() << L{};
        // Bytewise cutting splits "ü", two bytes in UTF-8, and the emoji, four bytes, so the
        // splitter has to put the bytes back together unchanged.
        QTest::newRow("multi-byte characters") << QByteArray("Grüße\r\n🌦 ok\n") << L{"Grüße", "🌦 ok"};
    }
    void lineBreaks()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(splitLines({input}), lines);
        for (const auto &[name, chunks] : cuttings(input))
            QVERIFY2(splitLines(chunks) == lines, name.constData());
    }

    void partialLineWaitsForItsBreak()
    {
        LineSplitter splitter;
        QVERIFY(splitter.feed("data: {\"a\"").isEmpty());
        QVERIFY(splitter.hasPartialLine());
        // The CR releases the line at once, without waiting to see whether an LF follows;
        // otherwise a stream that pauses here would hold back a complete line.
        QCOMPARE(splitter.feed(":1}\r"), QList<QByteArray>{"data: {\"a\":1}"});
        // The LF of that CR LF comes with the next chunk and ends nothing.
        QCOMPARE(splitter.feed("\ndata: 2\n"), QList<QByteArray>{"data: 2"});
        QVERIFY(!splitter.hasPartialLine());
        QCOMPARE(splitter.finish(), std::nullopt);
    }

    void sseLines_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<QByteArray>>("payloads");
        using L = QList<QByteArray>;
        QTest::newRow("data line") << QByteArray("data: {\"x\":1}\n") << L{"{\"x\":1}"};
        // The prefix is the six bytes "data: " including the space; without the space the line
        // yields nothing.
        QTest::newRow("no space after colon") << QByteArray("data:{\"x\":1}\n") << L{};
        // A bare prefix still yields a payload, an empty one, unlike a line without the prefix.
        QTest::newRow("empty payload") << QByteArray("data: \n") << L{""};
        QTest::newRow("second space kept") << QByteArray("data:  x\n") << L{" x"};
        QTest::newRow("indented") << QByteArray(" data: x\n") << L{};
        QTest::newRow("upper case") << QByteArray("DATA: x\n") << L{};
        QTest::newRow("prefix only once") << QByteArray("data: data: x\n") << L{"data: x"};
        QTest::newRow("event, id, retry, comment") << QByteArray("event: ping\nid: 4\nretry: 10\n: hi\n\n") << L{};
        // Each data line is a payload of its own. The blank line that ends an event neither joins
        // them nor adds one.
        QTest::newRow("lines not joined") << QByteArray("data: a\ndata: b\n\n") << L{"a", "b"};
        QTest::newRow("done marker") << QByteArray("data: [DONE]\n\n") << L{"[DONE]"};
    }
    void sseLines()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, payloads);
        QCOMPARE(ssePayloads({input}), payloads);
    }

    void jsonPayloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("isObject");
        QTest::newRow("object") << QByteArray("{\"type\":\"ping\"}") << true;
        QTest::newRow("surrounding blanks") << QByteArray("  {\"a\":1}\t") << true;
        QTest::newRow("done marker") << QByteArray("[DONE]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false;
        QTest::newRow("number") << QByteArray("42") << false;
        QTest::newRow("string") << QByteArray("\"text\"") << false;
        QTest::newRow("cut short") << QByteArray("{\"type\":\"content_bl") << false;
        // A payload has to be exactly one object; a valid object with a second one behind it is
        // refused as a whole.
        QTest::newRow("garbage after") << QByteArray("{\"a\":1} {\"b\":2}") << false;
    }
    void jsonPayloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, isObject);
        QCOMPARE(parseJsonObject(payload).has_value(), isObject);
    }

    void ndjsonLines_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("malformed");
        QTest::newRow("objects") << QByteArray("{}\n{\"a\":1}\n") << 2 << 0;
        // The lines are empty, two spaces and a tab; such lines count neither as objects nor as
        // malformed.
        QTest::newRow("blank and white space lines") << QByteArray("\n  \n\t\r\n") << 0 << 0;
        QTest::newRow("array counts as malformed") << QByteArray("[1]\n") << 0 << 1;
        QTest::newRow("cr lf and lone cr") << QByteArray("{\"a\":1}\r\n{\"b\":2}\r{}") << 3 << 0;
        QTest::newRow("bad line between good ones") << QByteArray("{\"a\":1}\nnope\n{\"b\":2}") << 2 << 1;
        QTest::newRow("cut last line") << QByteArray("{\"a\":1}\n{\"b\":") << 1 << 1;
    }
    void ndjsonLines()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, objects);
        QFETCH(int, malformed);
        const NdjsonResult result = ndjsonObjects({input});
        QCOMPARE(result.objects.size(), objects);
        QCOMPARE(result.malformed, malformed);
    }

    // Recorded streams give the same payloads however the bytes arrive.
    void sseTranscripts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("payloadCount");
        QTest::addColumn<int>("objectCount");
        QTest::addColumn<QByteArray>("lastPayload");
        // Payloads that are not JSON objects make the difference between the two counts: 12
        // against 11 where [DONE] closes the stream, 7 against 3 in the recording with malformed
        // data. An empty `last` means that the last payload is not compared.
        const struct {
            const char *file;
            int payloads;
            int objects;
            QByteArray last;
        } transcripts[] = {
            {"anthropic-text-and-tool.sse", 16, 16, "{\"type\":\"message_stop\"}"},
            {"openai-tool-call-done.sse", 12, 11, "[DONE]"},
            {"malformed-and-comments.sse", 7, 3, "{\"type\":\"message_stop\"}"},
            {"gemini-crlf.sse", 4, 4, {}},
        };
        for (const auto &transcript : transcripts) {
            const QByteArray bytes = TestData::read(QStringLiteral("streams/") + transcript.file);
            for (const auto &[name, chunks] : cuttings(bytes)) {
                QTest::addRow("%s, %s", transcript.file, name.constData())
                    << bytes << chunks << transcript.payloads << transcript.objects << transcript.last;
            }
        }
    }
    void sseTranscripts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, payloadCount);
        QFETCH(int, objectCount);
        QFETCH(QByteArray, lastPayload);

        // The uncut read is checked against the table first, since it then serves as the reference
        // for the chunked read.
        const QList<QByteArray> whole = ssePayloads({bytes});
        QCOMPARE(whole.size(), payloadCount);
        const auto objects = std::count_if(whole.begin(), whole.end(),
                                           [](const QByteArray &p) { return parseJsonObject(p).has_value(); });
        QCOMPARE(int(objects), objectCount);
        if (!lastPayload.isEmpty())
            QCOMPARE(whole.last(), lastPayload);
        // A CR left over from a recording with CR LF breaks would show here.
        for (const QByteArray &payload : whole)
            QVERIFY2(!payload.contains('\r') && !payload.contains('\n'), payload.constData());

        QCOMPARE(ssePayloads(chunks), whole);
    }

    void ndjsonTranscript_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        const QByteArray bytes = TestData::read(QStringLiteral("streams/ollama-chat.ndjson"));
        for (const auto &[name, chunks] : cuttings(bytes))
            QTest::newRow(name.constData()) << chunks;
    }
    void ndjsonTranscript()
    {
        QFETCH(QList<QByteArray>, chunks);
        const NdjsonResult whole = ndjsonObjects({TestData::read(QStringLiteral("streams/ollama-chat.ndjson"))});
        QCOMPARE(whole.objects.size(), 7);
        QCOMPARE(whole.malformed, 2);
        // This text begins with a space and ends with a multi-byte character, so trimming or a
        // broken character would show. The size check above keeps index 3 in range.
        QCOMPARE(whole.objects[3].value("message").toObject().value("content").toString(),
                 QStringLiteral(" ist Bern. ✅"));
        QCOMPARE(whole.objects.last().value("done").toBool(), true);
        QCOMPARE(whole.objects.last().value("eval_count").toInteger(), 282);

        const NdjsonResult chunked = ndjsonObjects(chunks);
        QCOMPARE(chunked.objects, whole.objects);
        QCOMPARE(chunked.malformed, whole.malformed);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStreamReaders)
#include "tst_streamreaders.moc"
