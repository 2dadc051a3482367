#pragma once

#include "modelpricing.h"

#include <QCoroTask>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class UserDefaults;

// The remote price table: fetched from the price feed the user defaults name, cached byte for
// byte in the same defaults and refreshed at most every 20 hours. The table is swapped whole
// under a lock, so estimates may be made from any thread.
class PricingStore {
public:
    static const QString cacheKey;  // "remoteModelPricing.v1": the feed body as received
    static const QString fetchedAtKey;  // "remoteModelPricing.fetchedAt": last accepted fetch
    // The base URL of the feed's service ("/api/pricing.json" is appended). Missing, empty or
    // unusable: no feed, the built-in table alone serves. There is no default: no feed exists yet
    // that this program could trust with every user's prices.
    static const QString feedBaseURLKey;  // "pricingFeedBaseURL"
    static constexpr qint64 minRefreshInterval = 72000;  // seconds
    static constexpr int fetchTimeoutMs = 15000;
    static constexpr qint64 maxFeedBytes = 4 * 1024 * 1024;

    // The store over the application's own defaults.
    static PricingStore &shared();

    // Starts with the cached feed of `defaults`, which must outlive the store. A refresh still
    // under way when the store goes ends without touching it.
    explicit PricingStore(UserDefaults &defaults);
    PricingStore(const PricingStore &) = delete;
    PricingStore &operator=(const PricingStore &) = delete;

    void loadCache();
    // Fetches the feed unless the last accepted fetch is less than 72,000 s old. Never throws;
    // a failed, undecodable or empty feed changes nothing and is retried at the next call.
    QCoro::Task<> refreshIfNeeded();

    std::shared_ptr<const PricingTable> remote() const;
    std::optional<QUrl> feedURL() const;
    // How long the feed may stay silent before the fetch gives up (fetchTimeoutMs by default).
    void setFetchTimeout(int milliseconds)
    {
        m_fetchTimeoutMs = milliseconds;
    }

private:
    void replaceRemote(PricingTable table);

    UserDefaults &m_defaults;
    // Held by the store alone: a refresh resumed after the store went sees it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    mutable QMutex m_lock;
    std::shared_ptr<const PricingTable> m_remote;
    int m_fetchTimeoutMs = fetchTimeoutMs;
};

// The price of a model from a copy of the remote table, then the built-in table (see findPricing).
std::optional<ModelPricing> currentPricing(const QString &model, const PricingTable &remote);

// The cost in US dollars of a model's tokens, priced from the remote table of
// PricingStore::shared() and the built-in table; nullopt when both counts are below 1 or no
// table knows the model.
std::optional<double> estimateCost(const QString &model, qint64 inputTokens, qint64 outputTokens);
