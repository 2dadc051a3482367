#pragma once

#include "chatmessage.h"

#include <QList>
#include <QStringList>

// One line per message, for comparing histories: "user: …", "user+2 images: …",
// "assistant: …", "assistant calls a:get_datetime:{} b:…: …", "tool a: …", "system: …".
QStringList describeMessages(const QList<ChatMessage> &messages);
