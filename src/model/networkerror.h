#pragma once

#include "streamerror.h"

#include <QNetworkReply>

// A transport failure, passed on unchanged from the network layer.
class NetworkError : public StreamError {
public:
    NetworkError(QNetworkReply::NetworkError code, const QString &message) : m_code(code), m_message(message) {}

    QNetworkReply::NetworkError code() const
    {
        return m_code;
    }
    // The connection was lost mid-request: worth one quick retry.
    bool isConnectionLost() const;
    bool isTimeout() const
    {
        return m_code == QNetworkReply::TimeoutError;
    }
    bool isCancelled() const
    {
        return m_code == QNetworkReply::OperationCanceledError;
    }
    QString errorDescription() const override
    {
        return m_message;
    }

private:
    QNetworkReply::NetworkError m_code;
    QString m_message;
};
