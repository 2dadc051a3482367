/*
 * Keeps a downloaded price table in memory and in the user defaults, and turns token counts into
 * costs with it. Construction loads the cached feed, so prices are there before any download. A
 * refresh checks the feed address and the age of the last fetch, downloads and decodes the body,
 * swaps the table in and only then saves the body and the time. Readers take a shared snapshot of
 * the table, which stays valid while a refresh replaces it. Lookups put the downloaded table ahead
 * of the built-in one.
 */
#include "pricingstore.h"

#include "logging.h"
#include "userdefaults.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

const QString PricingStore::cacheKey = QStringLiteral("remoteModelPricing.v1");
const QString PricingStore::fetchedAtKey = QStringLiteral("remoteModelPricing.fetchedAt");
const QString PricingStore::feedBaseURLKey = QStringLiteral("pricingFeedBaseURL");

namespace {

// The feed: {"updated": text, "models": {id: {"inputPer1M": n, "outputPer1M": n}}}. Any model
// entry that does not decode makes the whole feed undecodable.
std::optional<PricingTable> decodeFeed(const QByteArray &body, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the feed is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject feed = document.object();
    // Only the presence of this text is checked; its content is neither parsed nor kept.
    if (!feed.value(QLatin1String("updated")).isString()) {
        *error = QStringLiteral("\"updated\" is missing or not a string");
        return std::nullopt;
    }
    const QJsonValue models = feed.value(QLatin1String("models"));
    if (!models.isObject()) {
        *error = QStringLiteral("\"models\" is missing or not an object");
        return std::nullopt;
    }
    PricingTable table;
    const QJsonObject entries = models.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        QString why;
        const auto pricing = ModelPricing::fromJson(it.value(), &why);
        if (!pricing) {
            *error = QStringLiteral("model \"%1\": %2").arg(it.key(), why);
            return std::nullopt;
        }
        table.insert(it.key(), *pricing);
    }
    return table;
}

}  // namespace

PricingStore &PricingStore::shared()
{
    static PricingStore store(UserDefaults::standard());
    return store;
}

// The table starts empty rather than null, and replaceRemote stores only real tables, so remote()
// can be dereferenced without a check.
PricingStore::PricingStore(UserDefaults &defaults)
    : m_defaults(defaults), m_remote(std::make_shared<const PricingTable>())
{
    loadCache();
}

void PricingStore::loadCache()
{
    const std::optional<QByteArray> cached = m_defaults.data(cacheKey);
    if (!cached)
        return;
    // A cache that no longer decodes is passed over silently and the current table stays. The
    // bytes go through the same decoder as a fresh download, so stricter rules there also reject
    // older caches.
    QString ignored;
    if (auto table = decodeFeed(*cached, &ignored))
        replaceRemote(std::move(*table));
}

// The lock covers only the copying of the pointer. The caller then reads without it, because the
// table is const and the copy keeps it alive after a swap.
std::shared_ptr<const PricingTable> PricingStore::remote() const
{
    QMutexLocker lock(&m_lock);
    return m_remote;
}

void PricingStore::replaceRemote(PricingTable table)
{
    // Allocated before the lock is taken, so readers wait only for the pointer swap.
    auto fresh = std::make_shared<const PricingTable>(std::move(table));
    QMutexLocker lock(&m_lock);
    m_remote = std::move(fresh);
}

std::optional<QUrl> PricingStore::feedURL() const
{
    QString base = m_defaults.string(feedBaseURLKey).value_or(QString()).trimmed();
    // Avoids a double slash: a base path of "/v1/" gives "/v1/api/pricing.json". The empty test
    // comes afterwards so that a lone "/" also counts as no feed.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return std::nullopt;
    // Strict parsing makes a malformed address invalid instead of quietly correcting it.
    const QUrl url(base + QStringLiteral("/api/pricing.json"), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

QCoro::Task<> PricingStore::refreshIfNeeded()
{
    const std::optional<QUrl> url = feedURL();
    if (!url)
        co_return;
    if (const auto fetchedAt = m_defaults.date(fetchedAtKey)) {
        // At 71,999 s the fetch is skipped; at 72,000 s it goes ahead.
        const qint64 elapsed = fetchedAt->secsTo(QDateTime::currentDateTimeUtc());
        // A fetch time in the future comes from a wrong clock: treat it as stale.
        if (elapsed >= 0 && elapsed < minRefreshInterval)
            co_return;
    }

    // Copied into the coroutine before it suspends, because after the wait the store and its
    // members may be gone.
    const std::weak_ptr<int> alive = m_alive;
    QNetworkAccessManager network;
    QNetworkRequest request(*url);
    request.setTransferTimeout(m_fetchTimeoutMs);
    // Declared after the manager, so it is destroyed first. The manager is the reply's parent and
    // would otherwise delete it before this pointer did so again.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QNetworkReply *raw = reply.get();
    // Aborting finishes the reply with an error, which ends the wait below and makes the later
    // error check reject the partial body. A body of exactly maxFeedBytes is still accepted.
    const auto capBody = [raw](qint64 received, qint64) {
        if (received > maxFeedBytes)
            raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, capBody);
    co_await qCoro(raw).waitForFinished();
    // Must come before any use of a member. Nothing below suspends again, so one check is enough
    // when the store is destroyed on this same thread.
    if (alive.expired())
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, so the network error is the useful message. With
    // one, the code is judged first.
    if (!status.isValid() && reply->error() != QNetworkReply::NoError) {
        qCCritical(apiLogger).noquote() << QStringLiteral("Pricing feed refresh failed: %1").arg(reply->errorString());
        co_return;
    }
    const int code = status.isValid() ? status.toInt() : 0;
    if (code < 200 || code > 299) {
        qCCritical(apiLogger).noquote() << QStringLiteral("Pricing feed HTTP %1").arg(code);
        co_return;
    }
    if (reply->error() != QNetworkReply::NoError) {  // e.g. cut off mid-body, or over the cap
        qCCritical(apiLogger).noquote() << QStringLiteral("Pricing feed refresh failed: %1").arg(reply->errorString());
        co_return;
    }

    const QByteArray body = reply->readAll();
    QString error;
    std::optional<PricingTable> table = decodeFeed(body, &error);
    if (!table) {
        qCCritical(apiLogger).noquote() << QStringLiteral("Pricing feed refresh failed: %1").arg(error);
        co_return;
    }
    // An empty "models" object decodes correctly, but accepting it would wipe the prices already
    // held.
    if (table->isEmpty()) {
        qCDebug(apiLogger) << "Pricing feed empty — keeping existing table";
        co_return;
    }
    // Taken now because the move on the next line gives the table away.
    const qsizetype count = table->size();
    replaceRemote(std::move(*table));
    m_defaults.setData(cacheKey, body);
    m_defaults.setDate(fetchedAtKey, QDateTime::currentDateTimeUtc());
    qCDebug(apiLogger).noquote() << QStringLiteral("Pricing feed updated: %1 models").arg(count);
}

std::optional<ModelPricing> currentPricing(const QString &model, const PricingTable &remote)
{
    // With the remote table first, it wins at equal match quality, but a longer built-in prefix
    // still beats a shorter remote one.
    return findPricing(model, {&remote, &builtinModelPricing()});
}

std::optional<double> estimateCost(const QString &model, qint64 inputTokens, qint64 outputTokens)
{
    // One positive count is enough to go on: 1,000 input and 500 output tokens at prices 3 and 15
    // give (3,000 + 7,500) / 1,000,000 = 0.0105 dollars.
    if (inputTokens < 1 && outputTokens < 1)
        return std::nullopt;
    // The temporary snapshot lives to the end of this statement, and the price comes back as a
    // copy, so a concurrent swap does no harm.
    const auto pricing = currentPricing(model, *PricingStore::shared().remote());
    if (!pricing)
        return std::nullopt;
    return pricing->cost(inputTokens, outputTokens);
}
