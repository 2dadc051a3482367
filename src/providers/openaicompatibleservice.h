#pragma once

#include "aiservice.h"
#include "providertimeouts.h"

#include <QJsonObject>
#include <QString>

// The client for chat-completions servers (OpenAI, xAI, Groq, or the workspace proxy in front of
// them); they differ only in root, credential and model. Immutable, so calls may overlap.
class OpenAICompatibleService : public AIService {
public:
    // "/chat/completions" is appended to `baseURL` unchanged. `keyName` is what the key is
    // called when it cannot be sent ("OpenAI API key", "workspace proxy token").
    OpenAICompatibleService(QString apiKey, QString baseURL, QString model, QString modelName,
                            ProviderTimeouts timeouts = {}, QString keyName = QStringLiteral("API key"));

    QString modelName() const override
    {
        return m_modelName;
    }
    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override;

    static QJsonObject messageJSON(const ChatMessage &message);

private:
    const QString m_apiKey;
    const QString m_baseURL;
    const QString m_model;
    const QString m_modelName;
    const ProviderTimeouts m_timeouts;
    const QString m_keyName;
};
