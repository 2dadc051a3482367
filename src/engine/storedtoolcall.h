#pragma once

#include "chatmessage.h"
#include "toolcall.h"

// The record of a model's tool call in a chat: id, name and signature copied, the arguments as
// a map when their text is a JSON object, else an empty map.
ToolCall storedToolCall(const AIToolCall &call);
// A recorded call as it is replayed to a model: the arguments as compact JSON.
AIToolCall replayedToolCall(const ToolCall &call);
