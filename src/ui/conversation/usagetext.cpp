/*
 * Turns an answer's token counts into a short label; the message overload finds the price and
 * leaves the formatting to the other.
 */
#include "usagetext.h"

#include "pricingstore.h"

QString usageText(qint64 inputTokens, qint64 outputTokens, std::optional<double> cost)
{
    if (inputTokens <= 0 && outputTokens <= 0)
        return {};
    if (cost) {
        // Smaller costs get more decimals so that they don't round to zero: 0.0004 gives
        // "$0.0004", 0.004 gives "$0.004" and 0.25 gives "$0.25".
        if (*cost < 0.001)
            return QString::asprintf("$%.4f", *cost);
        if (*cost < 0.01)
            return QString::asprintf("$%.3f", *cost);
        return QString::asprintf("$%.2f", *cost);
    }
    const qint64 total = inputTokens + outputTokens;
    if (total < 1000)
        return QString::number(total) + QStringLiteral(" tok");
    // In thousands with one decimal: 1234 tokens give "1.2k tok".
    return QString::asprintf("%.1fk tok", double(total) / 1000.0);
}

QString usageText(const StoredMessage &message)
{
    if (message.role != StoredMessage::Role::Assistant)
        return {};
    // Priced by the message's own model; an answer stored without one is counted, not guessed.
    const std::optional<double> cost = message.model && !message.model->isEmpty()
        ? estimateCost(*message.model, message.inputTokens, message.outputTokens)
        : std::nullopt;
    return usageText(message.inputTokens, message.outputTokens, cost);
}
