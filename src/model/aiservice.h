#pragma once

#include "aiserviceevent.h"
#include "aitooldefinition.h"
#include "channel.h"
#include "chatmessage.h"

#include <QList>
#include <QString>
#include <memory>

// The consumer's end of a streamed answer: `co_await stream.next()` yields the next event,
// nullopt at the normal end, and throws the StreamError the request ended with.
using EventStream = channel::Receiver<AIServiceEvent>;
// The producer's end, held by the request.
using EventSink = channel::Sender<AIServiceEvent>;

// A model backend client. Implementations hold only endpoint, credentials and model, so calls
// may overlap; each call runs one request on its own, independent of the consumer's lifetime.
class AIService {
public:
    virtual ~AIService() = default;

    virtual QString modelName() const = 0;
    // True when the client sends earlier tool calls and results to the model as such; the others
    // get them back as plain text.
    virtual bool replaysToolStructure() const
    {
        return false;
    }
    // Returns at once, before any network traffic; every failure arrives through the stream.
    virtual EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) = 0;
};

using AIServicePtr = std::shared_ptr<AIService>;
