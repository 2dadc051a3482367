#pragma once

#include "aibackend.h"
#include "modelsettings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class UserDefaults;

// Fills the settings' model lists from the providers and repairs the chosen models when a
// new list no longer holds them. Hosted lists come straight from each provider with the user's
// own key (never through the workspace proxy); the local list comes from the local server.
// Nothing here is reported or logged: a failed fetch simply changes nothing. Lives on the GUI
// thread, as a child of its settings store.
class ModelCatalogue : public QObject {
    Q_OBJECT
public:
    // How the local server is asked about its models (by default its own probes). Either may be
    // empty: without `listModels` the local refresh does nothing, without `capabilities` the name
    // rule judges every model.
    struct LocalServerProbes {
        // The installed models in the server's order; empty on any failure.
        std::function<QCoro::Task<QStringList>(QString baseURL)> listModels;
        // A model's capability names; nullopt when the server gave no usable answer.
        std::function<QCoro::Task<std::optional<QStringList>>(QString model, QString baseURL)> capabilities;
    };

    static constexpr int defaultRequestTimeoutMs = 60000;
    static constexpr qint64 maxListBytes = 8 * 1024 * 1024;

    // `settings` and `defaults` must outlive the catalogue.
    ModelCatalogue(ModelSettings &settings, UserDefaults &defaults, QObject *parent = nullptr);

    // The user-defaults key that overrides where a hosted backend's list is fetched from (the
    // origin; the provider's path is appended). Missing: the provider's published endpoint;
    // empty or unusable: that list is never fetched.
    static QString baseURLKey(AIBackend backend);
    static QString defaultBaseURL(AIBackend backend);

    // Fetches the list of a hosted backend once; does nothing for the local backend or an
    // empty key. An answer that comes after a newer fetch of the same list started, or after the
    // key changed, is dropped.
    QCoro::Task<> fetchModels(AIBackend backend);
    // Starts a fetch for every hosted backend whose key is set, all at once.
    void fetchConfiguredLists();
    // Lists the local server's models and finds out which of them accept tools.
    QCoro::Task<> refreshOllamaModels();

    void setLocalServerProbes(LocalServerProbes probes)
    {
        m_probes = std::move(probes);
    }
    // How long a hosted list may stay silent before its fetch gives up.
    void setRequestTimeout(int milliseconds)
    {
        m_requestTimeoutMs = milliseconds;
    }

    // The ids a hosted list body holds for `backend`, filtered and sorted; empty when the body
    // is not the expected JSON or nothing passes the filter.
    static QStringList modelIds(AIBackend backend, const QByteArray &body);
    // The model to switch to when `current` is not in the fresh list `models` (non-empty): the
    // backend's built-in default when the list has it, else the list's first id (for OpenAI its
    // first "gpt-" id, when there is one).
    static std::optional<QString> repairedModel(AIBackend backend, const QStringList &models, const QString &current);
    // Whether a local model accepts tools, judged by its name alone (for servers that do not
    // say).
    static bool nameSuggestsToolSupport(const QString &name);

private:
    std::optional<QString> baseURL(AIBackend backend) const;

    ModelSettings &m_settings;
    UserDefaults &m_defaults;
    LocalServerProbes m_probes = serverProbes();
    static LocalServerProbes serverProbes();
    int m_requestTimeoutMs = defaultRequestTimeoutMs;
    std::array<quint64, 6> m_fetches{};  // fetches started, by backend
};
