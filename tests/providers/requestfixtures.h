#pragma once

#include "aiservice.h"
#include "fileattachment.h"

#include <QString>

// The inputs the client tests ask with: attachments, tool results and tool definitions.
namespace RequestFixtures {

FileAttachment image(const QString &base64, const QString &mimeType);
FileAttachment textFile(const QString &text);
// A tool result whose call id is missing.
ChatMessage toolResultWithoutId(const QString &output);
// A tool with two typed properties, one of them required.
AIToolDefinition weatherTool();
// A tool whose schema claims another type and allows extra properties.
AIToolDefinition listTool();
// An address where nothing listens any more.
QString closedBaseUrl();

}  // namespace RequestFixtures
