#pragma once

#include "hfmodel.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace QCoro {
template <typename T>
class Task;
}

// How long a hub search may take and how much of its reply is read.
struct ModelHubSearchLimits {
    std::chrono::milliseconds idle = std::chrono::seconds(15);
    std::chrono::milliseconds total = std::chrono::seconds(30);
    qint64 maxBytes = 2 * 1024 * 1024;
};

// A search of the public model hub for GGUF builds: GET `hubBaseURL` + "/api/models" with the
// query "search", "filter" = "gguf", "sort" = "downloads", "direction" = "-1", "limit" = "15", in
// that order. It never fails: no query, a bad address, a transport failure, the time limits, a
// reply over the cap or a body that does not decode all give the empty list.
class ModelHubSearch {
public:
    static constexpr int maxHits = 15;
    // Where the hub's API is unless the settings say otherwise, and its short host name in pull
    // tags ("hf.co/owner/name").
    static const QString defaultBaseURL;
    static const QString pullHost;

    using Limits = ModelHubSearchLimits;

    static QCoro::Task<QList<HFModel>> search(QString query, QString hubBaseURL, Limits limits = {});
    // The request's address for a query already trimmed; nullopt when the base does not form an
    // http or https URL with a host. Each value is percent-encoded whole, so "c++" stays "c++".
    static std::optional<QUrl> requestUrl(const QString &hubBaseURL, const QString &query);
    // The tag the local server pulls a hub repository by.
    static QString pullTag(const QString &repositoryId);
};
