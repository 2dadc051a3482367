#pragma once

#include "chatmessage.h"

#include <QHash>
#include <QString>
#include <optional>

// The tool results of one question by call signature: the tool name, "|" and the argument text
// exactly as the model sent it. A call whose signature is here is answered without running.
class ToolResultCache {
public:
    static QString signature(const AIToolCall &call);
    // What a repeated call gets before the earlier result.
    static QString repeatedPrefix();

    bool contains(const QString &signature) const
    {
        return m_results.contains(signature);
    }
    std::optional<QString> result(const QString &signature) const;
    void insert(const QString &signature, const QString &result)
    {
        m_results.insert(signature, result);
    }

private:
    QHash<QString, QString> m_results;
};
