#pragma once

#include <QString>
#include <functional>

struct ChatThread;

// The answer renderer registers its Markdown rendering here, so that a loaded chat finds the
// rendering cache warm. The function must be safe to call from any thread. Until one is
// registered, warming does nothing.
void setRenderWarmUp(std::function<void(const QString &markdown)> render);

// Renders, and discards, the content of every message without tool calls or results.
void warmRenderCache(const ChatThread &thread);
