#pragma once

#include "aiservice.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Suggested to-dos for an answer. Nothing here enters the to-do list by itself: the caller shows
// the suggestions and the user accepts them.
namespace TodoExtraction {

// The instructions the model gets.
extern const QString systemPrompt;
// Answers shorter than this (in user-perceived characters, once typed blocks are gone) are not
// worth a model call.
constexpr int minimumAnswerLength = 40;
constexpr int maximumSuggestions = 5;

// Removes every <draft>, <reply>, <summary> and <note> block (attributes allowed in the opening
// tag, case-sensitive) with its content.
QString stripTypedBlocks(const QString &answer);
// The strings of the first JSON array of strings in a model's reply (a code fence or prose
// around it allowed), trimmed, blanks dropped, at most five; empty for anything else.
QStringList parseSuggestedTodos(const QString &reply);

}  // namespace TodoExtraction

// Asks `service` for the actionable to-dos in `answer`: at most one model call, none for a short
// answer. Never fails: any failure yields the empty list.
QCoro::Task<QStringList> extractTodos(QString question, QString answer, AIServicePtr service);
