#pragma once

#include "fakehttpserver.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The local model server's side of the desktop tests: its streamed chat replies, and what the
// program asked it.
namespace OllamaReplies {

// One line of a streamed chat reply; the last one says it is done, with token counts.
QByteArray chatLine(const QString &content, bool done = false);
FakeResponse ndjson(const QList<QByteArray> &lines);
// A whole answer in one line.
FakeResponse answer(const QString &content);
// The content of the last user message of a chat request.
QString lastQuestion(const RecordedRequest &request);

}  // namespace OllamaReplies
