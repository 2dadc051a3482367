#pragma once

#include "aiservice.h"
#include "aitooldefinition.h"
#include "hfmodel.h"
#include "modelhubsearch.h"
#include "ollamaerror.h"
#include "ollamamodelstore.h"
#include "ollamaprobes.h"
#include "ollamaprobetimeouts.h"
#include "ollamapull.h"
#include "providertimeouts.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

// The local model server's client: chat over "/api/chat" as newline-delimited JSON, with fixed
// generation settings and thinking switched off where the server allows it. No key and no
// proxy. Immutable, so calls may overlap; each call runs its own request.
class OllamaService : public AIService {
public:
    using OllamaError = ::OllamaError;
    using PullProgress = OllamaPullProgress;
    using HFModel = ::HFModel;

    // Paths are appended to `baseURL` unchanged.
    OllamaService(QString baseURL, QString model, QString modelName, ProviderTimeouts timeouts = {},
                  OllamaProbeTimeouts probeTimeouts = {});

    QString modelName() const override
    {
        return m_modelName;
    }
    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override;

    // {"type": "function", "function": {"name", "description", "parameters"}}; "parameters" is
    // always of type "object" and carries no additionalProperties.
    static QJsonObject toolJSON(const AIToolDefinition &tool);
    static QJsonObject messageJSON(const ChatMessage &message);
    // {"function": {"name", "arguments"}}; arguments that are not a JSON object go as {}.
    static QJsonObject toolCallJSON(const AIToolCall &call);

    // True for a model that can think on a server of version 0.40.0 or later, which then needs
    // "think": false. Never fails: any failure of either question gives false.
    static QCoro::Task<bool> shouldDisableThinking(QString model, QString baseURL, OllamaProbeTimeouts timeouts = {});

    // The server's probes (see OllamaProbes).
    static QCoro::Task<QStringList> listModels(QString baseURL, OllamaProbeTimeouts timeouts = {})
    {
        return OllamaProbes::listModels(std::move(baseURL), timeouts);
    }
    static QCoro::Task<std::optional<QStringList>> capabilities(QString model, QString baseURL,
                                                                OllamaProbeTimeouts timeouts = {})
    {
        return OllamaProbes::capabilities(std::move(model), std::move(baseURL), timeouts);
    }
    static QCoro::Task<std::optional<QString>> serverVersion(QString baseURL, OllamaProbeTimeouts timeouts = {})
    {
        return OllamaProbes::serverVersion(std::move(baseURL), timeouts);
    }
    static QCoro::Task<bool> isServerRunning(QString baseURL, OllamaProbeTimeouts timeouts = {})
    {
        return OllamaProbes::isServerRunning(std::move(baseURL), timeouts);
    }

    // The server's management (see OllamaPull, ModelHubSearch and OllamaModelStore).
    static channel::Receiver<PullProgress> pull(const QString &model, const QString &baseURL,
                                                OllamaPull::Limits limits = {})
    {
        return OllamaPull::start(model, baseURL, limits);
    }
    static QCoro::Task<QList<HFModel>> searchHuggingFace(QString query, QString hubBaseURL)
    {
        return ModelHubSearch::search(std::move(query), std::move(hubBaseURL));
    }
    static LeftoverScan scanLeftoverDownloads(const QString &store)
    {
        return OllamaModelStore::scanLeftoverDownloads(store);
    }
    static void deleteFiles(const QStringList &files)
    {
        OllamaModelStore::deleteFiles(files);
    }

private:
    struct Chat {
        QString baseURL;
        QString model;
        QUrl url;
        QList<ChatMessage> messages;
        QList<AIToolDefinition> tools;
        ProviderTimeouts timeouts;
        OllamaProbeTimeouts probeTimeouts;
    };

    static QCoro::Task<void> runChat(Chat chat, EventSink sink);

    const QString m_baseURL;
    const QString m_model;
    const QString m_modelName;
    const ProviderTimeouts m_timeouts;
    const OllamaProbeTimeouts m_probeTimeouts;
};
