#pragma once

#include "aiservice.h"
#include "chatmessage.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The small model calls that suggest things after an answer (to-dos, follow-up questions): one
// tool-less request whose reply should be a JSON array of strings.
namespace SuggestionReply {

// The text of every text delta of one tool-less request, read to the end of its stream; none
// when the stream ends with an error, whatever it had said so far.
QCoro::Task<std::optional<QString>> collectText(AIServicePtr service, QList<ChatMessage> messages);

// The strings of a reply holding a JSON array of strings: a leading code fence (with a language
// tag) is dropped, then the text from the first "[" to the last "]" is decoded. Elements are
// trimmed, blank ones dropped, at most `limit` kept. Empty for anything that is not an array of
// strings alone.
QStringList parseStringArray(const QString &reply, qsizetype limit);

}  // namespace SuggestionReply
