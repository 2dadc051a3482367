#pragma once

#include "providerendpoints.h"
#include "proxiedservice.h"

// The Anthropic Messages API client: direct with an API key, or through the workspace proxy
// with its token. Immutable, so calls may overlap; each call runs its own request.
class ClaudeService : public ProxiedService {
public:
    // `baseURL` is the root for direct access ("/v1/messages" is appended; empty means the
    // published root); with a proxy, "/anthropic/v1/messages" is appended to its base instead.
    ClaudeService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy = std::nullopt,
                  QString baseURL = ProviderEndpoints::anthropic, ProviderTimeouts timeouts = {});

    bool replaysToolStructure() const override
    {
        return true;
    }
    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override;
};
