#pragma once

#include <QString>
#include <QStringList>

// Cuts a run of Markdown text into chunks that no later text can change, so that an answer's
// view lays each one out on its own: while an answer streams in only its last chunk is laid out
// again, and the finished answer, cut the same way, looks exactly as it did at its last delta.
// A chunk ends at a blank line outside fenced code before a paragraph, heading, fence or rule
// (never inside a list, quote, table or indented block), once it is at least `minimumLength`
// long. Only lines that end in "\n" are judged: a line still arriving may turn into anything.
// The chunks joined are the text.
class MarkdownChunks {
public:
    static constexpr qsizetype defaultMinimumLength = 1200;

    static QStringList split(const QString &text, qsizetype minimumLength = defaultMinimumLength);
};
