#pragma once

#include <QCoroTask>
#include <QString>

// Runs one tool call and returns the text that goes back to the model. Never throws: a failure
// is a text. Several calls may be in flight at once.
class ToolExecutor {
public:
    virtual ~ToolExecutor() = default;
    virtual QCoro::Task<QString> execute(QString name, QString inputJSON) = 0;
};
