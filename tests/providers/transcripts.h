#pragma once

#include "fakehttpserver.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Recorded response transcripts under tests/data/providers: NAME.sse (or NAME.ndjson) holds the
// bytes a server sent, NAME.events the events (and the ending) a consumer must see, one per line.
namespace Transcripts {

// How the recorded bytes are cut into the pieces the fake server writes.
enum class Chunking { Whole, Bytewise, Fixed7, Random1, Random2, Random3 };

// Every chunking, with the label its rows carry.
const QList<std::pair<Chunking, const char *>> &chunkings();
// One data row per transcript and chunking, with the columns "transcript" (QString) and
// "chunking" (Chunking). `folder` is relative to tests/data/providers.
void addRows(const QString &folder, const QStringList &names);

QList<QByteArray> pieces(const QByteArray &bytes, Chunking chunking);
// The scripted reply for a transcript; one whose name starts with "cut-" loses its connection
// after the last piece.
FakeResponse response(const QString &transcript, Chunking chunking);
QStringList expectedEvents(const QString &transcript);

}  // namespace Transcripts

Q_DECLARE_METATYPE(Transcripts::Chunking)
