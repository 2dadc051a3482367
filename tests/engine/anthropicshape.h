#pragma once

#include "chatmessage.h"

#include <QList>
#include <QString>

// Checks a message list the way the Anthropic Messages API does, on the body our client would
// send for it: consecutive turns of one role are merged, then the turns must alternate starting
// with the user; every tool_use must be answered by a tool_result at the start of the very next
// turn, and every tool_result must answer a tool_use of the turn before; no text may be empty.
// Returns the first violation, or an empty text.
QString anthropicShapeViolation(const QList<ChatMessage> &messages);
