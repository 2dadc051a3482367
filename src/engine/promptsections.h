#pragma once

#include <QString>
#include <optional>

// The fixed texts of the normal system prompt and the sections that depend only on the question.
namespace PromptSections {
// The instructions every normal question starts with; the same text for every question.
const QString &mainInstructions();
// Ends the part that never changes; the Anthropic client splits the prompt there for caching.
const QString &boundaryMarker();
// Tells the model to fetch every record the user refers to afresh.
const QString &liveRecordsRule();
// The connector a question starting with "/erp", "/notion", "/airtable" or "/linear" invokes.
std::optional<QString> activePlatform(const QString &question);
}  // namespace PromptSections
