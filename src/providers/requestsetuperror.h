#pragma once

#include "streamerror.h"

#include <QString>

// The request could not be made at all (an unusable address or credential); nothing was sent.
class RequestSetupError : public StreamError {
public:
    static RequestSetupError unusableAddress(const QString &address);
    static RequestSetupError unusableProxy(const QString &address);
    // `name` says which credential ("Claude API key", "workspace proxy token").
    static RequestSetupError unusableCredential(const QString &name);

    QString errorDescription() const override
    {
        return m_message;
    }

private:
    explicit RequestSetupError(const QString &message) : m_message(message) {}
    QString m_message;
};
