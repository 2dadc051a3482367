#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// US dollars per million tokens.
struct ModelPricing {
    double inputPer1M = 0;
    double outputPer1M = 0;

    friend bool operator==(const ModelPricing &, const ModelPricing &) = default;

    // The cost in US dollars of the tokens of one answer at these prices.
    double cost(qint64 inputTokens, qint64 outputTokens) const
    {
        return (double(inputTokens) * inputPer1M + double(outputTokens) * outputPer1M) / 1'000'000.0;
    }

    // Both keys are required and must be numbers; `error` says what was wrong otherwise.
    static std::optional<ModelPricing> fromJson(const QJsonValue &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

using PricingTable = QHash<QString, ModelPricing>;

// The prices that ship with the application.
const PricingTable &builtinModelPricing();

// Drops the first "-preview", then a trailing "-latest", then a trailing hyphen and 4 to 8 digits.
QString normalizeModelId(const QString &modelId);

// The price of a model in tables of falling precedence: an exact key in any table first, then the
// normalised id in any table, then the longest key in any table that is a prefix of the id or of
// the normalised id; at each step, and between prefixes of one length, the earlier table wins.
// Empty keys never match.
std::optional<ModelPricing> findPricing(const QString &modelId, const QList<const PricingTable *> &tables);
std::optional<ModelPricing> findPricing(const QString &modelId, const PricingTable &table);
