/*
 * Keeps one digest per platform in memory, mirrors them to a JSON cache file and fetches them
 * again when they age or their credentials change. The constructor sets the fetchers and loads the
 * cache; refresh() decides whether a fetch may start, fetch() awaits it, and storeDigest()
 * publishes the result and rewrites the file. Digest changes go through publish(), which signals
 * only real changes. The `inflight` flag of a platform ties refresh() and fetch() together: one
 * sets it, the other clears it.
 */
#include "connectorschemastore.h"

#include "apppaths.h"
#include "connectordigestsource.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "settingsstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

// The order here is the order of refreshAll() and of the entries in the cache file. The four-slot
// arrays in this class are indexed by the platform's numeric value instead.
constexpr std::array<ConnectorPlatform, 4> kPlatforms{ConnectorPlatform::frappe, ConnectorPlatform::notion,
                                                      ConnectorPlatform::airtable, ConnectorPlatform::linear};

std::optional<ConnectorPlatform> platformFromName(const QString &name)
{
    for (ConnectorPlatform platform : kPlatforms) {
        if (ConnectorSchemaStore::platformName(platform) == name)
            return platform;
    }
    return std::nullopt;
}

}  // namespace

ConnectorSchemaStore &ConnectorSchemaStore::shared()
{
    // Built on the first call, which also loads the cache; the path is fixed from then on.
    static ConnectorSchemaStore store(AppPaths::root() + QStringLiteral("/connector_schemas.json"));
    return store;
}

ConnectorSchemaStore::ConnectorSchemaStore(const QString &cacheFile, QObject *parent)
    : QObject(parent), m_cacheFile(cacheFile)
{
    for (Platform platform : kPlatforms) {
        if (const ConnectorDigestSource::Fetch fetch = ConnectorDigestSource::of(platform).fetch)
            state(platform).fetcher = fetch;
    }
    loadSchemaCache();
}

QString ConnectorSchemaStore::platformName(Platform platform)
{
    switch (platform) {
    case Platform::frappe:
        return QStringLiteral("frappe");
    case Platform::notion:
        return QStringLiteral("notion");
    case Platform::airtable:
        return QStringLiteral("airtable");
    case Platform::linear:
        return QStringLiteral("linear");
    }
    return {};
}

ConnectorSchemaStore::PlatformState &ConnectorSchemaStore::state(Platform platform)
{
    return m_platforms[std::size_t(platform)];
}

const ConnectorSchemaStore::PlatformState &ConnectorSchemaStore::state(Platform platform) const
{
    return m_platforms[std::size_t(platform)];
}

std::optional<QString> ConnectorSchemaStore::digest(Platform platform) const
{
    return state(platform).digest;
}

std::optional<QDateTime> ConnectorSchemaStore::lastFetchedAt(Platform platform) const
{
    return state(platform).fetchedAt;
}

bool ConnectorSchemaStore::isFetching(Platform platform) const
{
    return state(platform).inflight;
}

void ConnectorSchemaStore::setFetcher(Platform platform, DigestFetcher fetcher)
{
    state(platform).fetcher = std::move(fetcher);
}

void ConnectorSchemaStore::follow(SettingsStore &settings)
{
    SettingsStore *source = &settings;
    // Passing `this` as the context ends both connections when the store is destroyed. The refresh
    // is forced because a digest made with the former credentials may still be less than a day
    // old.
    connect(source, &SettingsStore::connectorRefreshRequested, this,
            [this, source](ConnectorPlatform platform) { refresh(platform, *source, true); });
    connect(source, &SettingsStore::connectorDigestCleared, this,
            [this](ConnectorPlatform platform) { storeDigest(std::nullopt, platform); });
}

void ConnectorSchemaStore::publish(Platform platform, const std::optional<QString> &digest)
{
    PlatformState &s = state(platform);
    // An equal digest sends no signal, so a daily fetch that finds nothing new does not disturb
    // the listeners; storeDigest() still moves the fetch time on.
    if (s.digest == digest)
        return;
    s.digest = digest;
    switch (platform) {
    case Platform::frappe:
        Q_EMIT frappeDigestChanged();
        break;
    case Platform::notion:
        Q_EMIT notionDigestChanged();
        break;
    case Platform::airtable:
        Q_EMIT airtableDigestChanged();
        break;
    case Platform::linear:
        Q_EMIT linearDigestChanged();
        break;
    }
}

void ConnectorSchemaStore::storeDigest(const std::optional<QString> &digest, Platform platform)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    publish(platform, digest);
    // Clearing leaves the earlier fetch time in place; persistSchemaCache() then omits the
    // platform because it has no digest.
    if (digest)
        state(platform).fetchedAt = now;
    persistSchemaCache();
}

void ConnectorSchemaStore::refresh(Platform platform, SettingsStore &settings, bool force)
{
    PlatformState &s = state(platform);
    // An age of 86,399 seconds still returns here, one of 86,400 goes on to fetch.
    if (!force && s.fetchedAt) {
        // A fetch time in the future counts as fresh too.
        if (s.fetchedAt->secsTo(QDateTime::currentDateTimeUtc()) < freshForSeconds)
            return;
    }
    // `force` does not get past a running fetch. A credential change in that time is not lost,
    // because fetch() compares the credentials at its end and starts over.
    if (s.inflight || !s.fetcher)
        return;
    // Must be set before the call: the coroutine runs at once up to its first wait and may even
    // finish there, and setting the flag afterwards would leave it true for good and block every
    // later refresh.
    s.inflight = true;
    fetch(platform, s.fetcher, &settings);  // runs on; ends by clearing `inflight`
}

void ConnectorSchemaStore::refreshAll(SettingsStore &settings)
{
    for (Platform platform : kPlatforms) {
        if (ConnectorDigestSource::of(platform).isConfigured(settings))
            refresh(platform, settings, false);
    }
}

// The fetcher is taken by value, so the running coroutine owns its copy and setFetcher() can
// replace the stored one meanwhile.
QCoro::Task<> ConnectorSchemaStore::fetch(Platform platform, DigestFetcher fetcher, SettingsStore *settings)
{
    // Store and settings can both be destroyed during the wait; these pointers turn null then and
    // are tested before either is used again.
    QPointer<ConnectorSchemaStore> self(this);
    QPointer<SettingsStore> source(settings);
    const ConnectorDigestSource &platformSource = ConnectorDigestSource::of(platform);
    // Taken before the wait, as the state to compare with afterwards.
    const QStringList credentials = platformSource.credentials(*settings);
    const std::optional<QString> digest = co_await fetcher(*settings);
    if (!self)
        co_return;
    // Cleared before the credentials are compared, since the refresh() below would otherwise
    // return at its `inflight` test. If the key was emptied during the fetch, isConfigured() is
    // false and no new fetch starts.
    state(platform).inflight = false;
    if (!source || platformSource.credentials(*source) != credentials) {
        // Made with credentials that no longer hold (a key typed on while it ran, another
        // account): never stored. The new credentials get a fetch of their own.
        if (source && platformSource.isConfigured(*source))
            refresh(platform, *source, true);
        co_return;
    }
    storeDigest(digest, platform);
}

void ConnectorSchemaStore::persistSchemaCache()
{
    // Names and entries alternate in one flat array, such as ["notion", {...}, "linear", {...}],
    // and loadSchemaCache() reads them back in pairs.
    QJsonArray byPlatform;
    for (Platform platform : kPlatforms) {
        const PlatformState &s = state(platform);
        if (!s.digest || !s.fetchedAt)
            continue;
        byPlatform.append(platformName(platform));
        byPlatform.append(QJsonObject{{QStringLiteral("digest"), *s.digest},
                                      {QStringLiteral("fetchedAt"), JsonCoding::encodeDate(*s.fetchedAt)}});
    }
    writeJSONAsync(QJsonObject{{QStringLiteral("byPlatform"), byPlatform}}, m_cacheFile);
}

void ConnectorSchemaStore::loadSchemaCache()
{
    QFile file(m_cacheFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<QJsonValue> json = JsonCoding::decode(file.readAll());
    if (!json || !json->isObject())
        return;
    const QJsonValue list = json->toObject().value(QLatin1String("byPlatform"));
    if (!list.isArray() || list.toArray().size() % 2 != 0)
        return;

    // Decode everything first: one bad pair makes the whole file unusable.
    std::array<std::optional<std::pair<QString, QDateTime>>, 4> entries;
    const QJsonArray pairs = list.toArray();
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        const auto platform = platformFromName(pairs.at(i).toString());
        const QJsonObject entry = pairs.at(i + 1).toObject();
        const QJsonValue digest = entry.value(QLatin1String("digest"));
        const auto fetchedAt = JsonCoding::decodeDate(entry.value(QLatin1String("fetchedAt")).toString());
        // An unknown platform name counts as a bad pair too. Nothing has been published at this
        // point, so returning leaves the store without digests, and the next refresh fetches them.
        if (!pairs.at(i).isString() || !platform || !pairs.at(i + 1).isObject() || !digest.isString() || !fetchedAt)
            return;
        // If a platform appears twice, its later pair wins.
        entries[std::size_t(*platform)] = std::make_pair(digest.toString(), *fetchedAt);
    }
    for (Platform platform : kPlatforms) {
        if (const auto &entry = entries[std::size_t(platform)]) {
            publish(platform, entry->first);
            // Restoring the saved time, not the present one, lets the day of freshness run on
            // across restarts.
            state(platform).fetchedAt = entry->second;
        }
    }
}
