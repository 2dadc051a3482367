#pragma once

#include "ollamaprobetimeouts.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace QCoro {
template <typename T>
class Task;
}

// Short questions to the local model server about itself. They never fail and never log: every
// failure (no server, a time-out, a refusal, an unexpected body) gives the empty or absent
// result. Each appends its path to `baseURL` unchanged and asks afresh; nothing is cached. Any
// number may run at once, on the calling thread's event loop.
class OllamaProbes {
public:
    // The installed model names, sorted by code point; empty on any failure.
    static QCoro::Task<QStringList> listModels(QString baseURL, OllamaProbeTimeouts timeouts = {});
    // The model's capability names ("tools", "thinking", ...); nullopt on any failure, which is
    // not the same as an empty list.
    static QCoro::Task<std::optional<QStringList>> capabilities(QString model, QString baseURL,
                                                                OllamaProbeTimeouts timeouts = {});
    // The server's version text; nullopt on any failure.
    static QCoro::Task<std::optional<QString>> serverVersion(QString baseURL, OllamaProbeTimeouts timeouts = {});
    // Whether the base URL itself answers with status 200.
    static QCoro::Task<bool> isServerRunning(QString baseURL, OllamaProbeTimeouts timeouts = {});

    // `baseURL` followed by `path` as an address of the local server: nullopt unless it forms an
    // absolute http or https URL with a host.
    static std::optional<QUrl> endpoint(const QString &baseURL, const QString &path);
};
