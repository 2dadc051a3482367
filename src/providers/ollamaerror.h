#pragma once

#include "streamerror.h"

#include <QString>

// The local model server's own failures. errorDescription() is the sentence the conversation
// shows.
class OllamaError : public StreamError {
public:
    enum class Kind { invalidURL, serverError, toolsUnsupported, serverUnreachable };

    // The configured base URL does not form a URL.
    static OllamaError invalidURL(const QString &baseURL);
    // The server's own message, as it sent it.
    static OllamaError serverError(const QString &message);
    // The configured model cannot take tools.
    static OllamaError toolsUnsupported(const QString &model);
    // No HTTP answer came from the server.
    static OllamaError serverUnreachable();

    Kind kind() const
    {
        return m_kind;
    }
    // The base URL, the server's message or the model name; empty for serverUnreachable.
    QString payload() const
    {
        return m_payload;
    }
    QString errorDescription() const override;

private:
    OllamaError(Kind kind, const QString &payload) : m_kind(kind), m_payload(payload) {}

    Kind m_kind;
    QString m_payload;
};
