#pragma once

#include "aiservice.h"
#include "providerendpoints.h"
#include "providertimeouts.h"
#include "proxyoverride.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The Gemini API client: direct with an API key, or through the workspace proxy with its token.
// Immutable, so calls may overlap; each call runs its own request.
class GeminiService : public AIService {
public:
    // `baseURL` is the root for direct access ("/v1beta/models/" and the method are appended;
    // empty means the published root); with a proxy, "/gemini/v1beta/models/" is appended to its
    // base instead. The key travels in a header, never in the URL.
    GeminiService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy = std::nullopt,
                  QString baseURL = ProviderEndpoints::gemini, ProviderTimeouts timeouts = {});

    QString modelName() const override
    {
        return m_modelName;
    }
    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override;

    static QJsonObject functionDeclaration(const AIToolDefinition &tool);

private:
    const QString m_apiKey;
    const QString m_model;
    const QString m_modelName;
    const std::optional<ProxyOverride> m_proxy;
    const QString m_baseURL;
    const ProviderTimeouts m_timeouts;
};
