#pragma once

#include "aiservice.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Reads a stream the way the conversation engine does: every event until the stream ends
// (turnComplete does not stop the reading), then how it ended. Events and the end are rendered
// as text lines, the form the expected-event files use:
//   text "..."  |  tool "id" "name" "input" [sig "signature"]  |  usage IN OUT  |  turn
//   end  |  error service STATUS  |  error network CODE  |  error ollama KIND  |  error setup
//   |  error other
struct ConsumedStream {
    QStringList events;
    QString ending;
    QString errorDescription;

    QStringList lines() const
    {
        return events + QStringList{ending};
    }
};

// Stops after `stopAfter` events when it is not negative: the stream is then dropped unread.
QCoro::Task<ConsumedStream> consumeStream(EventStream stream, int stopAfter = -1);
// Runs the consumer in a nested event loop until the stream has ended.
ConsumedStream readAll(EventStream stream);

QString renderEvent(const AIServiceEvent &event);

// The lines with every generated call id (an upper-case UUID) replaced by "#1", "#2", ... in
// order of first appearance, so that expected files can name them; distinct ids stay distinct.
QStringList withNumberedIds(const QStringList &lines);
