#pragma once

#include "connectorplatform.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class SettingsStore;

// A short digest of what each connected workplace system holds, for the system prompt. Digests
// are cached in "connector_schemas.json" and fetched again at most once a day unless a
// credential change forces it; one fetch per platform at a time. A fetch whose credentials
// changed while it ran is dropped and made again with the new ones. Lives on the GUI thread.
class ConnectorSchemaStore : public QObject {
    Q_OBJECT

public:
    using Platform = ConnectorPlatform;
    // Fetches one platform's digest with the credentials in the settings as they are when it
    // runs; nullopt on any failure.
    using DigestFetcher = std::function<QCoro::Task<std::optional<QString>>(const SettingsStore &)>;

    static constexpr qint64 freshForSeconds = 86400;

    static ConnectorSchemaStore &shared();
    // A store over its own cache file; loads it at once. Each platform fetches through its
    // connector client.
    explicit ConnectorSchemaStore(const QString &cacheFile, QObject *parent = nullptr);

    QString cacheURL() const
    {
        return m_cacheFile;
    }

    std::optional<QString> frappeDigest() const
    {
        return digest(Platform::frappe);
    }
    std::optional<QString> notionDigest() const
    {
        return digest(Platform::notion);
    }
    std::optional<QString> airtableDigest() const
    {
        return digest(Platform::airtable);
    }
    std::optional<QString> linearDigest() const
    {
        return digest(Platform::linear);
    }
    std::optional<QString> digest(Platform platform) const;
    std::optional<QDateTime> lastFetchedAt(Platform platform) const;
    bool isFetching(Platform platform) const;

    // Starts a fetch unless the digest is less than a day old (and force is off) or a fetch for
    // the platform is under way. A platform without a fetcher is never fetched.
    void refresh(Platform platform, SettingsStore &settings, bool force);
    // A refresh, not forced, of every platform whose credentials are all set; the others keep
    // what the cache gave them.
    void refreshAll(SettingsStore &settings);
    // Publishes a digest (nullopt clears it); a digest records now as its fetch time. Rewrites
    // the cache file.
    void storeDigest(const std::optional<QString> &digest, Platform platform);
    // Writes every platform with a digest and a fetch time; returns at once.
    void persistSchemaCache();

    // Replaces how a platform's digest is fetched.
    void setFetcher(Platform platform, DigestFetcher fetcher);
    // Reacts to the connector credential changes of `settings`, which must outlive the store.
    void follow(SettingsStore &settings);

    // "frappe", "notion", "airtable", "linear": the platform's name in the cache file.
    static QString platformName(Platform platform);

Q_SIGNALS:
    void frappeDigestChanged();
    void notionDigestChanged();
    void airtableDigestChanged();
    void linearDigestChanged();

private:
    struct PlatformState {
        std::optional<QString> digest;
        std::optional<QDateTime> fetchedAt;
        bool inflight = false;
        DigestFetcher fetcher;
    };

    PlatformState &state(Platform platform);
    const PlatformState &state(Platform platform) const;
    void loadSchemaCache();
    void publish(Platform platform, const std::optional<QString> &digest);
    QCoro::Task<> fetch(Platform platform, DigestFetcher fetcher, SettingsStore *settings);

    QString m_cacheFile;
    std::array<PlatformState, 4> m_platforms;
};
