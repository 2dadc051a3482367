/*
 * Turns recorded provider streams into scripted replies and into the event lines a test expects.
 * addRows() crosses each transcript name with each chunking; a test hands such a pair to
 * response(), which reads the bytes, has pieces() cut them and sets pause, content type and
 * ending. expectedEvents() reads the file beside it, so both take the same path without an
 * extension.
 */
#include "transcripts.h"

#include "rechunk.h"
#include "testdata.h"

#include <QFileInfo>
#include <QtTest>

namespace Transcripts {

const QList<std::pair<Chunking, const char *>> &chunkings()
{
    static const QList<std::pair<Chunking, const char *>> all{
        {Chunking::Whole, "whole"},      {Chunking::Bytewise, "bytewise"}, {Chunking::Fixed7, "fixed-7"},
        {Chunking::Random1, "random-1"}, {Chunking::Random2, "random-2"},  {Chunking::Random3, "random-3"},
    };
    return all;
}

void addRows(const QString &folder, const QStringList &names)
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<Chunking>("chunking");
    for (const QString &name : names) {
        for (const auto &[chunking, label] : chunkings()) {
            QTest::addRow("%s/%s", qPrintable(name), label)
                << QStringLiteral("providers/%1/%2").arg(folder, name) << chunking;
        }
    }
}

QList<QByteArray> pieces(const QByteArray &bytes, Chunking chunking)
{
    switch (chunking) {
    case Chunking::Whole:
        return {bytes};
    case Chunking::Bytewise:
        return Rechunk::bytewise(bytes);
    case Chunking::Fixed7:
        return Rechunk::fixed(bytes, 7);
    case Chunking::Random1:
        return Rechunk::random(bytes, 1);
    case Chunking::Random2:
        return Rechunk::random(bytes, 2);
    case Chunking::Random3:
        return Rechunk::random(bytes, 3);
    }
    return {bytes};
}

FakeResponse response(const QString &transcript, Chunking chunking)
{
    // Server-sent events, or newline-delimited JSON for the local server.
    const bool ndjson = QFileInfo::exists(TestData::path(transcript + QLatin1String(".ndjson")));
    // A path with both files present would be served from the .ndjson one.
    const QByteArray bytes = TestData::read(transcript + (ndjson ? QLatin1String(".ndjson") : QLatin1String(".sse")));
    // Random cuts get a small pause between pieces, so the client really sees them apart.
    const bool paused = chunking >= Chunking::Random1;
    // `paused` rests on the Random values standing last in Chunking: a value declared after them
    // would get the pause too.
    FakeResponse reply = FakeResponse::stream(pieces(bytes, chunking), paused ? 1 : 0,
                                              ndjson ? "application/x-ndjson" : "text/event-stream");
    if (QFileInfo(transcript).fileName().startsWith(QLatin1String("cut-")))
        reply.endingWith(FakeResponse::Ending::Cut);
    return reply;
}

QStringList expectedEvents(const QString &transcript)
{
    const QString text = QString::fromUtf8(TestData::read(transcript + QLatin1String(".events")));
    // Skipping empty parts drops the piece after the final line feed, which would otherwise count
    // as one more expected event.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace Transcripts
