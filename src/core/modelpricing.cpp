/*
 * Finds the price of a model by its id and converts prices to and from JSON. A lookup takes a list
 * of tables and tries ever looser matches: the id as given, then its normalised form, then the
 * longest key that starts either of them. Only the id is normalised; table keys are compared as
 * they are written. The functions keep no state beyond constants built on first use, so the order
 * of the tables passed in alone decides which source wins a tie.
 */
#include "modelpricing.h"

#include <QRegularExpression>

std::optional<ModelPricing> ModelPricing::fromJson(const QJsonValue &json, QString *error)
{
    // Lets each failed check report and return in one statement; `error` may be null, and it is
    // left untouched on success.
    const auto fail = [error](const QString &why) -> std::optional<ModelPricing> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!json.isObject())
        return fail(QStringLiteral("a price is not an object"));
    const QJsonObject object = json.toObject();
    const QJsonValue input = object.value(QLatin1String("inputPer1M"));
    const QJsonValue output = object.value(QLatin1String("outputPer1M"));
    // A missing key yields an undefined value, which is not a number either, so this one test
    // covers both cases. Whole numbers such as 5 pass.
    if (!input.isDouble())
        return fail(QStringLiteral("\"inputPer1M\" is missing or not a number"));
    if (!output.isDouble())
        return fail(QStringLiteral("\"outputPer1M\" is missing or not a number"));
    return ModelPricing{input.toDouble(), output.toDouble()};
}

// Writes the same two keys that fromJson requires, so a finite price reads back unchanged.
QJsonObject ModelPricing::toJson() const
{
    return QJsonObject{{QStringLiteral("inputPer1M"), inputPer1M}, {QStringLiteral("outputPer1M"), outputPer1M}};
}

const PricingTable &builtinModelPricing()
{
    // Built on the first call and kept until the program exits, so callers may hold the reference.
    // Each pair is input price, then output price: 1,000,000 input and 100,000 output tokens of
    // "gpt-4o" cost 2.5 + 1 = 3.5 dollars.
    static const PricingTable table{
        {QStringLiteral("claude-opus-4-6"), {5, 25}},
        {QStringLiteral("claude-sonnet-4-6"), {3, 15}},
        {QStringLiteral("claude-haiku-4-5-20251001"), {1, 5}},
        {QStringLiteral("claude-haiku-4-5"), {1, 5}},
        {QStringLiteral("gpt-4o"), {2.5, 10}},
        {QStringLiteral("gpt-4o-mini"), {0.15, 0.6}},
        {QStringLiteral("o3"), {10, 40}},
        {QStringLiteral("o3-mini"), {1.1, 4.4}},
        {QStringLiteral("o1"), {15, 60}},
        {QStringLiteral("gemini-2.5-pro"), {1.25, 10}},
        {QStringLiteral("gemini-2.5-flash"), {0.3, 2.5}},
        {QStringLiteral("gemini-2.0-flash"), {0.1, 0.4}},
        {QStringLiteral("gemini-2.0-flash-lite"), {0.075, 0.3}},
        {QStringLiteral("gemini-1.5-pro"), {1.25, 5}},
        {QStringLiteral("gemini-1.5-flash"), {0.075, 0.3}},
        {QStringLiteral("gemini-3.1-flash-lite-preview"), {0.075, 0.3}},
        {QStringLiteral("gemini-3.1-flash-preview"), {0.3, 2.5}},
        {QStringLiteral("gemini-3.1-pro-preview"), {1.25, 10}},
        {QStringLiteral("gemini-3-flash-preview"), {0.3, 2.5}},
        {QStringLiteral("gemini-3-flash-lite-preview"), {0.075, 0.3}},
        {QStringLiteral("gemini-3-pro-preview"), {1.25, 10}},
        {QStringLiteral("llama-3.3-70b-versatile"), {0.59, 0.79}},
        {QStringLiteral("llama-3.1-8b-instant"), {0.05, 0.08}},
        {QStringLiteral("mixtral-8x7b-32768"), {0.24, 0.24}},
        {QStringLiteral("gemma2-9b-it"), {0.2, 0.2}},
        {QStringLiteral("grok-4"), {3, 15}},
        {QStringLiteral("grok-4-fast"), {0.2, 0.5}},
        {QStringLiteral("grok-4-fast-reasoning"), {0.2, 0.5}},
        {QStringLiteral("grok-3"), {3, 15}},
        {QStringLiteral("grok-3-mini"), {0.3, 0.5}},
        {QStringLiteral("grok-code-fast-1"), {0.2, 1.5}},
        {QStringLiteral("grok-2-1212"), {2, 10}},
        {QStringLiteral("grok-2-vision-1212"), {2, 10}},
    };
    return table;
}

// The order matters, because removing one suffix can expose the next:
// "gemini-2.5-pro-0409-preview" loses "-preview", and only then does "-0409" stand at the end and
// go too, leaving "gemini-2.5-pro".
QString normalizeModelId(const QString &modelId)
{
    static const QRegularExpression dateSuffix(QStringLiteral("-[0-9]{4,8}$"));
    QString id = modelId;
    const qsizetype preview = id.indexOf(QLatin1String("-preview"));
    if (preview >= 0)
        id.remove(preview, 8);
    if (id.endsWith(QLatin1String("-latest")))
        id.chop(7);
    // Only one unbroken run of digits counts: "grok-2-1212" becomes "grok-2", but an id ending in
    // "-2024-08-06" keeps its date, since "-06" has too few digits. Such ids are left to the
    // prefix search.
    const QRegularExpressionMatch match = dateSuffix.match(id);
    if (match.hasMatch())
        id.truncate(match.capturedStart());
    return id;
}

namespace {

std::optional<ModelPricing> exact(const QString &key, const PricingTable &table)
{
    // Normalising can leave nothing, as with the id "-latest", and that must not pick up a table
    // entry stored under an empty key.
    if (key.isEmpty())
        return std::nullopt;
    const auto it = table.constFind(key);
    return it == table.constEnd() ? std::nullopt : std::optional<ModelPricing>(*it);
}

struct PrefixMatch {
    QString key;
    ModelPricing pricing;
};

// Scans the whole table, since a hash has no order to search by prefix. For
// "gpt-4o-mini-2024-07-18" both "gpt-4o" and "gpt-4o-mini" match, and the 11-character key beats
// the 6-character one. Two different keys of equal length can both match only when one starts the
// raw id and the other the normalised id.
std::optional<PrefixMatch> longestPrefix(const QString &id, const QString &normalized, const PricingTable &table)
{
    std::optional<PrefixMatch> best;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const QString &key = it.key();
        // An empty key is a prefix of every string, so without this test it would price any
        // unknown model.
        if (key.isEmpty() || !(id.startsWith(key) || normalized.startsWith(key)))
            continue;
        // Equal lengths break by text, so the answer never depends on hash order.
        if (!best || key.size() > best->key.size() || (key.size() == best->key.size() && key < best->key))
            best = PrefixMatch{key, it.value()};
    }
    return best;
}

}  // namespace

std::optional<ModelPricing> findPricing(const QString &modelId, const QList<const PricingTable *> &tables)
{
    // The pointers are followed unchecked, so none may be null. This pass covers all tables before
    // any looser match: for "claude-haiku-4-5-20251001", an earlier table holding only
    // "claude-haiku-4-5" loses to a later one that holds the full id.
    for (const PricingTable *table : tables) {
        if (auto hit = exact(modelId, *table))
            return hit;
    }
    const QString normalized = normalizeModelId(modelId);
    for (const PricingTable *table : tables) {
        if (auto hit = exact(normalized, *table))
            return hit;
    }
    // The longest prefix in any table: a short remote "gpt-4o" must not price "gpt-4o-mini".
    std::optional<PrefixMatch> best;
    for (const PricingTable *table : tables) {
        std::optional<PrefixMatch> hit = longestPrefix(modelId, normalized, *table);
        // The strict comparison keeps the earlier table's match when lengths are equal.
        if (hit && (!best || hit->key.size() > best->key.size()))
            best = std::move(hit);
    }
    return best ? std::optional<ModelPricing>(best->pricing) : std::nullopt;
}

std::optional<ModelPricing> findPricing(const QString &modelId, const PricingTable &table)
{
    return findPricing(modelId, QList<const PricingTable *>{&table});
}
