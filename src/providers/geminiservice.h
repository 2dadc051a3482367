#pragma once

#include "providerendpoints.h"
#include "proxiedservice.h"

#include <QJsonObject>

// The Gemini API client: direct with an API key, or through the workspace proxy with its token.
// Immutable, so calls may overlap; each call runs its own request.
class GeminiService : public ProxiedService {
public:
    // `baseURL` is the root for direct access ("/v1beta/models/" and the method are appended;
    // empty means the published root); with a proxy, "/gemini/v1beta/models/" is appended to its
    // base instead. The key travels in a header, never in the URL.
    GeminiService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy = std::nullopt,
                  QString baseURL = ProviderEndpoints::gemini, ProviderTimeouts timeouts = {});

    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override;

    static QJsonObject functionDeclaration(const AIToolDefinition &tool);
};
