/*
 * Fetches the lists of models that the providers offer and writes them to the model settings,
 * replacing a selected model that is no longer listed. For hosted backends, fetchModels builds an
 * authenticated request, and modelIds and repairedModel turn the answer into a list and a choice.
 * For Ollama, refreshOllamaModels asks the injected probes for names and then judges tool support
 * for each. Both are coroutines that share the per-backend counters in m_fetches: each takes a new
 * number at the start and drops its answer if the number has moved on while it waited.
 */
#include "modelcatalogue.h"

#include "headercredential.h"
#include "httpexchange.h"
#include "ollamaprobes.h"
#include "providersettings.h"
#include "userdefaults.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString kGeminiNamePrefix = QStringLiteral("models/");

QString listPath(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claude:
        return QStringLiteral("/v1/models?limit=100");
    case AIBackend::openai:
    case AIBackend::grok:
        return QStringLiteral("/v1/models");
    case AIBackend::gemini:
        return QStringLiteral("/v1beta/models");
    case AIBackend::groq:
        return QStringLiteral("/openai/v1/models");
    case AIBackend::ollama:
        break;
    }
    return {};
}

// Expects key bytes that already passed HeaderCredential, since they go into the raw header
// unchanged.
void authenticate(QNetworkRequest &request, AIBackend backend, const QByteArray &key)
{
    switch (backend) {
    case AIBackend::claude:
        request.setRawHeader("x-api-key", key);
        request.setRawHeader("anthropic-version", "2023-06-01");
        break;
    case AIBackend::gemini:
        // In a header rather than the query, so the key never shows up in a URL.
        request.setRawHeader("x-goog-api-key", key);
        break;
    case AIBackend::openai:
    case AIBackend::grok:
    case AIBackend::groq:
        request.setRawHeader("Authorization", "Bearer " + key);
        break;
    case AIBackend::ollama:
        break;
    }
}

// Prefixes are compared case-sensitively against the bare id, so for Gemini the "models/" part
// must be gone by now. Groq's list is taken whole.
bool passesFilter(AIBackend backend, const QString &id)
{
    switch (backend) {
    case AIBackend::claude:
        return id.startsWith(QLatin1String("claude-"));
    case AIBackend::openai: {
        // "gpt-5" and "chatgpt" too: the built-in default is a gpt-5 model.
        static const QStringList prefixes{QStringLiteral("gpt-4"),  QStringLiteral("gpt-3.5"), QStringLiteral("o1"),
                                          QStringLiteral("o3"),     QStringLiteral("o4"),      QStringLiteral("gpt-5"),
                                          QStringLiteral("chatgpt")};
        return std::any_of(prefixes.cbegin(), prefixes.cend(),
                           [&id](const QString &prefix) { return id.startsWith(prefix); });
    }
    case AIBackend::gemini:
        return id.startsWith(QLatin1String("gemini-"));
    case AIBackend::grok:
        return id.startsWith(QLatin1String("grok-"));
    case AIBackend::groq:
        return true;
    case AIBackend::ollama:
        break;
    }
    return false;
}

bool generatesContent(const QJsonObject &model)
{
    const QJsonValue methods = model.value(QLatin1String("supportedGenerationMethods"));
    if (!methods.isArray())
        return false;
    // The loop does not stop at the first match, because a later entry that is not a string still
    // rejects the model: ["generateContent", 5] gives false.
    bool found = false;
    for (const QJsonValue &method : methods.toArray()) {
        if (!method.isString())
            return false;
        found = found || method.toString() == QLatin1String("generateContent");
    }
    return found;
}

// The id of one listed model, or nullopt when the entry has none the backend accepts.
std::optional<QString> listedId(AIBackend backend, const QJsonObject &model)
{
    if (backend != AIBackend::gemini) {
        const QJsonValue id = model.value(QLatin1String("id"));
        return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
    }
    if (!generatesContent(model))
        return std::nullopt;
    const QJsonValue name = model.value(QLatin1String("name"));
    if (!name.isString())
        return std::nullopt;
    QString id = name.toString();
    // "models/gemini-pro" becomes "gemini-pro"; with the prefix left on, passesFilter would refuse
    // every such id.
    if (id.startsWith(kGeminiNamePrefix))
        id.remove(0, kGeminiNamePrefix.size());
    return id;
}

// Whether one local model accepts tools: its own answer when the server gives one, else its name.
QCoro::Task<bool>
judgeToolSupport(std::function<QCoro::Task<std::optional<QStringList>>(QString, QString)> capabilities, QString name,
                 QString baseURL)
{
    // Without a probe, or when the probe gives no answer, the name decides. An answer without
    // "tools", even an empty list, is a firm no and does not fall back to the name.
    if (capabilities) {
        const std::optional<QStringList> names = co_await capabilities(name, baseURL);
        if (names)
            co_return names->contains(QStringLiteral("tools"));
    }
    co_return ModelCatalogue::nameSuggestsToolSupport(name);
}

}  // namespace

ModelCatalogue::ModelCatalogue(ModelSettings &settings, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_settings(settings), m_defaults(defaults)
{}

// The raw value is part of the stored key, so changing it would lose a saved address.
QString ModelCatalogue::baseURLKey(AIBackend backend)
{
    return QStringLiteral("modelListBaseURL.") + rawValue(backend);
}

QString ModelCatalogue::defaultBaseURL(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claude:
        return QStringLiteral("https://api.anthropic.com");
    case AIBackend::openai:
        return QStringLiteral("https://api.openai.com");
    case AIBackend::gemini:
        return QStringLiteral("https://generativelanguage.googleapis.com");
    case AIBackend::grok:
        return QStringLiteral("https://api.x.ai");
    case AIBackend::groq:
        return QStringLiteral("https://api.groq.com");
    case AIBackend::ollama:
        break;
    }
    return {};
}

std::optional<QString> ModelCatalogue::baseURL(AIBackend backend) const
{
    QString base = m_defaults.string(baseURLKey(backend)).value_or(defaultBaseURL(backend)).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return std::nullopt;
    return base;
}

// An empty result stands for both an unreadable body and a list with no accepted model;
// fetchModels treats the two alike and keeps the old settings.
QStringList ModelCatalogue::modelIds(AIBackend backend, const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QString listField = backend == AIBackend::gemini ? QStringLiteral("models") : QStringLiteral("data");
    const QJsonValue list = document.object().value(listField);
    if (!list.isArray())
        return {};
    const QJsonArray models = list.toArray();
    // One element that is not an object rejects the whole list, whereas an object without a usable
    // id is merely skipped below.
    if (!std::all_of(models.begin(), models.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return {};

    QStringList ids;
    for (const QJsonValue &model : models) {
        const std::optional<QString> id = listedId(backend, model.toObject());
        if (id && passesFilter(backend, *id))
            ids.append(*id);
    }
    // UTF-16 order, which is code-point order for every id a provider lists.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns nullopt when the current choice can stay or there is nothing to choose from. Otherwise
// the built-in default wins if it is listed, then the rules below apply. With "chatgpt-4o-latest"
// and "gpt-4o" listed, no current model and the default not listed, OpenAI gets "gpt-4o".
std::optional<QString> ModelCatalogue::repairedModel(AIBackend backend, const QStringList &models,
                                                     const QString &current)
{
    if (models.isEmpty() || (!current.isEmpty() && models.contains(current)))
        return std::nullopt;
    const QString builtin = ProviderSettings::of(backend).defaultModel;
    if (!builtin.isEmpty() && models.contains(builtin))
        return builtin;
    // "chatgpt-" ids are the chat product's models, no choice for tool use while a "gpt-" one is
    // listed; they sort before it.
    if (backend == AIBackend::openai) {
        const auto gpt = std::find_if(models.cbegin(), models.cend(),
                                      [](const QString &id) { return id.startsWith(QLatin1String("gpt-")); });
        if (gpt != models.cend())
            return *gpt;
    }
    return models.first();
}

bool ModelCatalogue::nameSuggestsToolSupport(const QString &name)
{
    const QString lower = name.toLower();
    const auto containsAny = [&lower](std::initializer_list<const char *> texts) {
        return std::any_of(texts.begin(), texts.end(),
                           [&lower](const char *text) { return lower.contains(QLatin1String(text)); });
    };
    // Gemma names are settled here alone and never reach the lists below: "gemma2:9b" is refused.
    if (lower.contains(QLatin1String("gemma")))
        return containsAny({"gemma4", "gemma-4", "gemma:4"});
    // Must come before the accepted names, since one name can match both: "llava-mistral" is
    // refused because of "llava".
    if (containsAny({"phi", "tinyllama", "orca-mini", "llava", "moondream", "deepseek-coder:"}))
        return false;
    // A name that matches nothing counts as having no tool support.
    return containsAny({"llama3.1", "llama3.2", "llama3.3", "llama4", "qwen2.5", "qwen3", "mistral", "mixtral",
                        "command-r", "firefunction", "hermes", "granite"});
}

void ModelCatalogue::fetchConfiguredLists()
{
    for (AIBackend backend : allAIBackends()) {
        // The returned task is not awaited, so the fetches overlap and their results arrive only
        // through the settings.
        if (backend != AIBackend::ollama && !m_settings.apiKey(backend).isEmpty())
            fetchModels(backend);
    }
}

QCoro::Task<> ModelCatalogue::fetchModels(AIBackend backend)
{
    if (backend == AIBackend::ollama)
        co_return;
    // A later fetch of the same list, or a new key, makes this one's answer stale.
    const quint64 generation = ++m_fetches[std::size_t(backend)];
    const QString keyText = m_settings.apiKey(backend);
    // A key that a header cannot carry as it is could change the request: it is never sent.
    const std::optional<QByteArray> key = HeaderCredential::bytes(keyText);
    if (!key || key->isEmpty())
        co_return;
    const std::optional<QString> base = baseURL(backend);
    if (!base)
        co_return;
    const QUrl url(*base + listPath(backend), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The base may come from the defaults, so the combined address is checked before a key is
    // attached to it.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        co_return;

    QNetworkRequest request(url);
    authenticate(request, backend, *key);
    // Redirects are followed only within the same origin, which keeps the key header from being
    // sent on to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QPointer<ModelCatalogue> self(this);
    // Lives in the coroutine's frame, so it outlasts the wait even if the catalogue is destroyed
    // meanwhile.
    QNetworkAccessManager network;
    const HttpOutcome outcome = co_await HttpExchange::send(
        &network, request, "GET", QByteArray(),
        {.idleTimeout = std::chrono::milliseconds(m_requestTimeoutMs), .maxBytes = maxListBytes});
    // The order matters: self is tested first because the other tests touch members of an object
    // that may be gone.
    if (!self || m_fetches[std::size_t(backend)] != generation || m_settings.apiKey(backend) != keyText)
        co_return;

    // A refused request still carries a body worth reading; a transport failure (no answer,
    // time-out, cut off, undecodable) or a list past the cap does not.
    if (outcome.failure || outcome.status == 0 || outcome.truncated)
        co_return;
    // An error body without the expected array gives no ids, so a refused request leaves the
    // stored list and model alone.
    const QStringList ids = modelIds(backend, outcome.body);
    if (ids.isEmpty())
        co_return;
    m_settings.setAvailableModels(backend, ids);
    if (const std::optional<QString> model = repairedModel(backend, ids, m_settings.model(backend)))
        m_settings.setModel(backend, *model);
}

QCoro::Task<> ModelCatalogue::refreshOllamaModels()
{
    if (!m_probes.listModels)
        co_return;
    // Copies: the probes may be replaced while this refresh waits.
    const auto listModels = m_probes.listModels;
    const auto capabilities = m_probes.capabilities;
    QPointer<ModelCatalogue> self(this);
    // Only the latest refresh, for the address still set, writes its answer.
    const quint64 generation = ++m_fetches[std::size_t(AIBackend::ollama)];
    const QString baseURL = m_settings.ollamaBaseURL();
    // Run after each wait. It tests self first, so members are not read once the catalogue is
    // destroyed.
    const auto stale = [&] {
        return !self || m_fetches[std::size_t(AIBackend::ollama)] != generation
            || m_settings.ollamaBaseURL() != baseURL;
    };

    const QStringList names = co_await listModels(baseURL);
    if (stale())
        co_return;
    // Unlike fetchModels, an empty answer is stored too: it clears the list and the tool-capable
    // set but leaves the selected model.
    m_settings.setAvailableModels(AIBackend::ollama, names);
    if (names.isEmpty()) {
        m_settings.setOllamaToolCapableModels({});
        co_return;
    }

    // Every probe starts here, at once; they are then collected in list order.
    std::vector<QCoro::Task<bool>> verdicts;
    verdicts.reserve(names.size());
    for (const QString &name : names)
        verdicts.push_back(judgeToolSupport(capabilities, name, baseURL));
    // Collected locally and written once after the last verdict, so a refresh that goes stale
    // halfway leaves the previous set in place.
    QSet<QString> toolCapable;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool supportsTools = co_await verdicts[i];
        if (stale())
            co_return;
        if (supportsTools)
            toolCapable.insert(names.at(i));
    }
    m_settings.setOllamaToolCapableModels(toolCapable);

    // Read only after the waits, so a model picked in the meantime is respected if it is listed.
    const QString current = m_settings.model(AIBackend::ollama);
    if (!current.isEmpty() && names.contains(current))
        co_return;
    const auto firstCapable
        = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) { return toolCapable.contains(name); });
    // Prefers the first tool-capable name in list order. The fallback to the first name is valid
    // because an empty list has already returned above.
    m_settings.setModel(AIBackend::ollama, firstCapable != names.cend() ? *firstCapable : names.first());
}

// Binds the two probe slots to the OllamaProbes calls: the one-argument function lists models, the
// two-argument one asks about a single model.
ModelCatalogue::LocalServerProbes ModelCatalogue::serverProbes()
{
    return {[](QString baseURL) { return OllamaProbes::listModels(std::move(baseURL)); },
            [](QString model, QString baseURL) {
                return OllamaProbes::capabilities(std::move(model), std::move(baseURL));
            }};
}
