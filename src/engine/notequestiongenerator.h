#pragma once

#include "aiservice.h"
#include "searchindex.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// Starter questions about the user's own notes, written by the model from a few excerpts of the
// notes changed last.
namespace NoteQuestionGenerator {

// The instructions the model gets.
extern const QString systemPrompt;
// Excerpts beyond these are not sent.
constexpr int maximumExcerpts = 3;

// The request: each excerpt numbered from 1 with its path, then how many questions to give.
QString userMessage(const QList<SearchIndex::RecentExcerpt> &excerpts);

// Asks `service` for one question per excerpt, in one request without tools: at most three.
// Without excerpts nothing is asked. Never fails: any failure yields the empty list.
QCoro::Task<QStringList> generate(QList<SearchIndex::RecentExcerpt> excerpts, AIServicePtr service);

}  // namespace NoteQuestionGenerator
