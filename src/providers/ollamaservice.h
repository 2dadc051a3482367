#pragma once

#include "aitooldefinition.h"

#include <QJsonObject>

// The local model server's client. For now it carries the function-tool encoding that the
// OpenAI-style client sends as well.
class OllamaService {
public:
    // {"type": "function", "function": {"name", "description", "parameters"}}; "parameters" is
    // always of type "object" and carries no additionalProperties.
    static QJsonObject toolJSON(const AIToolDefinition &tool);
};
