/*
 * Turns the HTTP status of a refused request into the sentence the user reads; the provider's
 * detail is carried along but never enters that sentence.
 */
#include "serviceerror.h"

ServiceError ServiceError::badResponse(qint64 status, const QString &detail)
{
    return ServiceError(status, detail);
}

QString ServiceError::errorDescription() const
{
    switch (m_status) {
    case 401:
        return QStringLiteral("Invalid API key. Open Settings \u2192 AI and check your key.");
    case 403:
        return QStringLiteral("Access denied. Your API key may not have permission for this model.");
    case 429:
        return QStringLiteral("Rate limit reached. Wait a moment and try again.");
    // These three share one sentence, and %1 keeps them apart: 503 ends up as "(HTTP 503)".
    case 500:
    case 502:
    case 503:
        return QStringLiteral("The AI service is temporarily unavailable (HTTP %1). Try again shortly.").arg(m_status);
    default:
        return QStringLiteral("API error (HTTP %1). Check your settings or try again.").arg(m_status);
    }
}
