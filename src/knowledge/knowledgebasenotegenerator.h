#pragma once

#include "aiservice.h"
#include "storedmessage.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// Turns the last turns of a chat into a note for a knowledge base: the model is asked for a title,
// a file-name slug and a Markdown body, the last answer being the note's substance.
namespace KnowledgeBaseNoteGenerator {

struct Note {
    QString title;
    QString slug;
    QString body;

    friend bool operator==(const Note &, const Note &) = default;
};

// The instructions the model gets.
extern const QString notePrompt;

// One model call over `messages` (oldest first; the last must be an answer, else no call is
// made). None for any failure: a stream that ends with an error, or a reply without a note.
QCoro::Task<std::optional<Note>> generate(QList<StoredMessage> messages, QString kbName, AIServicePtr service);
// The note in a reply: a JSON object with "title" and "body", possibly in a code fence or among
// other text. Only an outer fence is taken off, so the body keeps its own code blocks.
std::optional<Note> parseNote(const QString &reply);
// A file-name stem: lower-case letters and numbers of any script, other runs one "-", at most 48
// characters, "note" when nothing is left.
QString sanitizeSlug(const QString &text);

}  // namespace KnowledgeBaseNoteGenerator
