#pragma once

#include "chatmessage.h"
#include "fileattachment.h"
#include "storedmessage.h"

#include <QList>
#include <QUuid>

// A chat's stored messages as the history a model sees.
namespace ChatHistory {

// How earlier tool exchanges go back to the model.
enum class ToolReplay {
    Structured,  // an assistant message with the calls, then one tool message per result
    Flattened,  // one assistant text: the answer text and the outputs, one per line
};

// Every stored text is elided. A question stored with a context is sent wrapped in it. Only the
// question `current` carries `attachments`. The results of a tool-call record are the
// tool-result records after it, up to the next question or calls (and any it holds itself),
// matched by call id; the result records are never turns of their own, and a call without a
// result is not replayed.
QList<ChatMessage> build(const QList<StoredMessage> &messages, const QUuid &current,
                         const QList<FileAttachment> &attachments, ToolReplay replay);

}  // namespace ChatHistory
