#pragma once

#include "chatmessage.h"

#include <QList>

// Shortens a long history: at least 15 conversation messages totalling more than 16,000
// characters keep their first message and their last 12, with one summary message between. The
// boundaries never fall inside a tool exchange, so an assistant message with calls stays with
// its tool messages. The summary holds the newest lines that fit its budget and then a line that
// counts the earlier messages left out. Characters are user-perceived characters.
namespace HistoryCompaction {
constexpr qsizetype minimumMessages = 15;
constexpr qsizetype maximumCharacters = 16000;
constexpr qsizetype keptTail = 12;
constexpr qsizetype summaryLineCharacters = 300;
constexpr qsizetype summaryCharacters = 16000;  // the summary's lines and their line breaks

// The summary's last line when `count` earlier messages have no line of their own.
QString leftOutLine(qsizetype count);

QList<ChatMessage> compact(const QList<ChatMessage> &messages);
}  // namespace HistoryCompaction
