#pragma once

#include "aibackend.h"
#include "proxyoverride.h"

#include <QString>

#include <optional>

// What a model client is made of for the selected backend: its key, endpoint, model and, for the
// Anthropic and Gemini clients, the workspace proxy. An empty `baseURL` means the client's own
// endpoint.
struct ServiceConfiguration {
    AIBackend backend = AIBackend::ollama;
    QString apiKey;
    QString baseURL;
    QString model;
    std::optional<ProxyOverride> proxy;
    // What `apiKey` is called in messages: the provider's key or the workspace proxy's token.
    QString keyName;

    friend bool operator==(const ServiceConfiguration &, const ServiceConfiguration &) = default;
};
