#pragma once

#include "aiservice.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Short questions the user might ask next, offered as chips after every answer.
namespace FollowUpQuestions {

// The instructions the model gets.
extern const QString systemPrompt;
constexpr int maximumQuestions = 3;

}  // namespace FollowUpQuestions

// The questions of a model's reply: a JSON array of strings, a code fence or prose around it
// allowed; trimmed, blanks dropped, at most three. Empty for anything else.
QStringList parseSuggestedQuestions(const QString &reply);

// Asks `service` for three follow-up questions to `question` and its `answer`, in one request
// without tools. Never fails: any failure yields the empty list.
QCoro::Task<QStringList> generateFollowUpQuestions(QString question, QString answer, AIServicePtr service);
